// Character fields longer than the string dialog's 70 columns - C(100),
// C(254) as shapefile writers make them, and a Clipper-style C(300) - are
// edited whole through the scrolling edit line: typing, inserting and
// deleting past the dialog's width, Home and End, a full field; the bytes
// stored and python3-dbfread's value. A field that fits keeps today's
// dialog cell for cell.
#include <gtest/gtest.h>

#include "platform/bios_keys.h"
#include "tests/interop/reader_views.h"
#include "tests/interop/screen_search.h"
#include "tests/interop/tool_run.h"
#include "tests/support/scripted_program.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

std::vector<uint16_t> Repeat(uint16_t key, int count) { return std::vector<uint16_t>(static_cast<size_t>(count), key); }

std::vector<uint16_t> Then(std::vector<uint16_t> keys, const std::vector<uint16_t>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

struct LongCase {
  const char* Name;
  uint16_t Length;
  std::string Stored;          // the field's text before (padded with blanks)
  std::vector<uint16_t> Keys;  // after Enter has opened the dialog
  std::string Typed;           // typed after Keys
  std::string Expected;        // the field's text after, without its trailing blanks
};

const std::string B200 = std::string(200, 'b');

const LongCase LongCases[] = {
    {"c100_typed_past_the_width", 100, "", {}, std::string(90, 'a') + "END", std::string(90, 'a') + "END"},
    {"c100_full_field_refuses", 100, std::string(100, 'f'), {KeyHome}, "XY", std::string(100, 'f')},
    {"c100_full_field_overwrites", 100, std::string(100, 'f'), {KeyIns, KeyEnd}, "Z", std::string(99, 'f') + "Z"},
    {"c254_insert_past_the_width", 254, B200 + "END", Repeat(KeyRight, 150), "MID",
     std::string(150, 'b') + "MID" + std::string(50, 'b') + "END"},
    {"c254_delete_past_the_width", 254, B200 + "END", Then(Repeat(KeyRight, 180), {KeyDel, KeyDel, KeyBackspace}), "",
     std::string(197, 'b') + "END"},
    {"c254_end_is_the_last_position", 254, B200, {KeyEnd}, "Z", B200 + std::string(53, ' ') + "Z"},
    {"c254_home_after_end", 254, B200, {KeyEnd, KeyHome}, "A", "A" + B200},
    {"c300_end_then_back", 300, std::string(280, 'c') + "NEEDLE", Then({KeyEnd}, Repeat(KeyLeft, 13)), "!",
     std::string(280, 'c') + "NEEDLE!"},
    {"c4000_typed_at_the_end",
     4000,
     std::string(3000, 'd'),
     {KeyEnd},
     "Z",
     std::string(3000, 'd') + std::string(999, ' ') + "Z"},
    {"c300_backspace_at_286", 300, std::string(280, 'c') + "NEEDLE", Then(Repeat(KeyRight, 286), {KeyBackspace}), "",
     std::string(280, 'c') + "NEEDL"},
};

void PrintTo(const LongCase& c, std::ostream* out) { *out << c.Name; }

class LongFieldEdit : public testing::TestWithParam<LongCase> {};

TEST_P(LongFieldEdit, EditedWholeAndReadBackByDbfread) {
  const LongCase& c = GetParam();
  DbfBuilder table;
  table.Fields = {{"K", 'C', 3, 0}, {"TEXT", 'C', c.Length, 0}, {"TAG", 'C', 4, 0}};
  table.Records = {{' ', {"key", c.Stored, "tag1"}}, {' ', {"two", "second", "tag2"}}};
  const std::string path = table.WriteTo(ScratchDir(std::string("long_") + c.Name) + "/LONG.DBF");
  std::string expected = ReadFileBytes(path);
  std::string field = c.Expected;
  field.resize(c.Length, ' ');
  expected.replace(table.RecordOffset(1) + 4, c.Length, field);

  ScriptedProgram program;
  program.Script().Keys({KeyRight, KeyEnter});
  for (uint16_t key : c.Keys) program.Script().Key(key);
  program.Script().Type(c.Typed).Key(KeyEnter).Key(KeyF10);
  ASSERT_EQ(program.RunOn(path), 0) << ScreenDump();
  EXPECT_TRUE(ReadFileBytes(path) == expected) << "the file holds other bytes than the edit leaves";

  if (!PythonModuleInstalled("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  const DbfreadView reader = ReadWithDbfread(path);
  ASSERT_TRUE(reader.Opened) << reader.Error;
  ASSERT_EQ(reader.Fields.size(), 3u);
  EXPECT_EQ(reader.Fields[1].Length, c.Length);
  EXPECT_EQ(reader.Records[0].Values[1], c.Expected);
  EXPECT_EQ(reader.Records[0].Values[2], "tag1");
  EXPECT_EQ(reader.Records[1].Values[1], "second");
}

INSTANTIATE_TEST_SUITE_P(Fields, LongFieldEdit, testing::ValuesIn(LongCases),
                         [](const testing::TestParamInfo<LongCase>& field) { return field.param.Name; });

// The screen while a long field is edited: the window's part of the text,
// the marks beside it, the cursor on its position.
TEST(LongFieldEdit, TheEditLineScrollsAndMarksWhereThereIsMore) {
  DbfBuilder table;
  table.Fields = {{"TEXT", 'C', 254, 0}};
  std::string text;
  for (int i = 0; i < 254; ++i) text += static_cast<char>('A' + i % 26);
  table.Records = {{' ', {text}}};
  const std::string path = table.WriteTo(ScratchDir("long_marks") + "/LONG.DBF");
  ScriptedProgram program;
  program.Script().Key(KeyEnter).Key(KeyRight).Key(KeyEnd);
  for (uint16_t key : Repeat(KeyLeft, 100)) program.Script().Key(key);
  program.Script().Key(KeyHome).Key(KeyEsc).Key(KeyF10);
  ASSERT_EQ(program.RunOn(path), 0) << ScreenDump();
  const std::vector<Snapshot>& screens = program.Script().Snapshots;
  ASSERT_EQ(screens.size(), 106u);
  // The dialog: 76 wide at column 2, the field from screen column 5 to 74
  // on row 9, the marks in columns 4 and 75.
  const auto field = [&](size_t screen) { return SnapshotText(screens[screen], 5, 9, 70); };
  const auto marks = [&](size_t screen) {
    return SnapshotText(screens[screen], 4, 9, 1) + SnapshotText(screens[screen], 75, 9, 1);
  };
  EXPECT_EQ(field(1), text.substr(0, 70));
  EXPECT_EQ(marks(1), " \x10");
  EXPECT_EQ(field(3), text.substr(184, 70)) << "End: the last position, 254, in the last column";
  EXPECT_EQ(marks(3), "\x11 ");
  EXPECT_EQ(field(103), text.substr(153, 70)) << "100 to the left: position 154 in the first column";
  EXPECT_EQ(marks(103), "\x11\x10");
  EXPECT_EQ(field(104), text.substr(0, 70));
  EXPECT_EQ(marks(104), " \x10");
  EXPECT_EQ(SnapshotAttribute(screens[3], 4, 9), 63);
  EXPECT_EQ(SnapshotAttribute(screens[3], 5, 9), 63);
}

// A field that fits: the dialog as it always was, every cell of its three
// rows (frame, title, the field centred, no marks).
Snapshot DialogOf(uint16_t length, const std::string& stored) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', length, 0}};
  table.Records = {{' ', {stored}}};
  const std::string path = table.WriteTo(ScratchDir("fits_" + std::to_string(length)) + "/FITS.DBF");
  ScriptedProgram program;
  program.Script().Key(KeyEnter).Key(KeyEsc).Key(KeyF10);
  EXPECT_EQ(program.RunOn(path), 0) << ScreenDump();
  return program.Script().Snapshots.at(1);
}

uint16_t CellAt(const Snapshot& screen, int column, int row) {
  return screen.at(static_cast<size_t>(row) * 80 + column);
}

void ExpectDialogCells(const Snapshot& screen, int width, int fieldWidth, const std::string& value) {
  const int left = (80 - width) / 2;
  const auto cell = [](uint8_t ch, uint8_t attr) { return static_cast<uint16_t>((attr << 8) | ch); };
  const std::string title = " Edit String ";
  const int titleStart = (width - static_cast<int>(title.size())) / 2;
  for (int i = 0; i < width; ++i) {
    SCOPED_TRACE("column " + std::to_string(left + i));
    uint16_t top = cell(i == 0 ? 0xC9 : i == width - 1 ? 0xBB : 0xCD, 23);
    if (i >= titleStart && i < titleStart + static_cast<int>(title.size()))
      top = cell(static_cast<uint8_t>(title[i - titleStart]), 31);
    EXPECT_EQ(CellAt(screen, left + i, 8), top);
    EXPECT_EQ(CellAt(screen, left + i, 10), cell(i == 0 ? 0xC8 : i == width - 1 ? 0xBC : 0xCD, 23));
    const int fieldStart = 1 + (width - 2 - fieldWidth) / 2;
    uint16_t middle = cell(' ', 26);
    if (i == 0 || i == width - 1) {
      middle = cell(0xBA, 23);
    } else if (i >= fieldStart && i < fieldStart + fieldWidth) {
      const size_t at = static_cast<size_t>(i - fieldStart);
      middle = cell(at < value.size() ? static_cast<uint8_t>(value[at]) : ' ', 63);
    }
    EXPECT_EQ(CellAt(screen, left + i, 9), middle);
  }
}

TEST(LongFieldEdit, FieldsThatFitKeepTheirDialogCellForCell) {
  ExpectDialogCells(DialogOf(10, "ABC"), 30, 10, "ABC");
  ExpectDialogCells(DialogOf(70, std::string(70, 'w')), 76, 70, std::string(70, 'w'));
  ExpectDialogCells(DialogOf(40, "forty"), 46, 40, "forty");
}

}  // namespace
