// The editor's event loop: every pass redraws the view, reads one key and
// runs the command bound to it; then the movement keys move the current
// record or field, by the rules of the view that is shown.
#include "app/main_loop.h"

#include <algorithm>
#include <cstdint>

#include "app/editor_screen.h"
#include "app/field_editing.h"
#include "app/info_screens.h"
#include "app/program.h"
#include "app/search.h"
#include "app/view_state.h"
#include "screen/direct_screen.h"
#include "screen/popup.h"
#include "table/base.h"

KeyCode LastKey = 0;

namespace {

constexpr int32_t BrowsePageStep = 20;  // the grid's 20 record rows

void ToggleView() { BrowseMode = !BrowseMode; }

// F8: the deletion flag of the current record, which RecordBuffer holds
// between passes, flipped and written at once.
void ToggleDeleted() {
  if (TheBase.RecordCount == 0) {
    MessageBox(" WARNING ", "Base is Empty");
    return;
  }
  uint8_t& flag = TheBase.RecordBuffer[0];
  flag = flag == PresentFlag ? DeletedFlag : PresentFlag;
  WriteRecord(TheBase, RecordNo);
}

void Append() {
  AppendRecord(TheBase);
  RecordNo = TheBase.RecordCount;
}

void NextField() {
  if (FieldNo < TheBase.FieldCount) ++FieldNo;
}
void PreviousField() {
  if (FieldNo > 1) --FieldNo;
}
void FirstField() { FieldNo = 1; }
void LastField() { FieldNo = TheBase.FieldCount; }
void FirstRecord() {
  RecordNo = 1;
  FieldNo = 1;
}
void LastRecord() { RecordNo = TheBase.RecordCount; }
void NoCommand() {}

struct Command {
  KeyCode Key;
  void (*Run)();
};

// The commands of both views. F10 and Esc leave the loop after their
// (empty) command; F6 and every key not listed only redraw.
constexpr Command Commands[] = {
    {KeyEnter, EditCurrentField}, {KeyF1, ShowHelp},          {KeyF2, ShowFieldsInfo},
    {KeyF3, ShowBaseInfo},        {KeyF4, ToggleView},        {KeyF5, GoToRecord},
    {KeyF7, SearchBase},          {KeyF8, ToggleDeleted},     {KeyF9, Append},
    {KeyRight, NextField},        {KeyLeft, PreviousField},   {KeyHome, FirstField},
    {KeyEnd, LastField},          {KeyCtrlHome, FirstRecord}, {KeyCtrlEnd, LastRecord},
    {KeyF10, NoCommand},          {KeyEsc, NoCommand},
};

void RunCommand(KeyCode key) {
  for (const Command& command : Commands) {
    if (command.Key == key) {
      command.Run();
      return;
    }
  }
}

// Browse mode steps records (a page is 20); record mode steps fields with
// Up and Down and one record with PgUp and PgDn.
void Move(KeyCode key) {
  const int32_t count = TheBase.RecordCount;
  switch (key) {
    case KeyUp:
      if (BrowseMode) {
        if (RecordNo > 1) --RecordNo;
      } else {
        PreviousField();
      }
      break;
    case KeyDown:
      if (BrowseMode) {
        if (RecordNo < count) ++RecordNo;
      } else {
        NextField();
      }
      break;
    case KeyPgUp:
      if (BrowseMode) {
        RecordNo = RecordNo > BrowsePageStep ? RecordNo - BrowsePageStep : 1;
      } else if (RecordNo > 1) {
        --RecordNo;
      }
      break;
    case KeyPgDn:
      if (BrowseMode) {
        RecordNo = static_cast<int32_t>(std::min<int64_t>(count, int64_t{RecordNo} + BrowsePageStep));
      } else if (RecordNo < count) {
        ++RecordNo;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void RunEditor() {
  OpenEditorScreen();
  RecordNo = 1;
  FieldNo = 1;
  BrowseMode = true;
  SearchText.clear();
  MainLoop();
  CloseEditorScreen();
}

void MainLoop() {
  for (;;) {
    DrawView();
    HideCursor();
    LastKey = ReadKey();
    RunCommand(LastKey);
    Move(LastKey);
    if (LastKey == KeyF10 || LastKey == KeyEsc) return;
  }
}
