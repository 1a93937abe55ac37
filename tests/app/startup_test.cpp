// Start-up and shutdown: the banner, the argument check, the errors of the
// opening, the normal end with "Ok", and the screen left behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "tests/app/editor_test_support.h"

namespace {

// Runs the whole program on a scripted keyboard and checks the exit code and the text screen it
// leaves. Each test writes a table into its own scratch folder if it needs one, queues keys, runs,
// then reads the global screen, where the banner takes rows 1 to 4 and the closing line row 5.
// Keys have to be queued before the run. Snapshots come from the key waits, so an empty list
// proves that the editor was never reached.
const std::string BannerTop = "\xDA\xC4\xC4\xFE\xFE\xFE" + std::string(72, '\xC4') + "\xB7";
// Both borders are 79 characters wide (6 + 72 + 1 above, 1 + 77 + 1 here), so column 79 stays
// outside the frame.
const std::string BannerBottom = "\xD4" + std::string(77, '\xCD') + "\xBC";

// Reads the shared screen, so it needs a finished run before it. Of rows 2 and 3 only the frame
// and the dividers at columns 31 and 53 are compared, not the text between them.
void ExpectBanner() {
  EXPECT_EQ(ScreenText(0, 1, 79), BannerTop);
  EXPECT_EQ(ScreenChar(0, 2), '\xB3');
  EXPECT_EQ(ScreenChar(31, 2), '\xB3');
  EXPECT_EQ(ScreenChar(53, 2), '\xB3');
  EXPECT_EQ(ScreenChar(78, 2), '\xBA');
  EXPECT_EQ(ScreenChar(0, 3), '\xB3');
  EXPECT_EQ(ScreenChar(31, 3), '\xB3');
  EXPECT_EQ(ScreenChar(53, 3), '\xB3');
  EXPECT_EQ(ScreenChar(78, 3), '\xBA');
  EXPECT_EQ(ScreenText(0, 4, 79), BannerBottom);
}

// Case names both the scratch folder and the generated test, so it has to be unique and made of
// characters a test name allows.
struct FailedStart {
  const char* Case;
  std::string (*MakeFile)(const std::string& dir);  // returns the argument
  const char* Message;
};

std::string MissingFile(const std::string& dir) { return dir + "/NOSUCH.DBF"; }
std::string BadMonth(const std::string& dir) {
  DbfBuilder table = NumberedTable(2);
  table.Month = 13;
  return table.WriteTo(dir + "/BADMONTH.DBF");
}
// The length 5 is passed explicitly because the last byte is a NUL, which would end a plain C
// string after 4 bytes. The file stops one byte into the record count, which starts at offset 4.
std::string ShortHeader(const std::string& dir) {
  WriteFileBytes(dir + "/SHORT.DBF", std::string("\x03\x5d\x05\x07\x00", 5));
  return dir + "/SHORT.DBF";
}
std::string NoFields(const std::string& dir) {
  DbfBuilder table;
  return table.WriteTo(dir + "/NOFIELDS.DBF");
}

class FailedStartTest : public testing::TestWithParam<FailedStart> {};

TEST_P(FailedStartTest, EndsAfterTheBannerWithTheErrorAndCode4) {
  const FailedStart& param = GetParam();
  const std::string dir = ScratchDir(std::string("startup_") + param.Case);
  const std::string path = param.MakeFile(dir);
  // Taken before the run, so that the comparison below catches a write made on the way to the
  // error.
  const std::string before = ReadFileBytes(path);
  ScriptedProgram program;
  EXPECT_EQ(program.RunOn(path), 4);
  ExpectBanner();
  EXPECT_EQ(Trimmed(ScreenRow(5)), std::string("  Base Error : ") + param.Message);
  EXPECT_TRUE(program.Script().Snapshots.empty()) << "the editor must not start";
  EXPECT_EQ(ReadFileBytes(path), before) << "the file stays untouched";
  EXPECT_TRUE(program.Script().Finished);
  EXPECT_EQ(program.Script().FinishedCode, 4);
}

INSTANTIATE_TEST_SUITE_P(Errors, FailedStartTest,
                         testing::Values(FailedStart{"missing", MissingFile, "Open Error"},
                                         FailedStart{"notdbf", BadMonth, "File is not DBF"},
                                         FailedStart{"short", ShortHeader, "Read Error"},
                                         FailedStart{"nofields", NoFields, "not Memory"}),
                         [](const auto& named) { return std::string(named.param.Case); });

TEST(Startup, WithoutArgumentWritesTheUsageAfterTheTwoBlanks) {
  ScriptedProgram program;
  EXPECT_EQ(program.Run({}), 4);
  ExpectBanner();
  EXPECT_EQ(Trimmed(ScreenRow(5)), "  Usage :> DORVEX.exe  FileName.DBF");
  EXPECT_EQ(Trimmed(ScreenRow(0)), "");
}

TEST(Startup, CreditTextIsReadableOnTheBanner) {
  // The 15 columns from 16 to 30 end right before the divider at column 31, so the two trailing
  // blanks are part of the check.
  ScriptedProgram program;
  program.Run({});
  EXPECT_EQ(ScreenText(16, 3, 15), "file in place  ");
}

TEST(Startup, NormalEndLeavesTitleBannerAndOk) {
  const std::string path = NumberedTable(3).WriteTo(ScratchDir("startup_ok") + "/T.DBF");
  // Each key gets a fresh program on the same table, so the second pass cannot lean on the screen
  // of the first.
  for (uint16_t leaveKey : {KeyF10, KeyEsc}) {
    ScriptedProgram program;
    program.Script().Key(leaveKey);
    EXPECT_EQ(program.RunOn(path), 0);
    // A long path shows its end before the deleted mark.
    EXPECT_EQ(ScreenRow(0).substr(0, 45), PadRight(" File : " + EndOfText(path, 36), 45));
    ExpectBanner();
    EXPECT_EQ(Trimmed(ScreenRow(5)), "  Ok");
    EXPECT_EQ(BiosCursorRow(), 6) << "the line end after Ok";
    for (int row = 6; row < 25; ++row) EXPECT_EQ(Trimmed(ScreenRow(row)), "") << "row " << row;
    EXPECT_EQ(program.Script().FinishedCode, 0);
  }
}

// The second name is never created: opening it would end with code 4, as the "missing" case does,
// instead of 0.
TEST(Startup, OnlyTheFirstArgumentIsOpened) {
  const std::string dir = ScratchDir("startup_args");
  const std::string path = NumberedTable(3).WriteTo(dir + "/T.DBF");
  ScriptedProgram program;
  program.Script().Key(KeyF10);
  EXPECT_EQ(program.Run({path, dir + "/NOSUCH.DBF", "x"}), 0);
}

TEST(Startup, FortyColumnDisplayIsSwitchedTo80Columns) {
  ScriptedProgram program(1);
  // Asserted first, since the check for 80 columns would prove nothing if the display had not
  // started at 40.
  ASSERT_EQ(Bios.ScreenColumns, 40);
  program.Run({});
  EXPECT_EQ(Bios.ScreenColumns, 80);
  EXPECT_EQ(Bios.VideoModeByte, 3);
  EXPECT_EQ(ScreenText(0, 1, 79), BannerTop) << "the banner does not wrap";
  EXPECT_EQ(Trimmed(ScreenRow(5)), "  Usage :> DORVEX.exe  FileName.DBF");
}

TEST(Startup, WithoutTerminalTheEditorStopsWithCode4AndLeavesTheFile) {
  const std::string path = NumberedTable(3).WriteTo(ScratchDir("startup_noterm") + "/T.DBF");
  const std::string before = ReadFileBytes(path);
  ScriptedProgram program;
  program.Script().Interactive = false;
  EXPECT_EQ(program.RunOn(path), 4);
  EXPECT_EQ(Trimmed(ScreenRow(5)), "  Terminal Error : the editor needs a terminal");
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(Startup, EditorRestoresRows1To24AndKeepsTheTitleLine) {
  const std::string path = NumberedTable(3).WriteTo(ScratchDir("startup_restore") + "/T.DBF");
  ScriptedProgram program;
  program.Script().Keys({KeyF4, KeyDown, KeyF10});
  EXPECT_EQ(program.RunOn(path), 0);
  // The first snapshot is the screen at the first key wait, before F4 is taken, and shows that the
  // key bar was there to be removed.
  const Snapshot& inEditor = program.Script().Snapshots.front();
  EXPECT_EQ(SnapshotText(inEditor, 0, 24, 80),
            "F1-Help  F2-Fields  F3-Info  F4-Brows/Rec  F5-GoTo  F7-Search  F8-Del  F9-Append");
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(ScreenCell(column, 24), BlankCell) << "key bar gone, column " << column;
    EXPECT_EQ(ScreenAttribute(column, 0), 112) << "title line stays, column " << column;
  }
  ExpectBanner();
}

}  // namespace
