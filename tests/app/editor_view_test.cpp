// The editor screen's two views as the user sees them: grid columns and
// rows, the record list, the status, deleted records, empty tables, dates,
// wrapping values and control bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "tests/app/editor_test_support.h"

namespace {

constexpr uint8_t PaneAttr = 31;
constexpr uint8_t CurrentAttr = 58;
constexpr uint8_t NameAttr = 26;
constexpr uint8_t MarkerAttr = 28;
constexpr uint8_t SeparatorAttr = 23;

// Runs the editor on the table with the keys, then F10; returns the screen
// as it stood when the program waited for the F10.
Snapshot ViewAfter(const DbfBuilder& table, const std::string& name, std::vector<uint16_t> keys) {
  const std::string path = table.WriteTo(ScratchDir("view_" + name) + "/T.DBF");
  ScriptedProgram program;
  for (uint16_t key : keys) program.Script().Key(key);
  program.Script().Key(KeyF10);
  EXPECT_EQ(program.RunOn(path), 0);
  return program.Script().Snapshots.back();
}

DbfBuilder TableOfLengths(std::vector<uint8_t> lengths, int records = 1) {
  DbfBuilder table;
  for (size_t i = 0; i < lengths.size(); ++i) table.Fields.push_back({"F" + std::to_string(i + 1), 'C', lengths[i], 0});
  for (int r = 0; r < records; ++r) {
    DbfRecordSpec record;
    for (uint8_t length : lengths) record.Values.push_back(std::string(length, 'a' + r % 26));
    table.Records.push_back(record);
  }
  return table;
}

struct ColumnCase {
  std::vector<uint8_t> Lengths;
  std::vector<int> CellWidths;  // header cell widths, the marker blank included
};

class GridColumnsTest : public testing::TestWithParam<ColumnCase> {};

TEST_P(GridColumnsTest, HeaderCellsAndRowWidth) {
  const ColumnCase& param = GetParam();
  const DbfBuilder table = TableOfLengths(param.Lengths);
  const Snapshot screen = ViewAfter(table, "columns", {});
  int rowWidth = 0;
  int column = 0;
  for (size_t i = 0; i < param.CellWidths.size(); ++i) {
    const std::string expected = " " + PadRight(table.Fields[i].Name, static_cast<uint8_t>(param.CellWidths[i] - 1));
    EXPECT_EQ(PaneRow(screen, 0).substr(column, param.CellWidths[i]), expected) << "header cell " << i;
    EXPECT_EQ(PaneAttribute(screen, column, 0), NameAttr);
    // The record row under it: marker, then the value padded to the cell.
    EXPECT_EQ(PaneAttribute(screen, column, 1), MarkerAttr);
    EXPECT_EQ(PaneAttribute(screen, column + 1, 1), i == 0 ? CurrentAttr : PaneAttr);
    column += param.CellWidths[i];
    rowWidth += param.CellWidths[i];
  }
  // Nothing of a further column follows.
  EXPECT_EQ(Trimmed(PaneRow(screen, 0).substr(column)), "");
  EXPECT_EQ(PaneAttribute(screen, rowWidth, 1), PaneAttr);
  EXPECT_EQ(Trimmed(PaneRow(screen, 1).substr(rowWidth)), "");
}

INSTANTIATE_TEST_SUITE_P(Widths, GridColumnsTest,
                         testing::Values(ColumnCase{{10, 5, 8}, {15, 12, 13}}, ColumnCase{{30, 30, 30}, {35, 35}},
                                         ColumnCase{{100, 5}, {77}},
                                         ColumnCase{{1, 1, 1, 1, 1, 1, 1}, {12, 12, 12, 12, 12, 12}}));

TEST(EditorView, LongFieldIsCutTo72CharactersAndMarker) {
  DbfBuilder table;
  table.Fields = {{"LONG", 'C', 100, 0}};
  table.Records = {{' ', {std::string(40, 'x') + std::string(60, 'y')}}};
  const Snapshot screen = ViewAfter(table, "long", {});
  EXPECT_EQ(PaneRow(screen, 0), " " + PadRight("LONG", 76) + " ");
  EXPECT_EQ(PaneRow(screen, 1).substr(0, 77), " " + std::string(40, 'x') + std::string(32, 'y') + " >> ");
}

// In a UTF-8 table (its .cpg file says so) a value whose bytes end inside a
// character, as a value cut at its field's end does, keeps its grid cell's
// width: the next column starts where it would after any other value.
TEST(EditorView, Utf8ValueEndingInsideACharacterKeepsTheColumns) {
  DbfBuilder table;
  table.Fields = {{"A", 'C', 4, 0}, {"B", 'C', 3, 0}};
  table.Records = {{' ', {"ab\xE2\x82", "xyz"}}};
  const std::string folder = ScratchDir("view_utf8_cut");
  WriteFileBytes(folder + "/T.cpg", "UTF-8");
  const std::string path = table.WriteTo(folder + "/T.DBF");
  ScriptedProgram program;
  program.Script().Key(KeyF10);
  ASSERT_EQ(program.RunOn(path), 0);
  const Snapshot& screen = program.Script().Snapshots.back();
  // The first cell: marker and 11 value cells; then the second one's marker.
  EXPECT_EQ(PaneAttribute(screen, 12, 1), MarkerAttr);
  EXPECT_EQ(PaneRow(screen, 1).substr(13, 3), "xyz");
}

struct RowsCase {
  int Records;
  std::vector<uint16_t> Keys;
  int First;
  int Last;
  int CurrentRow;  // record row (from 1) of the current record
};

class GridRowsTest : public testing::TestWithParam<RowsCase> {};

TEST_P(GridRowsTest, ShowsTheRecordsAroundTheCurrentOne) {
  const RowsCase& param = GetParam();
  const Snapshot screen = ViewAfter(NumberedTable(param.Records), "rows", param.Keys);
  const int shown = param.Last - param.First + 1;
  for (int row = 1; row <= shown; ++row) {
    const std::string name = "R" + std::to_string(param.First + row - 1);
    EXPECT_EQ(PaneRow(screen, row).substr(0, 12), " " + PadRight(name, 11)) << "record row " << row;
    EXPECT_EQ(PaneAttribute(screen, 1, row), row == param.CurrentRow ? CurrentAttr : PaneAttr) << "record row " << row;
  }
  for (int row = shown + 1; row <= 20; ++row) EXPECT_EQ(Trimmed(PaneRow(screen, row)), "") << "pane row " << row;
}

std::vector<uint16_t> Downs(int count) { return std::vector<uint16_t>(count, KeyDown); }

INSTANTIATE_TEST_SUITE_P(Windows, GridRowsTest,
                         testing::Values(RowsCase{30, Downs(24), 15, 30, 11}, RowsCase{30, Downs(4), 1, 20, 5},
                                         RowsCase{17, {KeyCtrlEnd}, 1, 17, 17}, RowsCase{100, Downs(49), 40, 59, 11}));

struct ListCase {
  int Fields;
  int Current;
  int First;
  int Last;
};

class RecordListTest : public testing::TestWithParam<ListCase> {};

TEST_P(RecordListTest, ShowsTheFieldsAroundTheCurrentOne) {
  const ListCase& param = GetParam();
  DbfBuilder table;
  DbfRecordSpec record;
  for (int f = 1; f <= param.Fields; ++f) {
    table.Fields.push_back({"FIELD" + std::to_string(f), 'C', 4, 0});
    record.Values.push_back("v" + std::to_string(f));
  }
  table.Records = {record};
  std::vector<uint16_t> keys = {KeyF4};
  for (int f = 1; f < param.Current; ++f) keys.push_back(KeyDown);
  const Snapshot screen = ViewAfter(table, "list", keys);
  for (int f = param.First; f <= param.Last; ++f) {
    const int row = f - param.First;
    EXPECT_EQ(PaneRow(screen, row).substr(0, 19),
              " " + PadRight("FIELD" + std::to_string(f), 12) + ": " + PadRight("v" + std::to_string(f), 4))
        << "field " << f;
    EXPECT_EQ(PaneAttribute(screen, 0, row), MarkerAttr);
    EXPECT_EQ(PaneAttribute(screen, 1, row), NameAttr);
    EXPECT_EQ(PaneAttribute(screen, 13, row), SeparatorAttr);
    EXPECT_EQ(PaneAttribute(screen, 15, row), f == param.Current ? CurrentAttr : PaneAttr);
  }
  EXPECT_EQ(Trimmed(PaneRow(screen, param.Last - param.First + 1)), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, RecordListTest,
                         testing::Values(ListCase{25, 25, 15, 25}, ListCase{18, 15, 1, 18}, ListCase{30, 12, 2, 21},
                                         ListCase{3, 1, 1, 3}));

TEST(EditorView, EmptyTableShowsHeaderOnlyAndEmptyValues) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 6, 0}, {"BODY", 'M', 10, 0}, {"PIC", 'P', 10, 0}, {"WHEN", 'D', 8, 0}};
  const Snapshot browse = ViewAfter(table, "empty", {});
  EXPECT_EQ(Counter(browse), PadLeft("\xB3 Rec :  1/0", 23));
  EXPECT_EQ(SnapshotText(browse, 45, 0, 7), "       ");
  EXPECT_EQ(Trimmed(PaneRow(browse, 0)).substr(0, 5), " NAME");
  EXPECT_EQ(Trimmed(PaneRow(browse, 1)), "");

  const Snapshot list = ViewAfter(table, "empty_list", {KeyF4});
  EXPECT_EQ(Trimmed(PaneRow(list, 0)), " NAME        :");
  EXPECT_EQ(Trimmed(PaneRow(list, 1)), " BODY        : -- MEMO --");
  EXPECT_EQ(Trimmed(PaneRow(list, 2)), " PIC         : - PICTURE -");
  EXPECT_EQ(Trimmed(PaneRow(list, 3)), " WHEN        : //");
}

TEST(EditorView, DeletedRecordIsMarkedInBothViews) {
  DbfBuilder table = NumberedTable(3);
  table.Records[1].Flag = '*';
  const Snapshot browse = ViewAfter(table, "deleted", {KeyDown});
  EXPECT_EQ(SnapshotText(browse, 45, 0, 7), "Deleted");
  EXPECT_EQ(SnapshotAttribute(browse, 45, 0), 112);
  EXPECT_EQ(PaneRow(browse, 2).substr(0, 1), "*");
  EXPECT_EQ(PaneRow(browse, 2).substr(15, 1), "*") << "before every value of the row";
  EXPECT_EQ(PaneAttribute(browse, 15, 2), MarkerAttr);
  EXPECT_EQ(PaneRow(browse, 1).substr(0, 1), " ");

  const Snapshot list = ViewAfter(table, "deleted_list", {KeyDown, KeyF4});
  EXPECT_EQ(PaneRow(list, 0).substr(0, 1), "*");
  EXPECT_EQ(PaneRow(list, 1).substr(0, 1), "*");
  const Snapshot other = ViewAfter(table, "deleted_other", {KeyF4});
  EXPECT_EQ(SnapshotText(other, 45, 0, 7), "       ");
}

TEST(EditorView, DatesShowAsMonthDayYear) {
  DbfBuilder table;
  table.Fields = {{"WHEN", 'D', 8, 0}};
  table.Records = {{' ', {"19931224"}}, {' ', {"20011225"}}};
  const Snapshot screen = ViewAfter(table, "dates", {});
  EXPECT_EQ(PaneRow(screen, 1).substr(0, 10), " 12/24/93 ");
  EXPECT_EQ(PaneRow(screen, 2).substr(0, 10), " 12/25/01 ");
}

TEST(EditorView, StatusCountsRecordsAndFileNameIsTheTitle) {
  const Snapshot screen = ViewAfter(NumberedTable(100), "status", {KeyPgDn, KeyDown});
  EXPECT_EQ(Counter(screen), PadLeft("\xB3 Rec :  22/100", 23));
  EXPECT_EQ(SnapshotText(screen, 0, 0, 8), " File : ");
  // The main window's frame and title.
  EXPECT_EQ(SnapshotText(screen, 0, 2, 1), "\xB3");
  EXPECT_EQ(SnapshotText(screen, 79, 23, 1), "\xD9");
  EXPECT_EQ(SnapshotAttribute(screen, 0, 2), 19);
}

TEST(EditorView, RecordModeValueWrapsAndPaneOverflowMarkerShows) {
  DbfBuilder table;
  table.Fields = {{"A", 'C', 200, 0}, {"B", 'C', 5, 0}};
  table.Records = {{' ', {std::string(100, 'a') + std::string(100, 'b'), "bbbbb"}}};
  const Snapshot wrapped = ViewAfter(table, "wrap", {KeyF4});
  EXPECT_EQ(PaneRow(wrapped, 0), " A           : " + std::string(63, 'a'));
  EXPECT_EQ(PaneRow(wrapped, 1), std::string(37, 'a') + std::string(41, 'b'));
  EXPECT_EQ(Trimmed(PaneRow(wrapped, 2)), std::string(59, 'b'));
  EXPECT_EQ(PaneRow(wrapped, 3).substr(0, 20), " B           : bbbbb");

  DbfBuilder full;
  for (int f = 0; f < 20; ++f) full.Fields.push_back({"F" + std::to_string(f), 'C', 120, 0});
  full.Records = {{' ', std::vector<std::string>(20, std::string(120, 'z'))}};
  const Snapshot overflow = ViewAfter(full, "overflow", {KeyF4});
  EXPECT_EQ(PaneRow(overflow, 20).substr(74, 4), " >>z");
  EXPECT_EQ(PaneAttribute(overflow, 74, 20), 0x1C);
}

TEST(EditorView, ControlBytesAndFullNamesAreKeptInTheCells) {
  DbfBuilder table;
  table.Fields = {{"ABCDEFGHIJK", 'C', 12, 0}};
  table.Records = {{' ', {std::string("\x1b]0;t\x07\x1b[2J")}}};
  const Snapshot screen = ViewAfter(table, "controls", {});
  EXPECT_EQ(PaneRow(screen, 0).substr(0, 12), " ABCDEFGHIJK");
  EXPECT_EQ(PaneRow(screen, 1).substr(1, 12), std::string("\x1b]0;t\x07\x1b[2J") + "  ");
}

}  // namespace

namespace {

// A UTF-8 file name shows in the screen's code page: Cyrillic letters as
// their code-page-866 bytes, a character the code page lacks as '?'.
TEST(EditorView, Utf8FileNameShowsInTheCodePage) {
  // Run from the table's folder, so that the name on screen is just the
  // file's own name.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(ScratchDir("utf8"));
  const std::string name = "\xD0\xB4\xD0\xB0\xE2\x82\xAC.DBF";  // "да€.DBF"
  NumberedTable(2).WriteTo(name);
  ScriptedProgram program;
  program.Script().Key(KeyF10);
  const int code = program.RunOn(name);
  std::filesystem::current_path(before);
  ASSERT_EQ(code, 0) << "the file is opened by its own name";
  const Snapshot& screen = program.Script().Snapshots.back();
  EXPECT_EQ(SnapshotText(screen, 0, 0, 16), " File : \xA4\xA0?.DBF ");
  EXPECT_EQ(SnapshotText(screen, 34, 1, 11), "\xC4 \xA4\xA0?.DBF \xC4") << "the main window's title";
}

}  // namespace
