// The editor's event loop: every pass redraws the view, reads one key and
// runs the command bound to it; then the movement keys move the current
// record or field, by the rules of the view that is shown.
#include "app/main_loop.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "app/change_history.h"
#include "app/editor_screen.h"
#include "app/field_editing.h"
#include "app/index_window.h"
#include "app/info_screens.h"
#include "app/read_only_refusal.h"
#include "app/search.h"
#include "app/shared_table_notes.h"
#include "app/table_index_files.h"
#include "screen/direct_screen.h"
#include "screen/popup.h"
#include "table/base.h"
#include "table/binary_fields.h"

namespace {

constexpr int32_t BrowsePageStep = 20;  // the grid's 20 record rows

void ToggleView() { App.BrowseMode = !App.BrowseMode; }

// F8: the deletion flag of the current record, which RecordBuffer holds
// between passes, flipped and written at once - unless another program
// changed the record since it was shown.
void ToggleDeleted() {
  if (App.Table.RecordCount == 0) {
    MessageBox(" WARNING ", "Base is Empty");
    return;
  }
  const std::vector<uint8_t> seen = App.Table.RecordBuffer;
  uint8_t& flag = App.Table.RecordBuffer[0];
  flag = flag == PresentFlag ? DeletedFlag : PresentFlag;
  WriteEditedRecord(seen);
}

// F9: the new record becomes current; one not appended leaves the view
// where it was.
void Append() {
  WritePlan written;
  AppendRecord(App.Table, &written);
  if (App.Table.Refused != WriteRefusal::None) {
    TellWhyNotWritten(App.Table);
    return;
  }
  App.RecordNo = App.Table.RecordCount;
  RememberChange(std::move(written));
}

void NextField() {
  if (App.FieldNo < ShownFieldCount(App.Table)) ++App.FieldNo;
}
void PreviousField() {
  if (App.FieldNo > 1) --App.FieldNo;
}
void FirstField() { App.FieldNo = 1; }
void LastField() { App.FieldNo = ShownFieldCount(App.Table); }
void FirstRecord() {
  App.RecordNo = 1;
  App.FieldNo = 1;
}
void LastRecord() { App.RecordNo = App.Table.RecordCount; }
void NoCommand() {}

struct Command {
  KeyCode Key;
  void (*Run)();
  // Writes to the table: refused when it is open read-only. Enter decides
  // for itself (a memo field is only looked at).
  bool Writes = false;
};

// The commands of both views. F10 and Esc leave the loop after their
// (empty) command; every key not listed only redraws (F6 too on a table
// without indexes).
constexpr Command Commands[] = {
    {KeyEnter, EditCurrentField},
    {KeyF1, ShowHelp},
    {KeyF2, ShowFieldsInfo},
    {KeyF3, ShowBaseInfo},
    {KeyF4, ToggleView},
    {KeyF5, GoToRecord},
    {KeyF6, ShowIndexWindow},
    {KeyF7, SearchBase},
    {KeyShiftF7, FindNext},
    {KeyAltF7, FindNext},  // for terminals that send no Shift-F7
    {KeyF8, ToggleDeleted, true},
    {KeyF9, Append, true},
    {KeyRight, NextField},
    {KeyLeft, PreviousField},
    {KeyHome, FirstField},
    {KeyEnd, LastField},
    {KeyCtrlHome, FirstRecord},
    {KeyCtrlEnd, LastRecord},
    {KeyF10, NoCommand},
    {KeyEsc, NoCommand},
    {KeyCtrlU, UndoLastChange, true},
    {KeyCtrlR, RedoLastUndo, true},
};

void RunCommand(KeyCode key) {
  for (const Command& command : Commands) {
    if (command.Key != key) continue;
    // A table opened read-only is never written: the command does not run.
    if (!(command.Writes && RefusedAsReadOnly())) command.Run();
    return;
  }
}

// Browse mode steps records (a page is 20); record mode steps fields with
// Up and Down and one record with PgUp and PgDn.
void Move(KeyCode key) {
  const int32_t count = App.Table.RecordCount;
  switch (key) {
    case KeyUp:
      if (App.BrowseMode) {
        if (App.RecordNo > 1) --App.RecordNo;
      } else {
        PreviousField();
      }
      break;
    case KeyDown:
      if (App.BrowseMode) {
        if (App.RecordNo < count) ++App.RecordNo;
      } else {
        NextField();
      }
      break;
    case KeyPgUp:
      if (App.BrowseMode) {
        App.RecordNo = App.RecordNo > BrowsePageStep ? App.RecordNo - BrowsePageStep : 1;
      } else if (App.RecordNo > 1) {
        --App.RecordNo;
      }
      break;
    case KeyPgDn:
      if (App.BrowseMode) {
        App.RecordNo = static_cast<int32_t>(std::min<int64_t>(count, int64_t{App.RecordNo} + BrowsePageStep));
      } else if (App.RecordNo < count) {
        ++App.RecordNo;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void RunEditor() {
  OpenEditorScreen();
  App.RecordNo = 1;
  App.FieldNo = 1;
  App.BrowseMode = true;
  App.SearchText.clear();
  MainLoop();
  CloseEditorScreen();
}

void MainLoop() {
  for (bool firstPass = true;; firstPass = false) {
    DrawView();
    // Once, over the first screen: a count that disagrees with the file,
    // a structural index announced and missing.
    if (firstPass) {
      for (const Text& note : App.JournalNotes) MessageBox(" JOURNAL ", note);
      TellCountMismatch(App.Table);
      TellStructuralIndexMissing();
    }
    HideCursor();
    const KeyCode key = ReadKey();
    RunCommand(key);
    TellOnceLocksRefused(App.Table, App.NoLocksTold);
    Move(key);
    if (key == KeyF10 || key == KeyEsc) return;
  }
}
