// The editor on a table other programs change while it is open: records
// appended and removed behind its back, a record changed between showing it
// and writing it, locks held elsewhere, and counts that disagree with the
// file's size. Each run goes through the whole program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "platform/dos_file.h"
#include "platform/pc.h"
#include "tests/app/editor_test_support.h"

namespace {

// The message box's text (40 x 5 at column 20, row 7; the text centred on
// row 9), without the blanks around it.
std::string BoxText(const Snapshot& screen) {
  const std::string text = Trimmed(SnapshotText(screen, 21, 9, 38));
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

bool SawBox(const ScriptedBackend& script, const std::string& text) {
  for (const Snapshot& screen : script.Snapshots)
    if (BoxText(screen) == text) return true;
  return false;
}

class SharedTableTest : public testing::Test {
 protected:
  std::string Write(const DbfBuilder& table) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return table.WriteTo(ScratchDir(std::string("shared_") + info->name()) + "/T.DBF");
  }
  // Runs hook at the key wait number `wait` (from 0), once.
  void AtWait(int wait, std::function<void()> hook) {
    Program.Script().OnKeyWait = [this, wait, hook] {
      if (waits++ == wait) hook();
    };
  }

  ScriptedProgram Program;
  int waits = 0;
};

// Header one above the records present (a 5-record table counted as 6): it
// opens on the 5 records, says so once over the first screen, and F9 writes
// record 6 over the end marker with the count that matches.
TEST_F(SharedTableTest, ACountAboveTheRecordsOpensSaysSoAndAppendsBehindTheLast) {
  DbfBuilder table = NumberedTable(5);
  table.OverrideLong(4, 6);
  const std::string path = Write(table);
  const std::string before = ReadFileBytes(path);
  Program.Script().Keys({KeyEsc, KeyCtrlEnd, KeyF9, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  const auto& shots = Program.Script().Snapshots;
  EXPECT_EQ(BoxText(shots[0]), "Header counts 6, file holds 5");
  EXPECT_EQ(Counter(shots[0]), PadLeft("\xB3 Rec :  1/5", 23));
  EXPECT_NE(Trimmed(PaneRow(shots[0], 5)).find("R5"), std::string::npos) << "the records show under the box";
  EXPECT_EQ(BoxText(shots[1]), "") << "said once only";
  EXPECT_EQ(Counter(shots[2]), PadLeft("\xB3 Rec :  5/5", 23));
  EXPECT_EQ(Counter(shots[3]), PadLeft("\xB3 Rec :  6/6", 23));
  std::string expected = before.substr(0, table.RecordOffset(6)) + std::string(16, ' ');
  EXPECT_EQ(ReadFileBytes(path), expected) << "count 6, written over the end marker";
}

// Header below the records present (8 records counted as 5): the counted
// ones show, the message says how many more there are, and F9 writes no
// byte.
TEST_F(SharedTableTest, ACountBelowTheRecordsShowsTheCountedOnesAndRefusesF9) {
  DbfBuilder table = NumberedTable(8);
  table.OverrideLong(4, 5);
  const std::string path = Write(table);
  const std::string before = ReadFileBytes(path);
  Program.Script().Keys({KeyEsc, KeyCtrlEnd, KeyF9, KeyEsc, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  const auto& shots = Program.Script().Snapshots;
  EXPECT_EQ(BoxText(shots[0]), "File holds 3 more than the 5 counted");
  EXPECT_EQ(Counter(shots[2]), PadLeft("\xB3 Rec :  5/5", 23));
  EXPECT_EQ(BoxText(shots[3]), "Records past the count: not appended");
  EXPECT_EQ(Counter(shots[4]), PadLeft("\xB3 Rec :  5/5", 23));
  EXPECT_EQ(ReadFileBytes(path), before);
}

// Another program appends two records, then packs the table to one, while
// the editor shows record 3: the counter follows and the current record
// stays within the table.
TEST_F(SharedTableTest, TheViewFollowsRecordsAppendedAndRemovedElsewhere) {
  const std::string path = Write(NumberedTable(3));
  Program.Script().OnKeyWait = [&] {
    if (waits == 1) WriteFileBytes(path, NumberedTable(5).Bytes());
    if (waits == 3) WriteFileBytes(path, NumberedTable(1).Bytes());
    ++waits;
  };
  Program.Script().Keys({KeyCtrlEnd, KeyF6, KeyCtrlEnd, KeyF6, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  const auto& shots = Program.Script().Snapshots;
  EXPECT_EQ(Counter(shots[1]), PadLeft("\xB3 Rec :  3/3", 23));
  EXPECT_EQ(Counter(shots[2]), PadLeft("\xB3 Rec :  3/5", 23));
  EXPECT_NE(PaneRow(shots[2], 5).find("R5"), std::string::npos);
  EXPECT_EQ(Counter(shots[3]), PadLeft("\xB3 Rec :  5/5", 23));
  EXPECT_EQ(Counter(shots[4]), PadLeft("\xB3 Rec :  1/1", 23));
  EXPECT_EQ(ReadFileBytes(path), NumberedTable(1).Bytes());
}

// Record 1 is changed by another program while the edit dialog is open, and
// again between a redraw and F8: neither command writes, each says why,
// and the view shows the other program's bytes.
TEST_F(SharedTableTest, AChangeMadeElsewhereSinceTheRecordWasShownIsNotWrittenOver) {
  const DbfBuilder table = NumberedTable(3);
  const std::string path = Write(table);
  std::string theirs = ReadFileBytes(path);
  Program.Script().OnKeyWait = [&] {
    // Wait 1: inside the string dialog (waits 1 to 5: M, I, N, E, Enter;
    // 6: the box). Wait 8: the view before F8.
    if (waits == 1) theirs.replace(table.RecordOffset(1) + 1, 5, "THEIR");
    if (waits == 8) theirs[table.RecordOffset(1)] = '*';
    if (waits == 1 || waits == 8) WriteFileBytes(path, theirs);
    ++waits;
  };
  Program.Script().Key(KeyEnter).Type("MINE").Key(KeyEnter).Key(KeyEsc);  // the edit, then the box
  Program.Script().Keys({KeyF6, KeyF8, KeyEsc, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  EXPECT_TRUE(SawBox(Program.Script(), "Record changed by another program")) << ScreenDump();
  const auto& shots = Program.Script().Snapshots;
  EXPECT_EQ(BoxText(shots[6]), "Record changed by another program") << "the edit refused";
  EXPECT_NE(PaneRow(shots[7], 1).find("THEIR"), std::string::npos) << "the view shows their bytes";
  EXPECT_EQ(BoxText(shots[9]), "Record changed by another program") << "F8 refused too";
  EXPECT_EQ(SnapshotText(shots[10], 45, 0, 7), "Deleted") << "their deletion shows";
  EXPECT_EQ(ReadFileBytes(path), theirs);
}

// A lock another program holds past the wait: the command writes nothing
// and says so; once let go, the same command goes through.
TEST_F(SharedTableTest, ALockHeldElsewhereIsWaitedForThenReported) {
  const DbfBuilder table = NumberedTable(3);
  const std::string path = Write(table);
  const std::string before = ReadFileBytes(path);
  uint16_t other = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), DosAccessReadWrite, other));
  ASSERT_EQ(DosLock(other, 1000000000, 1, 0), DosLockResult::Locked);  // the header
  ASSERT_EQ(DosLock(other, 1000000001, 1, 0), DosLockResult::Locked);  // record 1
  App.Table.LockWaitMilliseconds = 50;
  AtWait(4, [&] {
    DosUnlock(other, 1000000000, 1);
    DosUnlock(other, 1000000001, 1);
  });
  Program.Script().Keys({KeyF9, KeyEsc, KeyF8, KeyEsc, KeyF8, KeyF9, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  const auto& shots = Program.Script().Snapshots;
  EXPECT_EQ(BoxText(shots[1]), "Table is locked by another program");
  EXPECT_EQ(BoxText(shots[3]), "Table is locked by another program");
  EXPECT_EQ(SnapshotText(shots[4], 45, 0, 7), "       ") << "the refused F8 must not show as done";
  EXPECT_EQ(Counter(shots[6]), PadLeft("\xB3 Rec :  4/4", 23));
  std::string expected = before.substr(0, table.RecordOffset(4)) + std::string(16, ' ');
  expected[4] = 4;
  expected[table.RecordOffset(1)] = '*';
  EXPECT_EQ(ReadFileBytes(path), expected);
  DosClose(other);
}

// A failure while the editor's screen is up (the file cut to 6 bytes by
// another program): the message is the closing line below the final screen,
// on no row of the screen itself.
TEST_F(SharedTableTest, AFatalErrorIsTheLineBelowTheFinalScreen) {
  const std::string path = Write(NumberedTable(3));
  AtWait(0, [&] { std::filesystem::resize_file(path, 6); });
  Program.Script().Keys({KeyF6, KeyF10});
  EXPECT_EQ(Program.RunOn(path), 4);
  EXPECT_EQ(ClosingLine(), "Base Error : Read Error");
  for (int row = 0; row < 25; ++row) EXPECT_EQ(ScreenRow(row).find("Base Error"), std::string::npos) << row;
  EXPECT_NE(ScreenRow(24).find("F1-Help"), std::string::npos) << "the final screen stays whole";
}

}  // namespace
