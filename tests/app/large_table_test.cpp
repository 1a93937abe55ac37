// A table of ten million records (a sparse file: every record reads as zero
// bytes but the ones the test writes) browses, pages and appends by the same
// rules as a small one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "tests/app/editor_test_support.h"

namespace {

constexpr int32_t Records = 10'000'000;

// Header and descriptors of a one-field C(10) table counting Records, the
// file grown (sparsely) to hold them all, and the last record given a name.
std::string SparseTable(DbfBuilder& table) {
  table.Fields = {{"NAME", 'C', 10, 0}};
  const std::string path = ScratchDir("sparse") + "/BIG.DBF";
  EXPECT_EQ(table.WriteSparse(path, Records), table.RecordOffset(Records + 1));
  WriteBytesAt(path, table.RecordOffset(Records), " LAST      ");
  return path;
}

TEST(LargeTable, CtrlEndPagesAndAppendsOverTheWhole32BitRange) {
  DbfBuilder table;
  const std::string path = SparseTable(table);
  ScriptedProgram program;
  program.Script().Keys({KeyCtrlEnd, KeyPgUp, KeyPgDn, KeyUp, KeyPgDn, KeyF9, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  const auto& waits = program.Script().Snapshots;
  ASSERT_EQ(waits.size(), 7u);

  // Ctrl-End: the last record, on the eleventh record row, after ten others.
  EXPECT_EQ(SnapshotText(waits[1], 52, 0, 27), PadLeft("\xB3 Rec :  10000000/10000000", 27));
  EXPECT_EQ(PaneRow(waits[1], 11).substr(0, 6), " LAST ");
  EXPECT_EQ(PaneAttribute(waits[1], 1, 11), 58);
  EXPECT_EQ(Trimmed(PaneRow(waits[1], 12)), "") << "nothing follows the last record";
  // PgUp steps 20 back, PgDn 20 on but not past the end.
  EXPECT_EQ(SnapshotText(waits[2], 52, 0, 27), PadLeft("\xB3 Rec :  9999980/10000000", 27));
  EXPECT_EQ(SnapshotText(waits[3], 52, 0, 27), PadLeft("\xB3 Rec :  10000000/10000000", 27));
  EXPECT_EQ(SnapshotText(waits[4], 52, 0, 27), PadLeft("\xB3 Rec :  9999999/10000000", 27));
  // F9: record 10,000,001, counted in the file and shown blank.
  EXPECT_EQ(SnapshotText(waits[6], 52, 0, 27), PadLeft("\xB3 Rec :  10000001/10000001", 27));
  EXPECT_EQ(App.RecordNo, Records + 1);
  char header[8] = {};
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_EQ(std::fread(header, 1, 8, file), 8u);
  std::fclose(file);
  EXPECT_EQ(static_cast<uint8_t>(header[4]) | static_cast<uint8_t>(header[5]) << 8 |
                static_cast<uint8_t>(header[6]) << 16 | static_cast<uint8_t>(header[7]) << 24,
            Records + 1);
  EXPECT_EQ(std::filesystem::file_size(path), table.RecordOffset(Records + 2));
}

TEST(LargeTable, ShortCountersComeBackAfterWideOnes) {
  DbfBuilder table;
  const std::string path = SparseTable(table);
  ScriptedProgram program;
  program.Script().Keys({KeyCtrlEnd, KeyCtrlHome, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  const auto& home = program.Script().Snapshots.back();
  // The title text is back in columns 52 to 55.
  EXPECT_EQ(SnapshotText(home, 52, 0, 27),
            PadRight(" File : " + EndOfText(path, 36), 80).substr(52, 4) + PadLeft("\xB3 Rec :  1/10000000", 23));
}

}  // namespace
