// Ctrl-U and Ctrl-R over the session's write plans: each undo is the
// reverse plan, written under the locks of an edit only while the file
// still holds what this program wrote (table/undo.h).
#include "app/change_history.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/shared_table_notes.h"
#include "screen/popup.h"
#include "table/undo.h"

namespace {

// Takes the last plan of `from` back; what reached the file goes onto `to`.
void TakeBack(std::vector<WritePlan>& from, std::vector<WritePlan>& to, const char* none) {
  if (from.empty()) {
    MessageBox(" WARNING ", none);
    return;
  }
  WritePlan undone;
  UndoChange(App.Table, from.back(), undone);
  App.RecordNo = std::clamp(from.back().Record, std::min(App.Table.RecordCount, 1), App.Table.RecordCount);
  if (App.Table.Refused != WriteRefusal::None) {
    TellWhyNotWritten(App.Table);
    return;
  }
  from.pop_back();
  to.push_back(std::move(undone));
}

}  // namespace

void RememberChange(WritePlan plan) {
  if (plan.Steps.empty()) return;
  App.Undoable.push_back(std::move(plan));
  App.Redoable.clear();
}

void UndoLastChange() { TakeBack(App.Undoable, App.Redoable, "Nothing to undo"); }

void RedoLastUndo() { TakeBack(App.Redoable, App.Undoable, "Nothing to redo"); }
