// Recovery of the plans a stopped run left without an outcome.
#include "table/journal_recovery.h"

#include "table/journal.h"
#include "table/plan_locks.h"
#include "table/record_count.h"
#include "table/write_plan.h"

RecoveryReport RecoverUnfinishedPlans(Base& base) {
  RecoveryReport report;
  JournalContents contents;
  if (!base.Journal.IsOpen || !ReadOpenJournal(base, contents)) return report;
  for (JournalEntry& entry : contents.Entries) {
    if (entry.Outcome != PlanOutcome::Unknown) continue;
    WritePlan& plan = entry.Plan;
    const PlanLocks locks = TakePlanLocks(base, plan);
    if (!locks.Taken) continue;  // another run holds them: it may be writing this plan now
    const int done = StepsDoneInFile(base, plan);
    if (done < 0) {
      JournalOutcome(base, plan.Sequence, false);
      ++report.LeftAsIs;
    } else if (done == 0) {
      JournalOutcome(base, plan.Sequence, false);
      ++report.NotMade;
    } else if (static_cast<size_t>(done) == plan.Steps.size()) {
      JournalOutcome(base, plan.Sequence, true);
    } else if (ApplyWritePlan(base, plan, static_cast<size_t>(done)) == BaseError::Ok &&
               base.Refused == WriteRefusal::None) {
      ++report.Finished;
    }
    GiveBackPlanLocks(base, plan, locks);
  }
  uint32_t count = 0;
  int64_t whole = 0;
  if (ReadCounts(base, count, whole)) TakeCounts(base, count, whole);
  return report;
}
