// This session's changes: Ctrl-U undoes the last one, then the one before;
// Ctrl-R takes the last undo back. A new change ends what Ctrl-R can take
// back.
#pragma once

#include "table/write_plan.h"

// A change that reached the file (a plan without steps changed nothing).
void RememberChange(WritePlan plan);
// Ctrl-U and Ctrl-R: the view goes to the record changed.
void UndoLastChange();
void RedoLastUndo();
