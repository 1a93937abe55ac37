// The editor screen: the title line with the record counter and the deleted
// mark (row 0), the key bar (row 24), the main window (rows 1 to 23) and the
// two views drawn into the pane that covers its inside: the browse grid
// (records as rows, columns from the current field on) and the record list
// (the current record's fields as rows).
#include "app/editor_screen.h"

#include <algorithm>
#include <cstdint>

#include "app/app_state.h"
#include "app/table_characters.h"
#include "platform/pc.h"
#include "screen/cell_buffer.h"
#include "screen/direct_screen.h"
#include "screen/popup.h"
#include "table/base.h"
#include "table/binary_fields.h"
#include "table/field_kinds.h"
#include "table/file_facts.h"
#include "table/record_scan.h"

namespace {

// The editor screen's own windows. OpenEditorScreen sets all three up
// afresh, so nothing of one run reaches the next.
CellBuffer ViewPane;      // 78 x 21, the main window's inside
PopupWindow MainWindow;   // 80 x 23 at column 0, row 1
Cell SavedBottomRow[80];  // row 24 as it was before the key bar

// Attributes of the view.
constexpr uint8_t TitleLineAttr = 112;    // black on light grey: title line and key bar
constexpr uint8_t PaneAttr = 31;          // white on blue: background and values
constexpr uint8_t CurrentValueAttr = 58;  // light green on cyan: the current field's value
constexpr uint8_t NameAttr = 26;          // light green on blue: field names
constexpr uint8_t MarkerAttr = 28;        // light red on blue: the deletion marker
constexpr uint8_t SeparatorAttr = 23;     // light grey on blue: ": " in record mode

const Text KeyBarText = "F1-Help  F2-Fields  F3-Info  F4-Brows/Rec  F5-GoTo  F7-Search  F8-Del  F9-Append";
const Text NotDeletedText = "       ";
const Text DeletedText = "Deleted";

// Record rows of the browse grid: with the header they fill the pane, and a
// page (PgDn, PgUp) of 20 records shows every record.
constexpr int GridRows = 20;
constexpr int ListRows = 20;  // field rows of the record list
constexpr uint16_t MaxCellValue = 76;

// The title line as laid out: " File : " and the file name as typed (in the
// screen's code page), padded to the row's 80 columns. A name that does not
// fit before column 44 (a blank before the deleted mark) shows its end, so
// it never reaches the deleted mark or the counter.
constexpr uint8_t TitleNameRoom = 44 - 8;
Text TitleText() { return PadRight(" File : " + EndOfText(App.ShownFileName, TitleNameRoom), 80); }
// The main window's title, a blank on each side, fits between its corners.
constexpr uint8_t FrameNameRoom = 80 - 2 - 2;

// The counter "│ Rec :  n/count" is padded on the left to 23 characters
// from column 56, so that it ends in column 78. Counters of 8 digits and
// more do not fit there: they keep their right end in column 78 and grow to
// the left over the title text as far as column 52 (the deleted mark keeps
// columns 45 to 51), with shorter labels where needed; the title text comes
// back when the counter is short again.
constexpr uint8_t CounterColumn = 56;
constexpr uint8_t CounterEnd = 79;
constexpr uint8_t WideCounterColumn = 52;

void DrawCounter() {
  const Text figures = IntToText(App.RecordNo, 10) + "/" + IntToText(App.Table.RecordCount, 10);
  const Text counter = "\xB3 Rec :  " + figures;
  if (counter.size() <= CounterEnd - CounterColumn) {
    PutChars(WideCounterColumn, 0, TitleText().substr(WideCounterColumn, CounterColumn - WideCounterColumn));
    PutChars(CounterColumn, 0, PadLeft(counter, CounterEnd - CounterColumn));
    return;
  }
  const size_t room = CounterEnd - WideCounterColumn;
  Text wide;
  for (const char* label : {"\xB3 Rec :  ", "\xB3 Rec : ", "\xB3 Rec :", "\xB3Rec:"}) {
    wide = label + figures;
    if (wide.size() <= room) break;
  }
  PutChars(WideCounterColumn, 0, PadLeft(wide.substr(0, room), static_cast<uint8_t>(room)));
}

bool RecordBufferDeleted() { return !App.Table.RecordBuffer.empty() && App.Table.RecordBuffer[0] == DeletedFlag; }

Text FieldName(uint16_t fieldNo) { return TextFromBytes(App.Table.Field(fieldNo).Name, FieldNameBytes); }

// A stored text as the view shows it.
Text ShownText(uint16_t fieldNo, const Text& stored) {
  const FieldKind& kind = KindOf(App.Table, fieldNo);
  switch (kind.Shown) {
    case FieldShown::Label:
      return kind.Label;
    case FieldShown::Date:
      return DbfDateToDisplay(stored);
    case FieldShown::StoredText:
    case FieldShown::BinaryValue:
      break;
  }
  return stored;
}

// Field fieldNo of the record in RecordBuffer, as shown: FoxPro's binary
// fields as their values, null fields as ".NULL.".
Text ShownValue(uint16_t fieldNo) {
  Text shown;
  if (ShownAsValue(App.Table, fieldNo, shown)) return shown;
  GetFieldText(App.Table, fieldNo, shown);
  return ShownText(fieldNo, shown);
}

// Width of a grid cell's value area.
uint16_t ValueWidth(uint16_t length) { return std::max<uint16_t>(static_cast<uint16_t>(length + 4), 11); }

// The length the grid lays a field out by: its Length, or for a binary
// field one that gives its widest value a cell of its own.
uint16_t LayoutLength(uint16_t fieldNo) {
  const FieldDesc& field = App.Table.Field(fieldNo);
  const BinaryKind kind = BinaryKindOf(field);
  if (kind == BinaryKind::None) return field.Length;
  return static_cast<uint16_t>(BinaryShownWidth(kind) - 4);
}

// A grid value padded to its full width and, past 76 characters, cut to 72
// followed by " >> ". Widths here can exceed a text's 255 characters.
Text GridValue(uint16_t fieldNo) {
  Text value = ShownValue(fieldNo);
  const uint16_t width = ValueWidth(LayoutLength(fieldNo));
  // Counted in cells: a UTF-8 character of several bytes takes one.
  const CharacterSet characters = TableCharacters();
  const size_t shown = ShownWidth(value, characters);
  if (shown < width) value.append(width - shown, ' ');
  if (std::max<size_t>(shown, width) > MaxCellValue) value = CutToWidth(value, 72, characters) + " >> ";
  return value;
}

// The header row; returns the number of columns N (at least 1).
uint16_t DrawGridHeader() {
  uint16_t total = 0;
  uint16_t columns = 0;
  for (uint16_t f = App.FieldNo; f <= ShownFieldCount(App.Table); ++f, ++columns) {
    const uint16_t length = LayoutLength(f);
    if (columns >= 1 && uint16_t(total + std::max<uint16_t>(length, 11)) >= uint16_t(Bios.ScreenColumns - 6)) break;
    ViewPane.Attribute = NameAttr;
    ViewPane.CellWrite(" " + PadToWidth(FieldName(f), std::min(ValueWidth(length), MaxCellValue), TableCharacters()));
    total = static_cast<uint16_t>(total + std::max<uint16_t>(static_cast<uint16_t>(length + 5), 12));
  }
  ViewPane.CellWriteLine("");
  return columns;
}

// The records the browse grid shows: from `First` to `Last` (none when
// First > Last).
struct GridRange {
  int32_t First = 1;
  int32_t Last = 0;
};

GridRange GridRecords() {
  const int32_t count = App.Table.RecordCount;
  const int32_t first = (count < 18 || App.RecordNo < 11) ? 1 : App.RecordNo - 10;
  return {first, static_cast<int32_t>(std::min<int64_t>(count, int64_t{first} + (GridRows - 1)))};
}

void DrawBrowseGrid(const RecordScan& shown) {
  const uint16_t columns = DrawGridHeader();
  const GridRange rows = GridRecords();
  for (int64_t r = rows.First; r <= rows.Last; ++r) {
    ReadHeldRecord(App.Table, shown, static_cast<int32_t>(r));
    const bool deleted = RecordBufferDeleted();
    for (uint16_t k = 0; k < columns; ++k) {
      ViewPane.Attribute = MarkerAttr;
      ViewPane.CellWrite(deleted ? "*" : " ");
      ViewPane.Attribute = (r == App.RecordNo && k == 0) ? CurrentValueAttr : PaneAttr;
      ViewPane.CellWrite(GridValue(static_cast<uint16_t>(App.FieldNo + k)));
    }
    ViewPane.CellWriteLine("");
  }
}

void DrawRecordList(bool deleted) {
  const uint16_t count = ShownFieldCount(App.Table);
  const uint16_t first = (count < 19 || App.FieldNo < 11) ? 1 : static_cast<uint16_t>(App.FieldNo - 10);
  const uint16_t last = std::min<uint16_t>(count, static_cast<uint16_t>(first + (ListRows - 1)));
  for (uint16_t f = first; f <= last; ++f) {
    const Text value = App.Table.RecordCount > 0 ? ShownValue(f) : ShownText(f, Text());
    ViewPane.Attribute = MarkerAttr;
    ViewPane.CellWrite(deleted ? "*" : " ");
    ViewPane.Attribute = NameAttr;
    ViewPane.CellWrite(PadToWidth(FieldName(f), 12, TableCharacters()));
    ViewPane.Attribute = SeparatorAttr;
    ViewPane.CellWrite(": ");
    ViewPane.Attribute = f == App.FieldNo ? CurrentValueAttr : PaneAttr;
    ViewPane.CellWriteLine(value);
  }
}

// The header's count looked at again, so records another program appended
// show and a table it packed is not read past; the current record stays
// within the records there are.
void FollowRecordCount() {
  RefreshRecordCount(App.Table);
  const int32_t count = App.Table.RecordCount;
  if (count > 0) App.RecordNo = std::clamp(App.RecordNo, 1, count);
  if (count == 0 && App.RecordNo > 1) App.RecordNo = 1;
}

}  // namespace

void OpenEditorScreen() {
  ViewPane = CellBuffer{};
  MainWindow = PopupWindow{};
  ViewPane.NewCellBuffer(78, 21, PaneAttr);
  SaveRect(0, 24, 80, 1, SavedBottomRow);
  PutText(0, 0, TitleText(), TitleLineAttr);
  PutText(0, 24, KeyBarText, TitleLineAttr);
  OpenPopup(MainWindow, 80, 23, " " + EndOfText(App.ShownFileName, FrameNameRoom) + " ", 0, 19, 27, PaneAttr);
}

void CloseEditorScreen() {
  ViewPane.FreeCellBuffer();
  ClosePopup(MainWindow);
  RestoreRect(0, 24, 80, 1, SavedBottomRow);
}

bool EditorScreenShown() { return MainWindow.Shown; }

void DrawView() {
  FollowRecordCount();
  DrawCounter();
  ShowPopup(MainWindow, 0, 1);
  ViewPane.Attribute = PaneAttr;
  ViewPane.ClearCellBuffer();
  const bool hasRecords = App.Table.RecordCount > 0;
  // Every record this redraw reads is read at once: the grid's rows (which
  // hold the current record) or the current record alone. Each is then
  // taken as ReadRecord would take it, in the same order and with the same
  // errors.
  RecordScan shown;
  if (hasRecords) {
    const GridRange rows = App.BrowseMode ? GridRecords() : GridRange{App.RecordNo, App.RecordNo};
    ReadRecordRange(App.Table, shown, std::min(rows.First, App.RecordNo), std::max(rows.Last, App.RecordNo));
  }
  if (hasRecords && App.Table.CurrentRecord != App.RecordNo) ReadHeldRecord(App.Table, shown, App.RecordNo);
  const bool deleted = hasRecords && RecordBufferDeleted();
  PutChars(45, 0, deleted ? DeletedText : NotDeletedText);
  // Names and values are the table's text; everything else the views write
  // there is ASCII, the same in every character set.
  ViewPane.Characters = TableCharacters();
  if (App.BrowseMode) {
    DrawBrowseGrid(shown);
  } else {
    DrawRecordList(deleted);
  }
  ViewPane.Characters = PcCharacters;
  ViewPane.ShowCellBuffer(1, 2);
  if (hasRecords) ReadHeldRecord(App.Table, shown, App.RecordNo);
}
