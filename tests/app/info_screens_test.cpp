// F1 help, F3 base information and F2 fields list, run through the whole
// program: their lines, figures and attributes, the scrolling list with its
// counter, and the keys that close each window.
#include "app/info_screens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/build_version.h"
#include "app/program.h"
#include "platform/bios_keys.h"
#include "tests/support/scripted_program.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

using Snapshot = std::vector<uint16_t>;

// Help and base windows: frame at (15, 6), 50 x 13; inside row k is screen
// row 6 + k from column 16, 48 wide.
constexpr int InfoColumn = 16;
constexpr int InfoRow0 = 6;
// Fields list: frame at (10, 5), 60 x 15; inside row k is screen row 5 + k
// from column 11, 58 wide; list rows are inside rows 3 to 12.
constexpr int ListColumn = 11;
constexpr int ListRow0 = 5;
constexpr int ListWidth = 58;

std::string InfoLine(const Snapshot& snapshot, int insideRow) {
  return SnapshotText(snapshot, InfoColumn, InfoRow0 + insideRow, 48);
}

std::string ListLine(const Snapshot& snapshot, int insideRow) {
  return SnapshotText(snapshot, ListColumn, ListRow0 + insideRow, ListWidth);
}

std::string TrimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The list row of a field as the window draws it.
std::string ListRow(const std::string& name, const std::string& type, int length, int decimals) {
  return RightAligned(name, 11) + RightAligned(type, 16) + RightAligned(std::to_string(length), 11) +
         RightAligned(std::to_string(decimals), 15) + "     ";
}

// Runs a hook just before the program waits for a chosen key.
class HookedBackend : public ScriptedBackend {
 public:
  size_t HookAtWait = 0;
  std::function<void()> Hook;
  uint16_t WaitForKey() override {
    if (Hook && waits_ == HookAtWait) Hook();
    ++waits_;
    return ScriptedBackend::WaitForKey();
  }

 private:
  size_t waits_ = 0;
};

class InfoScreensTest : public testing::Test {
 protected:
  ScriptedProgram Program;
  ScriptedBackend& Script() { return Program.Script(); }

  std::string Write(const DbfBuilder& table, const std::string& file = "T.DBF") {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return table.WriteTo(ScratchDir("info_" + name) + "/" + file);
  }
};

// Fields named F1, F2, ... of growing lengths, types C N D L in turn.
DbfBuilder FieldsTable(int fieldCount) {
  DbfBuilder table;
  const char types[] = {'C', 'N', 'D', 'L'};
  for (int i = 1; i <= fieldCount; ++i) {
    const char type = types[(i - 1) % 4];
    const uint8_t length = type == 'D' ? 8 : type == 'L' ? 1 : static_cast<uint8_t>(i + 2);
    table.Fields.push_back({"F" + std::to_string(i), type, length, static_cast<uint8_t>(type == 'N' ? 1 : 0)});
  }
  table.Records.push_back({' ', {}});
  return table;
}

std::string TypeName(char type) {
  switch (type) {
    case 'C':
      return "Character";
    case 'N':
      return "Numeric";
    case 'D':
      return "Date";
    default:
      return "Logical";
  }
}

// Checks the ten list rows against fields first.. of the table, the row of
// `selected` highlighted.
void ExpectList(const Snapshot& snapshot, const DbfBuilder& table, int first, int selected) {
  const int count = static_cast<int>(table.Fields.size());
  for (int row = 0; row < 10; ++row) {
    const int field = first + row;
    SCOPED_TRACE(testing::Message() << "list row " << row + 1 << ", field " << field);
    const int insideRow = 3 + row;
    if (field > count) {
      EXPECT_EQ(ListLine(snapshot, insideRow), std::string(ListWidth, ' '));
      EXPECT_EQ(SnapshotAttribute(snapshot, ListColumn, ListRow0 + insideRow), 95);
      continue;
    }
    const DbfFieldSpec& described = table.Fields[field - 1];
    EXPECT_EQ(ListLine(snapshot, insideRow),
              ListRow(described.Name, TypeName(described.Type), described.Length, described.Decimals));
    const uint8_t attribute = field == selected ? 10 : 95;
    EXPECT_EQ(SnapshotAttribute(snapshot, ListColumn, ListRow0 + insideRow), attribute);
    EXPECT_EQ(SnapshotAttribute(snapshot, ListColumn + ListWidth - 1, ListRow0 + insideRow), attribute);
  }
}

TEST_F(InfoScreensTest, HelpShowsTheKeysRuleAndNoteWithoutScrolling) {
  DbfBuilder table = FieldsTable(2);
  const std::string path = Write(table);
  Script().Keys({KeyF1, KeyF6, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0);
  const Snapshot& help = Script().Snapshots[1];
  const std::string lines[] = {
      "  F1 - This   Help     \xB3  ESC, F10   - Exit",
      "  F2 - Fields Info     \xB3  Enter      - Edit",
      "  F3 - Base   Info     \xB3",
      "  F4 - Browse/Record   \xB3  Up  , Down - ....",
      "  F5 - Go to  Record   \xB3  Left, Right- ....",
      "  F7 - Search          \xB3  PgUp, PgDn - ....",
      "  F8 - Delete Record   \xB3  Home, End  - ....",
      "  F9 - Append Record   \xB3 ^Home,^End  - ....",
  };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(InfoLine(help, i + 1), Padded(lines[i], 48)) << "line " << i + 1;
  EXPECT_EQ(InfoLine(help, 9), std::string(48, '-'));
  // The two note lines: text on rows 10 and 11, and the frame below intact.
  EXPECT_NE(InfoLine(help, 10).find("DORVEX"), std::string::npos);
  EXPECT_NE(TrimmedRight(InfoLine(help, 11)), "");
  EXPECT_EQ(SnapshotText(help, 15, 18, 1), "\xC8");  // bottom-left of the double frame
  EXPECT_NE(SnapshotText(help, 15, 6, 50).find(" Help "), std::string::npos);
  EXPECT_EQ(SnapshotAttribute(help, InfoColumn, 7), 112);
  EXPECT_EQ(SnapshotAttribute(help, 15, 6), 112);
  // Any key closes it (F6 here) and is not passed on; the view comes back.
  EXPECT_EQ(SnapshotText(Script().Snapshots[2], InfoColumn, 7, 48).find("This   Help"), std::string::npos);
  EXPECT_EQ(Script().KeysLeft(), 0u);
}

TEST_F(InfoScreensTest, BaseInfoShowsFileFactsAndRightAlignedFigures) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 10}, {"CITY", 'C', 5}, {"BORN", 'D', 8}};
  for (int i = 0; i < 3; ++i) table.Records.push_back({' ', {"n", "c", "19930507"}});
  ASSERT_EQ(table.HeaderSize(), 129);
  ASSERT_EQ(table.RecordSize(), 24);
  const std::string path = Write(table, "CLIENTS.DBF");
  using namespace std::chrono;
  std::filesystem::last_write_time(path, file_clock::from_sys(sys_seconds{sys_days{year{1993} / 5 / 7} + hours{12}}));
  Script().Keys({KeyF3, KeyEnter, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0);
  const Snapshot& info = Script().Snapshots[1];
  const std::string size = std::to_string(std::filesystem::file_size(path));
  const std::string rows[] = {
      "       File Name    :  CLIENTS.DBF",
      "       File Size    :  " + size + " bytes",
      "       Last UpDate  :  05/07/93",
      "       Code Page    :  866 (default)",  // the row that was blank
      "       Fields       :    3",
      "       Records      :    3",
      "       Record Size  :   24 bytes",
      "       Header Size  :  129 bytes",
      std::string(48, '-'),
      "       dorvex " + std::string(BuildVersion),
  };
  for (int i = 0; i < 10; ++i) EXPECT_EQ(InfoLine(info, i + 1), Padded(rows[i], 48)) << "row " << i + 1;
  EXPECT_NE(TrimmedRight(InfoLine(info, 11)), "");   // the credit line
  EXPECT_EQ(SnapshotText(info, 15, 18, 1), "\xD4");  // style 3: double bottom, single sides
  EXPECT_NE(SnapshotText(info, 15, 6, 50).find(" Base Info "), std::string::npos);
}

// A sparse table of 5,368,709,185 bytes (163,840 records of 32,768): the
// size is shown whole, not cut to 32 bits (that would be 1,073,741,889),
// and the count with the limit that remains past 4 GiB.
TEST_F(InfoScreensTest, BaseInfoShowsASizeOverFourGigabytesWhole) {
  constexpr uint64_t RecordSize = 32768;
  constexpr uint64_t Count = 163840;
  DbfBuilder table;
  table.Fields = {{"TEXT", 'C', 10}};
  table.Records = {{' ', {"first"}}};
  const std::string path = Write(table, "HUGE.DBF");
  const uint64_t size = table.WriteSparse(path, Count, RecordSize);
  if (size == 0) GTEST_SKIP() << "no sparse file over 4 GiB here";
  ASSERT_EQ(size, 5368709185u);
  Script().Keys({KeyF3, KeyEnter, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  EXPECT_EQ(InfoLine(Script().Snapshots[1], 2), Padded("       File Size    :  5368709185 bytes", 48));
  EXPECT_EQ(InfoLine(Script().Snapshots[1], 6), Padded("       Records      :  163840 of 2147483647", 48));
  std::filesystem::remove(path);
}

TEST_F(InfoScreensTest, BaseInfoOfARemovedFileShowsSizeZeroAndNoDate) {
  HookedBackend backend;
  InstallBackend(&backend);
  const std::string path = Write(FieldsTable(3));
  backend.HookAtWait = 0;  // before the first key: the file goes away
  backend.Hook = [&] { std::filesystem::remove(path); };
  backend.Keys({KeyF3, KeyEnter, KeyF10});
  ASSERT_EQ(RunProgram({path}), 0);
  const Snapshot& info = backend.Snapshots[1];
  EXPECT_EQ(InfoLine(info, 1), Padded("       File Name    :  T.DBF", 48));
  EXPECT_EQ(InfoLine(info, 2), Padded("       File Size    :  0 bytes", 48));
  EXPECT_EQ(InfoLine(info, 3), Padded("       Last UpDate  :  ../../..", 48));
  EXPECT_EQ(InfoLine(info, 5), Padded("       Fields       :    3", 48));
  InstallBackend(&Script());
}

TEST_F(InfoScreensTest, FieldsListOfTwelveScrollsWithTheHighlightOnTheSeventhRow) {
  const DbfBuilder table = FieldsTable(12);
  const std::string path = Write(table);
  for (int i = 0; i < 8; ++i) Script().Key(KeyRight);  // field 9
  Script().Keys({KeyF2, KeyEnd, KeyUp, KeyUp, KeyUp, KeyEsc, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0);
  const auto& shots = Script().Snapshots;
  const Snapshot& opened = shots[9];
  EXPECT_EQ(ListLine(opened, 1), "     Name     |     Type     |    Length    |   Decimals  ");
  EXPECT_EQ(SnapshotAttribute(opened, ListColumn, ListRow0 + 1), 90);
  EXPECT_EQ(ListLine(opened, 2), std::string(ListWidth, '-'));
  EXPECT_EQ(SnapshotAttribute(opened, ListColumn, ListRow0 + 2), 87);
  EXPECT_EQ(ListLine(opened, 13), std::string(ListWidth, ' '));
  EXPECT_NE(SnapshotText(opened, 10, 5, 60).find(" Fields Info "), std::string::npos);
  {
    SCOPED_TRACE("field 9 of 12");
    ExpectList(opened, table, 3, 9);
    EXPECT_EQ(SnapshotAttribute(opened, ListColumn, ListRow0 + 9), 10);  // the seventh list row
    EXPECT_EQ(SnapshotText(opened, 60, 5, 6), "9/12\xCD\xCD");
    EXPECT_EQ(SnapshotAttribute(opened, 60, 5), 90);
  }
  {
    SCOPED_TRACE("End");
    ExpectList(shots[10], table, 6, 12);
    EXPECT_EQ(SnapshotText(shots[10], 60, 5, 7), "12/12\xCD\xCD");
  }
  {
    SCOPED_TRACE("Up to 10, then 9");
    EXPECT_EQ(SnapshotText(shots[12], 60, 5, 7), "10/12\xCD\xCD");
    ExpectList(shots[13], table, 3, 9);
    // The longer counter's last cell keeps a frame character.
    EXPECT_EQ(SnapshotText(shots[13], 60, 5, 8), "9/12\xCD\xCD\xCD\xCD");
  }
  EXPECT_EQ(App.FieldNo, 9);  // the highlight is a copy
}

TEST_F(InfoScreensTest, FieldsListOfFiveShowsBlankRowsAndStopsAtTheLast) {
  const DbfBuilder table = FieldsTable(5);
  const std::string path = Write(table);
  Script().Keys({KeyEnd, KeyF2, KeyDown, KeyHome, KeyUp, KeyEsc, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0);
  const auto& shots = Script().Snapshots;
  ExpectList(shots[2], table, 1, 5);
  EXPECT_EQ(SnapshotText(shots[2], 60, 5, 5), "5/5\xCD\xCD");
  EXPECT_EQ(shots[3], shots[2]);  // Down on the last field changes nothing
  ExpectList(shots[4], table, 1, 1);
  EXPECT_EQ(shots[5], shots[4]);  // Up on the first field neither
  EXPECT_EQ(App.FieldNo, 5);
}

TEST_F(InfoScreensTest, FieldsListClosesOnlyWithEsc) {
  const DbfBuilder table = FieldsTable(4);
  const std::string path = Write(table);
  Script().Keys({KeyF2, KeyF10, KeyEnter, KeyF1, KeyEsc, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0);
  EXPECT_EQ(Script().KeysLeft(), 0u);
  for (int wait = 1; wait <= 4; ++wait) ExpectList(Script().Snapshots[wait], table, 1, 1);
  // After Esc the list is gone and the main loop took the last F10.
  EXPECT_EQ(ListLine(Script().Snapshots[5], 1).find("Name     |"), std::string::npos);
}

TEST_F(InfoScreensTest, FourLetterNameIsRightAlignedAfterSevenBlanks) {
  DbfBuilder table;
  table.Fields = {{"CITY", 'C', 20}, {"LONGESTNAME", 'N', 12, 3}, {"PIC", 'P', 10}, {"X", 'c', 3}};
  table.Records.push_back({' ', {}});
  const std::string path = Write(table);
  Script().Keys({KeyF2, KeyEsc, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0);
  const Snapshot& list = Script().Snapshots[1];
  EXPECT_EQ(ListLine(list, 3), ListRow("CITY", "Character", 20, 0));
  EXPECT_EQ(ListLine(list, 3).substr(0, 11), "       CITY");
  EXPECT_EQ(ListLine(list, 4), ListRow("LONGESTNAME", "Numeric", 12, 3));
  EXPECT_EQ(ListLine(list, 5), ListRow("PIC", "Picture", 10, 0));
  EXPECT_EQ(ListLine(list, 6), ListRow("X", "c", 3, 0));
}

}  // namespace
