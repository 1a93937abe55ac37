// Moving through records and fields, switching views, marking records
// deleted and appending blank ones: the current record and field after a
// key script, and the file's bytes where a command writes.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "tests/app/editor_test_support.h"

namespace {

// One key script and where it must end. Case also names the scratch directory and the generated
// test, so it has to be unique and hold only letters, digits and underscores.
struct Moves {
  const char* Case;
  int Records;
  std::vector<uint16_t> Keys;
  int32_t Record;
  uint16_t Field;
};

class NavigationTest : public testing::TestWithParam<Moves> {};

// NumberedTable has two fields, so Right stops at field 2.
TEST_P(NavigationTest, EndsOnTheExpectedRecordAndField) {
  const Moves& param = GetParam();
  const std::string path =
      NumberedTable(param.Records).WriteTo(ScratchDir(std::string("nav_") + param.Case) + "/T.DBF");
  const std::string before = ReadFileBytes(path);
  ScriptedProgram program;
  for (uint16_t key : param.Keys) program.Script().Key(key);
  // F10 ends the program, so it closes each script. The last snapshot is therefore the screen at
  // the wait that F10 answers, with the effect of the keys before it already drawn.
  program.Script().Key(KeyF10);
  ASSERT_EQ(program.RunOn(path), 0);
  // App still holds the final position after RunOn returns.
  EXPECT_EQ(App.RecordNo, param.Record);
  EXPECT_EQ(App.FieldNo, param.Field);
  EXPECT_EQ(ReadFileBytes(path), before) << "moving never writes";
  const Snapshot& last = program.Script().Snapshots.back();
  // The counter reads like "Rec :  4/4": skipping the colon and the two blanks after it lands on
  // the first digit, which leaves "4/4" to compare.
  EXPECT_EQ(Trimmed(Counter(last)).substr(Trimmed(Counter(last)).find(':') + 3),
            std::to_string(param.Record) + "/" + std::to_string(param.Records));
}

std::vector<uint16_t> Repeat(uint16_t key, int count) { return std::vector<uint16_t>(count, key); }
// Takes its list by value, so the result of Repeat can be extended and returned.
std::vector<uint16_t> Then(std::vector<uint16_t> keys, std::initializer_list<uint16_t> more) {
  keys.insert(keys.end(), more);
  return keys;
}

// A page in the list is 20 records: three PgDn from record 1 give 1 + 3 * 20 = 61, and PgUp from
// 22 gives 2. Near an end the move is cut short, as from 95 to 100. After F4, Up and Down change
// the field and a page key steps one record, so PgDn, PgDn, PgUp ends on record 2. On an empty
// table PgDn and Ctrl-End leave record number 0, not 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, NavigationTest,
    testing::Values(Moves{"pgdn_from_95", 100, Then(Repeat(KeyDown, 94), {KeyPgDn}), 100, 1},
                    Moves{"pgup_from_21", 100, Then(Repeat(KeyDown, 20), {KeyPgUp}), 1, 1},
                    Moves{"pgup_from_22", 100, Then(Repeat(KeyDown, 21), {KeyPgUp}), 2, 1},
                    Moves{"down_on_last", 100, {KeyCtrlEnd, KeyDown}, 100, 1},
                    Moves{"up_on_first", 100, {KeyUp, KeyPgUp}, 1, 1},
                    Moves{"pgdn_pages", 100, {KeyPgDn, KeyPgDn, KeyPgDn}, 61, 1},
                    Moves{"right_stops", 5, {KeyRight, KeyRight, KeyRight}, 1, 2},
                    Moves{"left_stops", 5, {KeyRight, KeyLeft, KeyLeft}, 1, 1}, Moves{"end_home", 5, {KeyEnd}, 1, 2},
                    Moves{"home", 5, {KeyEnd, KeyHome}, 1, 1},
                    Moves{"ctrl_home_both", 5, {KeyDown, KeyDown, KeyEnd, KeyCtrlHome}, 1, 1},
                    Moves{"ctrl_end_record_only", 5, {KeyEnd, KeyCtrlEnd}, 5, 2},
                    Moves{"record_mode_up_first_field", 5, {KeyF4, KeyUp}, 1, 1},
                    Moves{"record_mode_down_last_field", 5, {KeyF4, KeyDown, KeyDown, KeyDown}, 1, 2},
                    Moves{"record_mode_pages_step_one", 5, {KeyF4, KeyDown, KeyPgDn, KeyPgDn, KeyPgUp}, 2, 2},
                    Moves{"record_mode_pgdn_on_last", 5, {KeyCtrlEnd, KeyF4, KeyPgDn}, 5, 1},
                    Moves{"f4_keeps_both", 30, {KeyDown, KeyDown, KeyRight, KeyF4, KeyF4}, 3, 2},
                    Moves{"unbound_keys_redraw", 5, {KeyF6, KeyTab, KeyAltX, 0x1E61}, 1, 1},
                    Moves{"empty_up_down_pgup", 0, {KeyUp, KeyDown, KeyPgUp}, 1, 1},
                    Moves{"empty_pgdn", 0, {KeyPgDn}, 0, 1}, Moves{"empty_ctrl_end", 0, {KeyCtrlEnd}, 0, 1}),
    [](const auto& named) { return std::string(named.param.Case); });

TEST(Navigation, F4ShowsTheSameRecordAndFieldInTheOtherView) {
  const std::string path = NumberedTable(30).WriteTo(ScratchDir("nav_f4") + "/T.DBF");
  ScriptedProgram program;
  program.Script().Keys({KeyDown, KeyDown, KeyRight, KeyF4, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  const Snapshot& list = program.Script().Snapshots.back();
  EXPECT_EQ(PaneRow(list, 0).substr(0, 25), " NAME        : R3        ");
  // Column 15 is the first character of a value, after the name, the colon and a blank. Pane row 1
  // is the second field, made current by Right before F4.
  EXPECT_EQ(PaneAttribute(list, 15, 1), 58) << "QTY is current";
  EXPECT_EQ(PaneAttribute(list, 15, 0), 31);
}

struct FlagCase {
  char Before;
  int Presses;
  char After;
};

class DeleteToggleTest : public testing::TestWithParam<FlagCase> {};

TEST_P(DeleteToggleTest, F8FlipsTheFlagAndWritesOnlyThatByte) {
  const FlagCase& param = GetParam();
  DbfBuilder table = NumberedTable(3);
  // Records counts from 0 while RecordOffset counts from 1: Records[1] and RecordOffset(2) are the
  // same record, the one that a single Down reaches.
  table.Records[1].Flag = param.Before;
  const std::string path = table.WriteTo(ScratchDir("nav_f8") + "/T.DBF");
  std::string expected = ReadFileBytes(path);
  // The flag is the first byte of a record. Comparing the whole file also shows that the header
  // stays as it was.
  expected[table.RecordOffset(2)] = param.After;
  ScriptedProgram program;
  program.Script().Key(KeyDown);
  for (int i = 0; i < param.Presses; ++i) program.Script().Key(KeyF8);
  program.Script().Key(KeyF10);
  ASSERT_EQ(program.RunOn(path), 0);
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(SnapshotText(program.Script().Snapshots.back(), 45, 0, 7), param.After == '*' ? "Deleted" : "       ");
}

// Only a blank counts as not deleted. Any other byte turns into a blank at the first press, so 'x'
// pressed twice ends as '*' and is not restored.
INSTANTIATE_TEST_SUITE_P(Flags, DeleteToggleTest,
                         testing::Values(FlagCase{' ', 1, '*'}, FlagCase{' ', 2, ' '}, FlagCase{'*', 1, ' '},
                                         FlagCase{'\0', 1, ' '}, FlagCase{'x', 1, ' '}, FlagCase{'x', 2, '*'}));

TEST(Navigation, F8OnAnEmptyTableWarns) {
  DbfBuilder table = NumberedTable(0);
  const std::string path = table.WriteTo(ScratchDir("nav_f8_empty") + "/T.DBF");
  const std::string before = ReadFileBytes(path);
  ScriptedProgram program;
  program.Script().Keys({KeyF8, KeyEnter, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  // Snapshot 0 is the wait that takes F8, snapshot 1 the box waiting for Enter.
  const Snapshot& box = program.Script().Snapshots[1];
  // The frame is 40 wide: two corners, the 9 characters of the title, and 29 line characters split
  // 14 and 15, the odd one on the right.
  EXPECT_EQ(SnapshotText(box, 20, 7, 40),
            "\xC9" + std::string(14, '\xCD') + " WARNING " + std::string(15, '\xCD') + "\xBB");
  // The 12 leading blanks are part of the check: 13 characters centred in 38 columns leave 12
  // before them and 13 after.
  EXPECT_EQ(Trimmed(SnapshotText(box, 21, 9, 38)), std::string(12, ' ') + "Base is Empty");
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(Navigation, F9AppendsABlankRecordAndMakesItCurrent) {
  DbfBuilder table = NumberedTable(3);
  const std::string path = table.WriteTo(ScratchDir("nav_f9") + "/T.DBF");
  std::string expected = ReadFileBytes(path);
  expected.resize(table.RecordOffset(4));  // the end marker is overwritten
  // The new record is blank throughout, its flag included, and no end marker follows it.
  expected += std::string(table.RecordSize(), ' ');
  // Byte 4 is the low byte of the header's record count, which is enough for counts this small.
  expected[4] = 4;
  ScriptedProgram program;
  program.Script().Keys({KeyRight, KeyF9, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(App.RecordNo, 4);
  EXPECT_EQ(App.FieldNo, 2) << "the field stays";
  const Snapshot& last = program.Script().Snapshots.back();
  EXPECT_EQ(Counter(last), PadLeft("\xB3 Rec :  4/4", 23));
}

TEST(Navigation, F9OnAnEmptyTableAfterPgDnComesBackToRecord1) {
  DbfBuilder table = NumberedTable(0);
  // Without an end marker the file ends where record 1 will start, so the expected bytes are a
  // plain concatenation.
  table.EndMarker = false;
  const std::string path = table.WriteTo(ScratchDir("nav_f9_empty") + "/T.DBF");
  std::string expected = ReadFileBytes(path) + std::string(table.RecordSize(), ' ');
  expected[4] = 1;
  ScriptedProgram program;
  // PgDn first moves the empty table to record number 0, so F9 has to set the number to the new
  // record and not merely keep it.
  program.Script().Keys({KeyPgDn, KeyF9, KeyF4, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  EXPECT_EQ(App.RecordNo, 1);
  EXPECT_EQ(ReadFileBytes(path), expected);
  const Snapshot& list = program.Script().Snapshots.back();
  EXPECT_EQ(Counter(list), PadLeft("\xB3 Rec :  1/1", 23));
  EXPECT_EQ(PaneRow(list, 0).substr(0, 25), " NAME        :           ");
}

}  // namespace
