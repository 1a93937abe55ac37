// The redraw reads the records it shows at once: after every navigation key
// the record buffer, the current record and the rows shown are those that
// reading each record by itself gives, and a table cut inside a record ends
// the program at the same key with the same error and the same buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "table/base.h"
#include "tests/app/editor_test_support.h"

namespace {

// Records "R0001".. in a C(8) field and a C(20) field, so that every
// record's bytes differ.
DbfBuilder NamedTable(int records) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 8, 0}, {"CITY", 'C', 20, 0}};
  for (int n = 1; n <= records; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "R%04d", n);
    table.Records.push_back({n % 5 == 0 ? '*' : ' ', {name, "city of " + std::to_string(n)}});
  }
  return table;
}

std::string RecordBytes(const DbfBuilder& table, const std::string& file, int32_t n) {
  return file.substr(table.RecordOffset(n), table.RecordSize());
}

// The first record a browse grid shows, with the current record n.
int32_t FirstRow(int32_t count, int32_t n) { return (count < 18 || n < 11) ? 1 : n - 10; }

TEST(ViewReadsTest, EveryNavigationKeyLeavesWhatRecordByRecordReadsLeave) {
  constexpr int Records = 60;
  const DbfBuilder table = NamedTable(Records);
  const std::string path = table.WriteTo(ScratchDir("view_reads") + "/T.DBF");
  const std::string file = ReadFileBytes(path);
  // The keys, each with whether the main loop waits for it (the others
  // are taken by a window or a prompt over the grid).
  const std::vector<std::pair<uint16_t, bool>> keys = {
      {KeyDown, true},    {KeyDown, true},   {KeyPgDn, true},     {KeyPgDn, true},    {KeyUp, true},   {KeyPgUp, true},
      {KeyCtrlEnd, true}, {KeyPgUp, true},   {KeyCtrlHome, true}, {KeyF4, true},      {KeyPgDn, true}, {KeyDown, true},
      {KeyCtrlEnd, true}, {KeyPgUp, true},   {KeyF4, true},       {KeyRight, true},   {KeyF2, true},   {KeyEsc, false},
      {KeyF3, true},      {KeyEsc, false},   {KeyLeft, true},     {KeyCtrlEnd, true}, {KeyUp, true},   {KeyF5, true},
      {'7', false},       {KeyEnter, false}, {KeyF10, true}};
  ScriptedProgram program;
  for (const auto& [key, inMainLoop] : keys) program.Script().Key(key);
  std::vector<std::string> problems;
  size_t wait = 0;
  program.Script().OnKeyWait = [&] {
    const bool inMainLoop = wait < keys.size() && keys[wait].second;
    const std::string at = "before key " + std::to_string(++wait) + ": ";
    const int32_t n = App.RecordNo;
    const std::string buffer(App.Table.RecordBuffer.begin(), App.Table.RecordBuffer.end());
    if (App.Table.CurrentRecord != n) problems.push_back(at + "current record");
    if (buffer != RecordBytes(table, file, n)) problems.push_back(at + "buffer");
    if (!inMainLoop || !App.BrowseMode) return;
    // Every grid row shows its own record (pane row 1 on), in the column of
    // the current field.
    const Snapshot& screen = program.Script().Snapshots.back();
    const int32_t first = FirstRow(Records, n);
    for (int32_t r = first; r <= std::min(Records, first + 19); ++r) {
      char name[16];
      std::snprintf(name, sizeof name, "R%04d", r);
      const std::string shown = App.FieldNo == 1 ? name : "city of " + std::to_string(r) + " ";
      if (PaneRow(screen, 1 + r - first).find(shown) == std::string::npos) problems.push_back(at + "row of " + name);
    }
  };
  ASSERT_EQ(program.RunOn(path), 0);
  EXPECT_EQ(App.RecordNo, 7);
  EXPECT_EQ(wait, keys.size());
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

// A table cut 3 bytes into record 25 of 30 by another program while the
// editor shows record 1 (the header's count stays). The grid first needs
// record 25 when record 16 is current (rows 6 to 25): it reads as a blank
// row, the read notes the records the file holds, and from the next redraw
// on the editor counts 24 records; Down stops at record 24.
TEST(ViewReadsTest, TableCutInsideARecordIsFollowedFromTheNextRedraw) {
  constexpr int Records = 30;
  const DbfBuilder table = NamedTable(Records);
  const std::string path = table.WriteTo(ScratchDir("view_reads_cut") + "/T.DBF");
  const std::string whole = ReadFileBytes(path);
  ScriptedProgram program;
  for (int i = 0; i < 20; ++i) program.Script().Key(KeyDown);
  program.Script().Key(KeyF10);
  bool cut = false;
  program.Script().OnKeyWait = [&] {
    if (!cut) WriteFileBytes(path, whole.substr(0, table.RecordOffset(25) + 3));
    cut = true;
  };
  EXPECT_EQ(program.RunOn(path), 0) << ScreenDump();
  const auto& shots = program.Script().Snapshots;
  ASSERT_EQ(shots.size(), 21u);
  EXPECT_EQ(Counter(shots[15]), PadLeft("\xB3 Rec :  16/30", 23)) << "the redraw that reads the cut record";
  EXPECT_EQ(Trimmed(PaneRow(shots[15], 20)), "") << "record 25 as a blank row";
  EXPECT_EQ(Counter(shots[16]), PadLeft("\xB3 Rec :  17/24", 23));
  EXPECT_EQ(Counter(shots[20]), PadLeft("\xB3 Rec :  21/24", 23));
  EXPECT_EQ(ReadFileBytes(path), whole.substr(0, table.RecordOffset(25) + 3));
}

}  // namespace
