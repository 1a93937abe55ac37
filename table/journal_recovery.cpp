// Recovery of the plans a stopped run left without an outcome.
#include "table/journal_recovery.h"

#include <algorithm>

#include "table/companion_handles.h"
#include "table/index_file_locks.h"
#include "table/journal.h"
#include "table/plan_locks.h"
#include "table/record_count.h"
#include "table/write_plan.h"

namespace {

// The index locks of one plan, taken in the plan's order after the
// table's.
struct IndexLocks {
  struct Held {
    uint16_t Handle = 0;
    uint64_t Offset = 0;
    DosLockResult Result = DosLockResult::Unsupported;
  };
  std::vector<Held> Taken;
  bool Busy = false;  // another program held one for the whole wait
};

// Each index file of the plan that is still the file the plan was made
// for is opened for writing (once) and locked. A file gone, replaced or not
// writable is not locked: the plan is then never written there
// (ApplyWritePlan refuses it), only looked at.
IndexLocks TakeIndexLocks(Base& base, const WritePlan& plan) {
  IndexLocks locks;
  for (const PlanIndexFile& file : plan.Files) {
    DosFileIdentity named;
    size_t which = 0;
    Text why;
    if (file.Path.find('\0') != std::string::npos || !DosIdentityOfPath(file.Path.c_str(), named) ||
        !(named == file.Identity) || !OpenCompanion(base, file.Path, which, why) ||
        !(base.Companions[which].Identity == file.Identity))
      continue;
    const uint16_t handle = base.Companions[which].Handle;
    if (std::any_of(locks.Taken.begin(), locks.Taken.end(), [&](const IndexLocks::Held& held) {
          return held.Handle == handle && held.Offset == file.LockOffset;
        }))
      continue;
    const DosLockResult result = LockIndexFile(base, handle, file.LockOffset);
    if (result == DosLockResult::Busy) {
      locks.Busy = true;
      return locks;
    }
    locks.Taken.push_back({handle, file.LockOffset, result});
  }
  return locks;
}

void GiveBackIndexLocks(Base& base, const IndexLocks& locks) {
  for (auto held = locks.Taken.rbegin(); held != locks.Taken.rend(); ++held)
    UnlockIndexFile(base, held->Handle, held->Offset, held->Result);
}

void NoteMaybeStale(RecoveryReport& report, const WritePlan& plan) {
  for (const PlanIndexFile& file : plan.Files)
    if (std::find(report.MaybeStaleIndexes.begin(), report.MaybeStaleIndexes.end(), file.Path) ==
        report.MaybeStaleIndexes.end())
      report.MaybeStaleIndexes.push_back(file.Path);
}

}  // namespace

RecoveryReport RecoverUnfinishedPlans(Base& base) {
  RecoveryReport report;
  JournalContents contents;
  if (!base.Journal.IsOpen || !ReadOpenJournal(base, contents)) return report;
  for (JournalEntry& entry : contents.Entries) {
    if (entry.Outcome != PlanOutcome::Unknown) continue;
    WritePlan& plan = entry.Plan;
    const PlanLocks locks = TakePlanLocks(base, plan);
    if (!locks.Taken) continue;  // another run holds them: it may be writing this plan now
    const IndexLocks indexLocks = TakeIndexLocks(base, plan);
    if (!indexLocks.Busy) {
      const int done = StepsDoneInFile(base, plan);
      if (done < 0) {
        JournalOutcome(base, plan.Sequence, false);
        ++report.LeftAsIs;
        NoteMaybeStale(report, plan);
      } else if (done == 0) {
        JournalOutcome(base, plan.Sequence, false);
        ++report.NotMade;
      } else if (static_cast<size_t>(done) == plan.Steps.size()) {
        JournalOutcome(base, plan.Sequence, true);
      } else if (ApplyWritePlan(base, plan, static_cast<size_t>(done)) == BaseError::Ok) {
        if (base.Refused == WriteRefusal::None) {
          ++report.Finished;
        } else {
          // An index file that still has steps to come cannot be written
          // now (read-only, say): nothing more is written, the plan keeps
          // no outcome, and an open once it can be written finishes it.
          ++report.LeftAsIs;
          NoteMaybeStale(report, plan);
        }
      }
    }
    GiveBackIndexLocks(base, indexLocks);
    GiveBackPlanLocks(base, plan, locks);
  }
  uint32_t count = 0;
  int64_t whole = 0;
  if (ReadCounts(base, count, whole)) TakeCounts(base, count, whole);
  base.Refused = WriteRefusal::None;
  return report;
}
