// Enter: the current field of the current record edited in a dialog chosen
// by its kind (field_kinds.h: date, number, logical, free text, FoxPro's
// binary numbers and date-times; memo text shown read-only; picture and
// general fields, null values, autoincrement fields and other binary
// layouts refused), and the record written back at once after Enter.
#include "app/field_editing.h"

#include <algorithm>
#include <vector>

#include "app/app_state.h"
#include "app/binary_field_editing.h"
#include "app/change_history.h"
#include "app/edit_dialog.h"
#include "app/memo_window.h"
#include "app/read_only_refusal.h"
#include "app/shared_table_notes.h"
#include "app/table_characters.h"
#include "input/edit_characters.h"
#include "input/masked_editor.h"
#include "platform/dos_clock.h"
#include "screen/console.h"
#include "screen/popup.h"
#include "table/base.h"
#include "table/binary_fields.h"
#include "table/field_kinds.h"
#include "table/file_facts.h"
#include "text/keys.h"

namespace {

constexpr size_t MaxEditedText = 70;
// The number dialog's inside is 42 columns; a field must end before its
// last column.
constexpr uint8_t MaxNumberWidth = 41;

// The dialogs of the field types, after EditCurrentField below. Each edits
// text in place and tells whether it ended with Enter (store the text).
bool EditStringDialog(Text& text, uint16_t length);
bool EditDateDialog(Text& text);
bool EditNumberDialog(Text& text, uint8_t length, uint8_t decimals);
bool EditLogicalDialog(Text& text);

}  // namespace

void WriteEditedRecord(const std::vector<uint8_t>& seen) {
  WritePlan written;
  WriteRecord(App.Table, App.RecordNo, seen, &written);
  TellWhyNotWritten(App.Table);
  RememberChange(std::move(written));
}

void EditCurrentField() {
  if (App.Table.RecordCount == 0) {
    MessageBox(" WARNING ", "Base is Empty");
    return;
  }
  // The record as shown: the write goes ahead only if the file still holds it.
  const std::vector<uint8_t> seen = App.Table.RecordBuffer;
  Text text;
  GetFieldText(App.Table, App.FieldNo, text);
  const FieldDesc& field = App.Table.Field(App.FieldNo);
  const FieldKind& kind = KindOf(App.Table, App.FieldNo);
  // A memo is only shown; every other field's dialog would end in a write.
  if (kind.Edit != FieldEdit::ShowMemo && RefusedAsReadOnly()) return;
  bool store = false;
  if (FieldIsNull(App.Table, App.FieldNo)) {
    MessageBox(" Warning ", "I cannot edit .NULL. value");
    return;
  }
  // A text stored back ends at its zero byte: bytes after it that the
  // dialog could not show would be lost.
  const std::string bytes = FieldBytes(App.Table, App.FieldNo);
  if (EditsStoredText(kind) && HidesBytesAfterZero(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
    MessageBox(" Warning ", "Field holds bytes after a zero byte");
    return;
  }
  switch (kind.Edit) {
    case FieldEdit::BinaryValue: {
      if (IsAutoIncrement(field)) {
        MessageBox(" Warning ", "I cannot edit AUTOINCREMENT field");
        return;
      }
      std::string value = bytes;
      if (EditBinaryField(kind.Binary, value)) {
        StoreFieldBytes(App.Table, App.FieldNo, value);
        WriteEditedRecord(seen);
      }
      return;
    }
    case FieldEdit::Refused:
      // Binary layouts would be turned into text and stored as such, and
      // pointers into the memo file would lose their memo.
      MessageBox(" Warning ", kind.Refusal);
      return;
    case FieldEdit::ShowMemo:
      ShowCurrentMemo(App.FieldNo);
      break;
    case FieldEdit::Date:
      store = EditDateDialog(text);
      break;
    case FieldEdit::Number:
      store = EditNumberDialog(text, static_cast<uint8_t>(field.Length), field.Decimals);
      break;
    case FieldEdit::Logical:
      store = EditLogicalDialog(text);
      break;
    case FieldEdit::FreeText:
      // The user cannot save a value they could not see.
      if (const ShowFault fault = FirstShowFault(text, TableCharacters()); fault != ShowFault::None) {
        MessageBox(" Warning ", ShowFaultMessage(fault));
        break;
      }
      // Nor save one the edit could not hold whole.
      if (!EditableInCharacters(text, TableCharacters())) {
        MessageBox(" Warning ", "Too many different letters to edit");
        break;
      }
      store = EditStringDialog(text, field.Length);
      break;
  }
  if (store) {
    PutFieldText(App.Table, App.FieldNo, text);
    WriteEditedRecord(seen);
  }
}

namespace {

bool EditStringDialog(Text& text, uint16_t length) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // The text's characters, each one cell, however many bytes UTF-8 takes.
  const CharacterSet characters = TableCharacters();
  // A field longer than the dialog's 70 columns is edited whole through
  // them: the edit line scrolls, with a mark beside it where there is more.
  const uint8_t width = static_cast<uint8_t>(std::min<size_t>(length, MaxEditedText));
  const uint8_t windowWidth = static_cast<uint8_t>(std::max(30, width + 6));
  PopupWindow window;
  OpenPopup(window, windowWidth, 3, " Edit String ", DialogStyle, DialogFrameAttr, DialogTitleAttr, DialogInsideAttr);
  ShowPopup(window, static_cast<uint8_t>((80 - windowWidth) / 2), DialogRow);
  const KeyCode key = EditText(text, {.Column = static_cast<uint8_t>((windowWidth - 2 - width) / 2 + 1),
                                      .Row = 1,
                                      .Width = width,
                                      .ValueAttr = DialogValueAttr,
                                      .Characters = characters,
                                      .StoredLimit = length,
                                      .Length = length});
  ClosePopup(window);
  // Padded to the field's length, which may pass a text's 255 characters.
  if (text.size() < length) text.append(length - text.size(), ' ');
  return key != KeyEsc;
}

bool EditDateDialog(Text& text) {
  PopupWindow window;
  OpenPopup(window, 40, 3, Text(), DialogStyle, DialogFrameAttr, DialogFrameAttr, DialogInsideAttr);
  ShowPopup(window, 20, DialogRow);
  ConsoleWrite("      Edit Date : ");
  const Text stored = text;
  Text shown = DbfDateToDisplay(text).substr(0, 8);
  // Enter takes only a date every reader takes: a real calendar date, or
  // the empty date (eight blanks) when no digit is left. Anything else is
  // refused and edited on as typed.
  bool store = false;
  while (true) {
    const KeyCode key = EditDate(shown, {.Column = 22, .Row = 1, .ValueAttr = DialogValueAttr, .BlankKey = KeyCtrlU});
    if (key == KeyEsc) break;
    const ShownDateState state = StateOfShownDate(shown);
    if (state == ShownDateState::Blank) {
      text = Text(8, ' ');
      store = true;
      break;
    }
    const Text date = state == ShownDateState::Complete ? ShownDateToDbf(shown, stored, DosGetDate().Year) : Text();
    if (IsCalendarDate(date)) {
      text = date;
      store = true;
      break;
    }
    MessageBox(" Warning ", state == ShownDateState::Partial ? "Date is Incomplete" : "Not a Calendar Date");
    ShowPopup(window, 20, DialogRow);  // the console back inside the dialog
  }
  ClosePopup(window);
  return store;
}

bool EditNumberDialog(Text& text, uint8_t length, uint8_t decimals) {
  // Fields wider than the dialog's inside are edited in its 41 columns;
  // a stored number longer than that is refused rather than cut.
  const uint8_t width = std::min(length, MaxNumberWidth);
  text = TrimBlanks(text);
  if (!EditInNumberDialog(text, width, decimals)) return false;
  text = PadLeft(text, length);
  return true;
}

bool EditLogicalDialog(Text& text) {
  PopupWindow window;
  OpenPopup(window, 30, 3, Text(), DialogStyle, DialogFrameAttr, DialogFrameAttr, DialogInsideAttr);
  ShowPopup(window, 25, DialogRow);
  ConsoleWrite("     Edit Logical : ");
  Console.Attribute = DialogValueAttr;
  // A field starting with a zero byte reads as an empty text: the dialog
  // shows a blank, and Enter without a choice leaves the zero byte.
  char value = text.empty() ? '\0' : text[0];
  KeyCode key;
  do {
    MoveConsoleCursor(21, 1);
    ConsoleWriteCells(Text(1, value));  // the stored byte, never acted on
    MoveConsoleCursor(21, 1);
    key = ReadKey();
    char ch = CharacterOf(key);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch == 'F' || ch == 'T') value = ch;
  } while (key != KeyEsc && key != KeyEnter);
  ClosePopup(window);
  if (key == KeyEsc) return false;
  if (text.empty()) {
    if (value != '\0') text = Text(1, value);
  } else {
    text[0] = value;
  }
  return true;
}

}  // namespace
