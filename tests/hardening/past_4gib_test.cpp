// Tables past 4 GiB, in sparse files of the tests' scratch folder (removed
// after): every record up to the last is reached by the whole program -
// the last record, a jump, an edit, the search and its next match, a
// deletion mark, an append - each written at its own 64-bit place, and
// --check finds no error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_state.h"
#include "app/check_command.h"
#include "tests/hardening/hardening_support.h"

namespace {

std::string BytesAt(const std::string& path, uint64_t offset, size_t count) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(count, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

void TypeText(ScriptedBackend& script, const std::string& text) {
  for (const char ch : text) script.Key(KeyWordForCharacter(static_cast<uint8_t>(ch)));
}

// A record of the 10 GB table: the flag, then TEXT C(99) padded.
std::string Record(char flag, const std::string& text) {
  std::string record = flag + text;
  record.resize(100, ' ');
  return record;
}

// 100,000,000 records of 100 bytes behind a header of 65: 10,000,000,065
// bytes, of which only the marked records are written.
TEST(Past4GiB, EveryRecordOfA10GBTableIsReachedAndWrittenInPlace) {
  constexpr uint32_t Count = 100000000;
  constexpr int32_t Jumped = 50000000;  // at 4,999,999,965
  constexpr int32_t Found = 60000000;   // at 5,999,999,965
  DbfBuilder table;
  table.Fields = {{"TEXT", 'C', 99, 0}};
  table.Records = {{' ', {"first"}}};
  const std::string path = ScratchDir("past_4gib") + "/BIG.DBF";
  const uint64_t size = table.WriteSparse(path, Count, 100);
  if (size == 0) GTEST_SKIP() << "no sparse file of 10 GB here";
  ASSERT_EQ(size, 65 + uint64_t{Count} * 100);
  const auto place = [](int64_t n) { return 65 + uint64_t(n - 1) * 100; };
  WriteBytesAt(path, place(Jumped), Record(' ', "fifty million"));
  WriteBytesAt(path, place(Found), Record(' ', "a needle here"));
  WriteBytesAt(path, place(Count), Record(' ', "the last needle"));

  ScriptedProgram program;
  ScriptedBackend& script = program.Script();
  script.Key(KeyCtrlEnd).Key(KeyF5);
  TypeText(script, std::to_string(Jumped));
  script.Key(KeyEnter).Key(KeyEnter);  // the jump, then the field's editor
  TypeText(script, "Zq");
  script.Key(KeyEnter).Key(KeyF7);  // from record 50,000,000 on
  TypeText(script, "needle");
  // Each key after a search comes when the scan has ended: polled
  // keys that are not Esc would be dropped.
  constexpr uint64_t AfterTheScan = ~uint64_t{0};
  script.Key(KeyEnter)
      .AfterPolls(AfterTheScan)
      .Key(KeyShiftF7)
      .AfterPolls(AfterTheScan)
      .Key(KeyF8)
      .Key(KeyF9)
      .Key(KeyF10);
  try {
    ASSERT_EQ(program.RunOn(path), 0) << ScreenDump();
  } catch (...) {
    FAIL() << ScreenDump();
  }
  EXPECT_EQ(App.RecordNo, int32_t{Count} + 1);  // the appended record

  EXPECT_EQ(BytesAt(path, place(Jumped), 100), Record(' ', "Zqfifty million"));
  EXPECT_EQ(BytesAt(path, place(Found), 100), Record(' ', "a needle here"));
  EXPECT_EQ(BytesAt(path, place(Count), 100), Record('*', "the last needle"));  // F8 after Shift-F7
  EXPECT_EQ(BytesAt(path, place(Count + 1), 100), Record(' ', ""));
  EXPECT_EQ(std::filesystem::file_size(path), place(Count + 2));
  EXPECT_EQ(LongAt(BytesAt(path, 0, 32), 4), Count + 1);
  // Nothing wrapped onto the start of the file.
  EXPECT_EQ(BytesAt(path, place(1), 6), " first");

  std::ostringstream report;
  EXPECT_LT(RunCheckCommand({path}, nullptr, {}, report), 2) << report.str();
  EXPECT_EQ(report.str().find(": error:"), std::string::npos) << report.str();
  std::filesystem::remove(path);
}

// Records of 32,768 bytes up to 65 bytes short of 4 GiB: the appended
// record lies across the 4 GiB point, written at its place with the count.
TEST(Past4GiB, AnAppendAcrossTheOldLimitLandsInPlace) {
  constexpr uint32_t RecordSize = 32768;
  constexpr uint32_t Count = 131071;  // 65 + 131071 * 32768 = 2^32 - 32703
  DbfBuilder table;
  table.Fields = {{"TEXT", 'C', 10, 0}};
  table.Records = {{' ', {"first"}}};
  const std::string path = ScratchDir("append_past_4gib") + "/T.DBF";
  const uint64_t size = table.WriteSparse(path, Count, RecordSize);
  if (size == 0) GTEST_SKIP() << "no sparse file of 4 GiB here";
  ASSERT_EQ(size, uint64_t{table.HeaderSize()} + uint64_t{Count} * RecordSize);

  ScriptedProgram program;
  program.Script().Keys({KeyF4, KeyF9, KeyF10});
  EXPECT_EQ(program.RunOn(path), 0) << ScreenDump();
  EXPECT_EQ(std::filesystem::file_size(path), size + RecordSize);
  EXPECT_EQ(LongAt(BytesAt(path, 0, 32), 4), Count + 1);
  EXPECT_EQ(BytesAt(path, size, RecordSize), std::string(RecordSize, ' '));
  std::filesystem::remove(path);
}

}  // namespace
