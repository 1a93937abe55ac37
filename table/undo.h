// Undo and redo of a change this program made: the reverse of its write
// plan, carried out under the locks of a command of its kind, only while the
// file still holds what the change wrote.
#pragma once

#include "table/dbf_layout.h"
#include "table/write_plan.h"

// The plan that reverts done (a plan that reached the file) on the table as
// the file stands now: its table steps reversed (an append's record cut off
// again and the count put back) - but an appended record with another
// record behind it now is only marked deleted. Its index steps are left
// out: UndoChange plans them afresh.
WritePlan UndoPlanFor(const Base& base, const WritePlan& done);

// Carries out the plan that reverts done (UndoPlanFor), under its locks:
// Refused Busy when they are not had in time, ChangedMeanwhile when the
// file's bytes are no longer those done wrote, JournalUnwritable: each
// with nothing written and code 0. The table's indexes (base.Indexes) get
// the entries of the record as the undo leaves it, planned from the pages
// as they are now (PlanIndexChanges, with its refusals): after the table's
// steps, in the same plan. undone gets the plan that reached the
// file; a redo is the undo of that plan. 4 on a failing write (the file put
// back). The Base's counts follow the file.
BaseError UndoChange(Base& base, const WritePlan& done, WritePlan& undone);
