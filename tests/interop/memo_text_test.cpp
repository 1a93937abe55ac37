// Enter on a memo field: the memo window shows the text python3-dbfread
// reads from the same memo file (dBASE III and IV .dbt, FoxPro and Visual
// FoxPro .fpt, made by python3-dbf or taken from other libraries' fixtures),
// scrolls, and leaves both files as they were; a missing memo file and a bad
// pointer are refused with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/memo_window.h"
#include "platform/bios_keys.h"
#include "tests/interop/interop_tables.h"
#include "tests/interop/screen_search.h"
#include "tests/interop/tool_run.h"
#include "tests/support/scripted_program.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

// Compares the memo window on scripted screens with what dbfread reads from the same files. For
// each table, a Python helper lists the memos, and a few of them are opened, scrolled and closed
// in a program run of their own, with the rows checked after each key. A second test damages the
// memo pointer, then removes the memo file, and reads the refusal box. Both rely on one snapshot
// per scripted key, taken before that key acts, so screen indexes follow from the count of keys.
constexpr int TextColumn = 2;  // the memo window's inside
constexpr int TextRow = 3;
constexpr int TextWidth = 76;
constexpr int TextRows = 18;

struct DbfreadMemo {
  int Record = 0;
  uint16_t Field = 0;
  std::string Bytes;
};

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte, so "4869" becomes "Hi"; an odd digit at the end is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Every memo dbfread finds (records with none are left out).
std::vector<DbfreadMemo> ReadMemosWithDbfread(const std::string& path) {
  const ToolResult run = RunTool(std::string(DebianPython) + " " +
                                 ShellQuoted(SourcePath("tests/interop/read_memo.py")) + " " + ShellQuoted(path));
  // A failed helper is reported but does not stop here; the caller's check for an empty list ends
  // the test.
  EXPECT_TRUE(run.Succeeded) << run.Errors;
  std::vector<DbfreadMemo> memos;
  std::istringstream lines(run.Output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    DbfreadMemo memo;
    std::string hex;
    fields >> memo.Record >> memo.Field >> hex;
    // Without this skip, "-" would decode to no bytes and join the list as an empty memo.
    if (hex == "-") continue;
    memo.Bytes = FromHex(hex);
    memos.push_back(memo);
  }
  return memos;
}

// The keys that make the memo's record and field current in browse mode.
void GoTo(ScriptedBackend& script, const DbfreadMemo& memo) {
  // Records and fields count from 1 and a run starts on the first of each: record 3, field 2 takes
  // two Downs and one Right.
  for (int r = 1; r < memo.Record; ++r) script.Key(KeyDown);
  for (uint16_t f = 1; f < memo.Field; ++f) script.Key(KeyRight);
}

// The window's text rows on a screen equal the memo's lines from `first` on.
void ExpectWindowShows(const Snapshot& screen, const std::vector<std::string>& lines, size_t first) {
  for (int row = 0; row < TextRows; ++row) {
    const size_t line = first + static_cast<size_t>(row);
    std::string expected = line < lines.size() ? lines[line] : std::string();
    // Padding to the full width makes the comparison cover the whole row, so text left over past a
    // line's end or below the last line fails.
    expected.resize(TextWidth, ' ');
    std::string shown = SnapshotText(screen, TextColumn, TextRow + row, TextWidth);
    EXPECT_EQ(shown, expected) << "row " << row << "\n" << SnapshotScreen(screen);
  }
}

// Each row sets either a tool kind or a fixture path. The name serves as both test name and
// scratch folder, so it has to be unique and made of letters, digits and underscores.
const TableSource MemoSources[] = {
    {"memo_python_dbf_db3", "db3_memo", nullptr},
    {"memo_python_dbf_db3_long", "db3_long_memo", nullptr},
    {"memo_python_dbf_foxpro", "fp_memo", nullptr},
    {"memo_python_dbf_vfp", "vfp_memo", nullptr},
    {"memo_dbase3_dbt", nullptr, "peers/infused-dbf/dbase_83.dbf"},
    {"memo_dbase4_dbt", nullptr, "peers/infused-dbf/dbase_8b.dbf"},
    {"memo_dbase4_client_dbt", nullptr, "peers/yellowfeather-DbfDataReader/client.dbf"},
    {"memo_vfp_fpt", nullptr, "peers/infused-dbf/dbase_30.dbf"},
    {"memo_foxpro2_fpt", nullptr, "peers/infused-dbf/dbase_f5.dbf"},
    {"memo_vfp_upper_case_fpt", nullptr, "peers/olemb-dbfread/memotest.dbf"},
};

class MemoWindow : public testing::TestWithParam<TableSource> {};

TEST_P(MemoWindow, ShowsWhatDbfreadReadsAndScrolls) {
  const PreparedTable table = PrepareTable(GetParam());
  SKIP_WITHOUT_TABLE(table);
  if (!PythonModuleInstalled("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  ASSERT_FALSE(table.MemoPath.empty());
  // Taken before the first run and compared after the last, so a write during any of the runs
  // shows.
  const std::string tableBytes = ReadFileBytes(table.Path);
  const std::string memoBytes = ReadFileBytes(table.MemoPath);
  std::vector<DbfreadMemo> memos = ReadMemosWithDbfread(table.Path);
  ASSERT_FALSE(memos.empty());
  // The first memos of the table and its longest one.
  size_t longest = 0;
  for (size_t i = 0; i < memos.size(); ++i)
    if (memos[i].Bytes.size() > memos[longest].Bytes.size()) longest = i;
  std::vector<DbfreadMemo> tried(memos.begin(), memos.begin() + std::min<size_t>(memos.size(), 3));
  // The first three are already in the list; a longest memo among them is not tried twice.
  if (longest >= 3) tried.push_back(memos[longest]);

  for (const DbfreadMemo& memo : tried) {
    SCOPED_TRACE("record " + std::to_string(memo.Record) + " field " + std::to_string(memo.Field));
    // dbfread supplies the bytes and MemoLines splits them into rows, so the check covers the text
    // and the scrolling, not the choice of line breaks.
    const std::vector<std::string> lines = MemoLines(memo.Bytes, TextWidth);
    ScriptedProgram program;
    DismissMissingIndexBox(program.Script(), table);
    GoTo(program.Script(), memo);
    program.Script().Key(KeyEnter).Key(KeyPgDn).Key(KeyUp).Key(KeyEsc).Key(KeyF10);
    ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
    // Has to come before any indexing: the box's screen would otherwise shift every index below by
    // one.
    ExpectAndDropMissingIndexBox(program.Script(), table);
    const std::vector<Snapshot>& screens = program.Script().Snapshots;
    // The screen after Enter. For record 3, field 2, three moves and Enter come first, so it is
    // index 4; PgDn, Up and Esc add three more screens, eight in all.
    const size_t opened = static_cast<size_t>(memo.Record - 1 + memo.Field - 1 + 1);
    ASSERT_EQ(screens.size(), opened + 4);
    ExpectWindowShows(screens[opened], lines, 0);
    // Scrolling stops when the last line reaches the bottom row. With 25 lines the last top is 7,
    // so PgDn goes to 7 and Up to 6; with 40 lines PgDn goes a full 18 and Up to 17. A memo of 18
    // lines or fewer stays at 0.
    const size_t lastTop = lines.size() > TextRows ? lines.size() - TextRows : 0;
    const size_t afterPgDn = std::min<size_t>(TextRows, lastTop);
    ExpectWindowShows(screens[opened + 1], lines, afterPgDn);
    ExpectWindowShows(screens[opened + 2], lines, afterPgDn > 0 ? afterPgDn - 1 : 0);
    EXPECT_EQ(SnapshotScreen(screens[opened + 3]).find(" Memo : "), std::string::npos) << "Esc closes the window";
  }
  EXPECT_TRUE(ReadFileBytes(table.Path) == tableBytes) << "the table changed";
  EXPECT_TRUE(ReadFileBytes(table.MemoPath) == memoBytes) << "the memo file changed";
}

INSTANTIATE_TEST_SUITE_P(MemoFiles, MemoWindow, testing::ValuesIn(MemoSources),
                         [](const testing::TestParamInfo<TableSource>& source) { return source.param.Name; });

// The refusal box of a memo that cannot be read: today's text and the reason.
std::string RefusalShown(const std::string& path, uint16_t field) {
  ScriptedProgram program;
  for (uint16_t f = 1; f < field; ++f) program.Script().Key(KeyRight);
  program.Script().Key(KeyEnter).Key(KeyEsc).Key(KeyF10);
  EXPECT_EQ(program.RunOn(path), 0) << ScreenDump();
  const std::vector<Snapshot>& screens = program.Script().Snapshots;
  // A run with too few screens gives an empty string, which fails the caller's comparison instead
  // of reading out of range.
  if (screens.size() < field + 1u) return {};
  // The box is the screen on which Esc is pressed: for field 2, one Right and Enter come before
  // it, so index 2.
  return SnapshotText(screens[field], 21, 9, 38) + "|" + SnapshotText(screens[field], 21, 10, 38);
}

std::string Centred(const std::string& text) {
  // An odd blank goes to the right: 29 characters leave 9 blanks, 4 before and 5 after. Text
  // longer than 38 would wrap the unsigned subtraction.
  const size_t left = (38 - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(38 - left - text.size(), ' ');
}

TEST(MemoRefusal, MissingMemoFileAndBadPointersAreNamed) {
  const PreparedTable table = PrepareTable({"memo_refusals", "db3_memo", nullptr});
  SKIP_WITHOUT_TABLE(table);
  const std::string original = ReadFileBytes(table.Path);
  const std::string memo = ReadFileBytes(table.MemoPath);
  // BODY is field 2, after TITLE C(15); its 10 pointer bytes follow the flag.
  const size_t header = static_cast<uint8_t>(original[8]) | (static_cast<uint8_t>(original[9]) << 8);
  const size_t pointer = header + 1 + 15;
  const std::string refusal = Centred("I cannot edit MEMO field");

  std::string badDigits = original;
  // Exactly ten characters, as many as it replaces, so the record keeps its length and only the
  // pointer is wrong.
  badDigits.replace(pointer, 10, "      1x2 ");
  WriteFileBytes(table.Path, badDigits);
  EXPECT_EQ(RefusalShown(table.Path, 2), refusal + "|" + Centred("The memo pointer is no number"));
  EXPECT_TRUE(ReadFileBytes(table.Path) == badDigits);

  std::string pastEnd = original;
  pastEnd.replace(pointer, 10, "    999999");
  WriteFileBytes(table.Path, pastEnd);
  EXPECT_EQ(RefusalShown(table.Path, 2), refusal + "|" + Centred("The memo lies past the file's end"));
  EXPECT_TRUE(ReadFileBytes(table.MemoPath) == memo);

  // The good pointers go back first, so the absent memo file is the only reason left to refuse.
  // This case comes last because it deletes the file that the check above still reads.
  WriteFileBytes(table.Path, original);
  std::filesystem::remove(table.MemoPath);
  EXPECT_EQ(RefusalShown(table.Path, 2), refusal + "|" + Centred("No memo file beside the table"));
  EXPECT_TRUE(ReadFileBytes(table.Path) == original);
  EXPECT_FALSE(std::filesystem::exists(table.MemoPath)) << "no memo file is made";
}

}  // namespace
