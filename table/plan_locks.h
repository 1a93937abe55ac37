// The locks a write plan is carried out under, as the commands that make
// such plans take them: the header lock for a plan that changes the table's
// size or the record count (an append, an undone append), else the lock of
// the plan's record.
#pragma once

#include "platform/dos_file.h"
#include "table/dbf_layout.h"
#include "table/write_plan.h"

struct PlanLocks {
  bool Taken = false;  // held (or the file system keeps no locks)
  DosLockResult Result = DosLockResult::Unsupported;
};

// Waits base.LockWaitMilliseconds for the plan's lock; Taken false when
// another program held it all that time.
PlanLocks TakePlanLocks(Base& base, const WritePlan& plan);
void GiveBackPlanLocks(const Base& base, const WritePlan& plan, const PlanLocks& locks);
// True when the plan writes the header (the record count).
bool PlanWritesHeader(const Base& base, const WritePlan& plan);
