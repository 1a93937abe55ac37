// Preparing tables for the interop tests.
#include "tests/interop/interop_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/bios_keys.h"
#include "tests/interop/tool_tables.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Puts a table and its memo file into a scratch folder, so that a test works on a copy and not on
// the fixture. PrepareTable either has a tool make the table or copies a fixture, and returns the
// paths or a reason to skip. It also notes whether the header asks for an index that is not beside
// the copy. The two box functions act on that note: one scripts a key before the run, the other
// checks and removes the extra snapshot after it.
std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The memo file beside a table: the same name with .dbt or .fpt, in either case.
std::string MemoBeside(const fs::path& table) {
  std::error_code error;
  // A folder that cannot be opened sets error and yields no entries, so the answer is an empty
  // path and not an exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(table.parent_path(), error)) {
    const std::string extension = LowerCase(entry.path().extension().string());
    if (entry.path().stem() == table.stem() && (extension == ".dbt" || extension == ".fpt"))
      return entry.path().string();
  }
  return {};
}

std::string CopyInto(const fs::path& file, const fs::path& folder) {
  const fs::path copy = folder / file.filename();
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  // The copy can take over a read-only mode from the fixture; owner write is added so that it can
  // be edited.
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return copy.string();
}

// Byte 28 bit 0 set, and no .cdx or .mdx of the table's name (in any case)
// beside it.
bool AnnouncesMissingIndex(const fs::path& table) {
  std::ifstream file(table, std::ios::binary);
  // 29 bytes reach just as far as byte 28; a shorter file fails the read and counts as announcing
  // nothing.
  char header[29] = {};
  if (!file.read(header, sizeof header) || (header[28] & 0x01) == 0) return false;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(table.parent_path(), error)) {
    const std::string extension = LowerCase(entry.path().extension().string());
    if (LowerCase(entry.path().stem().string()) == LowerCase(table.stem().string()) &&
        (extension == ".cdx" || extension == ".mdx"))
      return false;
  }
  return true;
}

}  // namespace

void DismissMissingIndexBox(ScriptedBackend& script, const PreparedTable& table) {
  if (table.AnnouncesMissingIndex) script.Key(KeyEsc);
}

void ExpectAndDropMissingIndexBox(ScriptedBackend& script, const PreparedTable& table) {
  if (!table.AnnouncesMissingIndex) return;
  ASSERT_FALSE(script.Snapshots.empty());
  std::string screen;
  for (int row = 0; row < 25; ++row) screen += SnapshotText(script.Snapshots.front(), 0, row, 80) + "\n";
  // The first letter is left out of the search, so a capital or a small one matches.
  EXPECT_NE(screen.find("nnounced"), std::string::npos) << screen;
  script.Snapshots.erase(script.Snapshots.begin());
}

PreparedTable PrepareTable(const TableSource& source) {
  PreparedTable table;
  const std::string folder = ScratchDir(std::string("interop_") + source.Name);
  if (source.Tool != nullptr) {
    const MadeTable made = MakeToolTable(source.Tool, folder);
    table.Path = made.Path;
    table.SkipReason = made.SkipReason;
    if (!table.Path.empty()) {
      table.MemoPath = MemoBeside(table.Path);
      table.AnnouncesMissingIndex = AnnouncesMissingIndex(table.Path);
    }
    return table;
  }
  if (FixturesDir().empty()) {
    table.SkipReason = "../shared/fixtures is absent";
    table.FixtureMissing = true;
    return table;
  }
  const fs::path original = fs::path(FixturesDir()) / source.Fixture;
  if (!fs::exists(original)) {
    table.SkipReason = std::string(source.Fixture) + " is not in the fixtures";
    table.FixtureMissing = true;
    return table;
  }
  table.Path = CopyInto(original, folder);
  const std::string memo = MemoBeside(original);
  if (!memo.empty()) table.MemoPath = CopyInto(memo, folder);
  // Asked of the copy, not the original: an index beside the fixture is not copied, so it does not
  // count here.
  table.AnnouncesMissingIndex = AnnouncesMissingIndex(table.Path);
  return table;
}
