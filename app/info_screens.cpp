// The three windows that show facts and change nothing: F1 the command
// keys, F3 the table file's facts, F2 the list of fields with a highlight
// the arrow keys move.
#include "app/info_screens.h"

#include <cstdint>
#include <limits>
#include <string>

#include "app/app_state.h"
#include "app/build_version.h"
#include "app/table_characters.h"
#include "app/table_index_files.h"
#include "screen/console.h"
#include "screen/direct_screen.h"
#include "screen/popup.h"
#include "table/base.h"
#include "table/field_kinds.h"
#include "table/file_facts.h"
#include "text/keys.h"

namespace {

constexpr uint8_t InfoInsideWidth = 48;
constexpr uint8_t GreyAttribute = 112;  // black on light grey

// Fields list: inside 58 x 13, frame top-left at column 10, row 5.
constexpr uint8_t ListWidth = 58;
constexpr uint8_t ListRows = 10;
constexpr uint8_t ListFirstInsideRow = 3;
constexpr uint8_t CounterColumn = 60;
constexpr uint8_t CounterRow = 5;
constexpr uint8_t HeadingAttribute = 90;    // light green on magenta
constexpr uint8_t RuleAttribute = 87;       // light grey on magenta
constexpr uint8_t ListAttribute = 95;       // white on magenta
constexpr uint8_t HighlightAttribute = 10;  // light green on black

constexpr uint64_t FourGiB = uint64_t{1} << 32;

const Text HelpLines[] = {
    "  F1 - This   Help     \xB3"
    "  ESC, F10   - Exit",
    "  F2 - Fields Info     \xB3"
    "  Enter      - Edit",
    "  F3 - Base   Info     \xB3",
    "  F4 - Browse/Record   \xB3"
    "  Up  , Down - ....",
    "  F5 - Go to  Record   \xB3"
    "  Left, Right- ....",
    "  F7 - Search          \xB3"
    "  PgUp, PgDn - ....",
    "  F8 - Delete Record   \xB3"
    "  Home, End  - ....",
    "  F9 - Append Record   \xB3"
    " ^Home,^End  - ....",
};
constexpr size_t IndexKeyHelpLine = 2;  // the F3 line, whose right half is free
const Text IndexKeyHelp = "  F6         - Indexes";
// The last row of each window is written without a line end, and a text
// filling it would wrap and scroll the window: these stay shorter than 48.
const Text ProductNoteFirst = "  DORVEX - edits one dBASE table in place";
const Text ProductNoteSecond = "  every change goes straight to the file";
const Text CreditLine = "  Ctrl-U undoes a change, Ctrl-R redoes";

const Text FieldsHeading = "     Name     |     Type     |    Length    |   Decimals  ";
const Text FrameEdgePair = "\xCD\xCD";

void WriteLine(const Text& text) {
  ConsoleWrite(text);
  ConsoleNewLine();
}

// A row of 48 "-": it fills the inside's row, so the console moves on to
// the next row by itself.
void WriteRule() { ConsoleWrite(RepeatChar('-', InfoInsideWidth)); }

void WriteListRow(const FieldDesc& desc) {
  ConsoleWriteCells(TextFromBytes(desc.Name, FieldNameBytes), 11, TableCharacters());  // the table's text
  // Visual FoxPro's _NullFlags is no field of the user's: the grid and the
  // record view leave it out, and the list says what it is.
  const bool system = KindOf(desc, false).NullFlags;
  ConsoleWrite(FieldTypeName(desc.FieldType) + (system ? " (system)" : ""), 16);
  ConsoleWriteInt(desc.Length, 11);
  ConsoleWriteInt(desc.Decimals, 15);
  ConsoleWrite(RepeatChar(' ', 5));
}

void DrawFieldList(uint16_t selected) {
  const uint16_t count = App.Table.FieldCount;
  PutText(CounterColumn, CounterRow, IntToText(selected, 10) + "/" + IntToText(count, 10) + FrameEdgePair,
          HeadingAttribute);
  MoveConsoleCursor(1, ListFirstInsideRow);
  // With ten fields or more the highlight stays on the seventh row once it
  // is past it.
  const uint32_t first = (count < 10 || selected < 7) ? 1u : selected - 6u;
  for (uint32_t i = first; i < first + ListRows; ++i) {
    if (i > count) {
      Console.Attribute = ListAttribute;
      ConsoleWrite(RepeatChar(' ', ListWidth));
      continue;
    }
    FieldDesc desc;
    GetFieldDesc(App.Table, desc, static_cast<uint16_t>(i));
    Console.Attribute = i == selected ? HighlightAttribute : ListAttribute;
    WriteListRow(desc);
  }
}

// "2 (F6)", "1, byte 28's missing (F6)".
Text IndexCountText() {
  int32_t count = 0;
  for (const TableIndex& index : App.Indexes.Indexes)
    if (index.Standing != IndexStanding::OtherTable) ++count;
  Text text = IntToText(count, 10);
  if (App.Indexes.StructuralMissing) text += ", byte 28's missing";
  return text + " (F6)";
}

}  // namespace

void ShowHelp() {
  PopupWindow window;
  OpenPopup(window, 50, 13, " Help ", 1, GreyAttribute, GreyAttribute, GreyAttribute);
  ShowPopup(window, 15, 6);
  for (const Text& line : HelpLines) {
    // F6 has a place beside F3, taken only where F6 does something.
    if (&line == &HelpLines[IndexKeyHelpLine] && TableHasIndexes())
      WriteLine(line + IndexKeyHelp);
    else
      WriteLine(line);
  }
  WriteRule();
  WriteLine(ProductNoteFirst);
  ConsoleWrite(ProductNoteSecond);
  ReadKey();
  ClosePopup(window);
}

void ShowBaseInfo() {
  // A row for the indexes only on a table that has some or announces one:
  // every other table's window stays as it was.
  const bool indexRow = TableHasIndexes();
  PopupWindow window;
  // One more row where the file system refused the locks a write took.
  const bool unlocked = App.Table.LocksRefused;
  const uint8_t height = static_cast<uint8_t>(13 + (indexRow ? 1 : 0) + (unlocked ? 1 : 0));
  OpenPopup(window, 50, height, " Base Info ", 3, GreyAttribute, GreyAttribute, GreyAttribute);
  ShowPopup(window, 15, 6);
  // The file's facts are looked up afresh: it may have changed or gone.
  // The whole name where it fits in the row (23 + 24 < 48 columns, so the
  // row does not wrap), otherwise its end.
  WriteLine("       File Name    :  " + EndOfText(FileNameOf(App.ShownFileName), 24));
  // Unsigned: a file of 2 GiB or more must not show a negative size.
  const uint64_t fileSize = FileSizeOf(App.ProgramArgument);
  WriteLine("       File Size    :  " + std::to_string(fileSize) + " bytes");
  WriteLine("       Last UpDate  :  " + FileDateText(App.ProgramArgument));
  WriteLine("       Code Page    :  " + CodePageReport(App.CodePage));
  ConsoleWrite("       Fields       :  ");
  ConsoleWriteInt(App.Table.FieldCount, 3);
  ConsoleNewLine();
  ConsoleWrite("       Records      :  ");
  ConsoleWriteInt(App.Table.RecordCount, 3);
  // A table past 4 GiB, where the older limit of record positions lay, is
  // told the limit that remains: the count's 2^31 - 1 records.
  if (fileSize > FourGiB) ConsoleWrite(" of " + IntToText(std::numeric_limits<int32_t>::max(), 10));
  ConsoleNewLine();
  ConsoleWrite("       Record Size  :  ");
  ConsoleWriteInt(App.Table.RecordSize, 3);
  WriteLine(" bytes");
  ConsoleWrite("       Header Size  :  ");
  ConsoleWriteInt(App.Table.HeaderSize, 3);
  WriteLine(" bytes");
  if (indexRow) WriteLine("       Indexes      :  " + IndexCountText());
  if (unlocked) WriteLine("       Locks        :  none (refused)");
  WriteRule();
  // The program's name and version as --version prints them, kept shorter
  // than the inside's 48 columns so that the line end does not follow a wrap.
  WriteLine(Text("       ").append(ProgramName).append(" ").append(BuildVersion).substr(0, InfoInsideWidth - 1));
  ConsoleWrite(CreditLine);
  ReadKey();
  ClosePopup(window);
}

void ShowFieldsInfo() {
  PopupWindow window;
  OpenPopup(window, 60, 15, " Fields Info ", 3, RuleAttribute, ListAttribute, ListAttribute);
  ShowPopup(window, 10, 5);
  Console.Attribute = HeadingAttribute;
  ConsoleWrite(FieldsHeading);
  Console.Attribute = RuleAttribute;
  ConsoleWrite(RepeatChar('-', ListWidth));

  // A copy: moving the highlight does not change the current field.
  uint16_t selected = App.FieldNo;
  KeyCode key = 0;
  do {
    DrawFieldList(selected);
    HideCursor();
    key = ReadKey();
    if (key == KeyUp && selected > 1) --selected;
    if (key == KeyDown && selected < App.Table.FieldCount) ++selected;
    if (key == KeyHome) selected = 1;
    if (key == KeyEnd) selected = App.Table.FieldCount;
  } while (key != KeyEsc);
  ClosePopup(window);
}
