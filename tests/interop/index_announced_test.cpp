// A table whose header byte 28 announces a structural index that is not
// beside it: the editor opens with a box naming the file looked for, a key
// dismisses it, and the screen under it is the one a table without the
// announcement shows. Nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/bios_keys.h"
#include "tests/interop/interop_tables.h"
#include "tests/interop/screen_search.h"
#include "tests/support/scripted_program.h"
#include "tools/dbf_builder.h"

namespace {

// The copy of dbase_31.dbf (byte 28 set, no .cdx in the fixtures) under
// another name, and its bytes.
struct Announcing {
  PreparedTable Table;
  std::string Bytes;
};

Announcing CopyNamed(const char* scratch, const std::string& fileName) {
  Announcing copy{PrepareTable({scratch, nullptr, "peers/infused-dbf/dbase_31.dbf"}), {}};
  if (copy.Table.Path.empty()) return copy;
  const std::filesystem::path renamed = std::filesystem::path(copy.Table.Path).parent_path() / fileName;
  std::filesystem::rename(copy.Table.Path, renamed);
  copy.Table.Path = renamed.string();
  copy.Bytes = ReadFileBytes(copy.Table.Path);
  return copy;
}

std::string Screen(const Snapshot& snapshot) { return SnapshotScreen(snapshot); }

}  // namespace

TEST(AnnouncedIndex, MissingIsToldOnceOverTheFirstScreenAndAKeyDismissesIt) {
  const Announcing copy = CopyNamed("box_missing", "CUSTOMER.DBF");
  SKIP_WITHOUT_TABLE(copy.Table);
  ASSERT_EQ(static_cast<uint8_t>(copy.Bytes.at(28)) & 0x01, 1);
  ScriptedProgram program;
  program.Script().Key(KeyEsc).Key(KeyDown).Key(KeyF10);
  ASSERT_EQ(program.RunOn(copy.Table.Path), 0) << ScreenDump();
  const std::vector<Snapshot>& screens = program.Script().Snapshots;
  ASSERT_EQ(screens.size(), 3u);
  // "Index CUSTOMER.CDX announced, not found" is one character past the
  // box's line: told on two.
  EXPECT_NE(Screen(screens[0]).find("Announced index not found:"), std::string::npos) << Screen(screens[0]);
  EXPECT_NE(Screen(screens[0]).find("CUSTOMER.CDX"), std::string::npos) << Screen(screens[0]);
  // Dismissed, and not told again at the next key.
  for (size_t s = 1; s < screens.size(); ++s)
    EXPECT_EQ(Screen(screens[s]).find("nnounced"), std::string::npos) << Screen(screens[s]);
  EXPECT_TRUE(ReadFileBytes(copy.Table.Path) == copy.Bytes);

  // Under the box: the screen of the same table with byte 28 clear.
  std::string cleared = copy.Bytes;
  cleared[28] = static_cast<char>(cleared[28] & ~0x01);
  WriteFileBytes(copy.Table.Path, cleared);
  ScriptedProgram plain;
  plain.Script().Key(KeyF10);
  ASSERT_EQ(plain.RunOn(copy.Table.Path), 0) << ScreenDump();
  ASSERT_EQ(plain.Script().Snapshots.size(), 1u);
  EXPECT_TRUE(plain.Script().Snapshots[0] == screens[1]) << Screen(plain.Script().Snapshots[0]) << Screen(screens[1]);
  EXPECT_TRUE(ReadFileBytes(copy.Table.Path) == cleared);
}

// The name looked for keeps the table's name and the case of its extension;
// a name too long for the box's line is told on two, cut from the left.
TEST(AnnouncedIndex, TheBoxNamesTheFileAndFitsItsWidth) {
  struct NameCase {
    const char* FileName;
    const char* Shown;
  };
  const NameCase cases[] = {
      {"client.dbf", "Index client.cdx announced, not found"},
      {"a_table_with_a_really_rather_long_name.dbf", "Announced index not found:"},
      {"a_table_with_a_really_rather_long_name.dbf", "..._with_a_really_rather_long_name.cdx"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.FileName);
    const Announcing copy = CopyNamed("box_names", c.FileName);
    SKIP_WITHOUT_TABLE(copy.Table);
    ScriptedProgram program;
    program.Script().Key(KeyEsc).Key(KeyF10);
    ASSERT_EQ(program.RunOn(copy.Table.Path), 0) << ScreenDump();
    const std::string first = Screen(program.Script().Snapshots.at(0));
    EXPECT_NE(first.find(c.Shown), std::string::npos) << first;
    EXPECT_TRUE(ReadFileBytes(copy.Table.Path) == copy.Bytes);
  }
}
