// Which of the table's locks a plan needs, taken and given back.
#include "table/plan_locks.h"

#include <algorithm>

#include "table/table_locks.h"

bool PlanWritesHeader(const Base& base, const WritePlan& plan) {
  return plan.ChangesTableSize() || std::any_of(plan.Steps.begin(), plan.Steps.end(), [&](const PlanStep& step) {
           return step.File == TableFile && step.Offset < base.HeaderSize;
         });
}

PlanLocks TakePlanLocks(Base& base, const WritePlan& plan) {
  PlanLocks locks;
  locks.Result = PlanWritesHeader(base, plan) ? LockHeader(base) : LockRecord(base, plan.Record);
  locks.Taken = locks.Result != DosLockResult::Busy;
  return locks;
}

void GiveBackPlanLocks(const Base& base, const WritePlan& plan, const PlanLocks& locks) {
  if (PlanWritesHeader(base, plan)) {
    UnlockHeader(base, locks.Result);
  } else {
    UnlockRecord(base, plan.Record, locks.Result);
  }
}
