// The tables the interop tests run on: made by a Debian tool at run time or
// taken from the fixtures of other programs, copied into a scratch folder
// with their memo file.
#pragma once

#include <ostream>
#include <string>

#include "platform/scripted/scripted_backend.h"
#include "tests/support/test_paths.h"

struct TableSource {
  const char* Name;           // test name; also the scratch folder's
  const char* Tool;           // a MakeToolTable kind, or nullptr
  const char* Fixture;        // a path inside the fixtures folder, or nullptr
  const char* Encoding = "";  // for dbfread when the header's language byte does not say
};

// Test names and messages show a table by its name.
inline void PrintTo(const TableSource& source, std::ostream* out) { *out << source.Name; }

struct PreparedTable {
  std::string Path;             // the table's copy; empty when it is not to be had
  std::string MemoPath;         // its memo file's copy, when it has one
  std::string SkipReason;       // why there is no table
  bool FixtureMissing = false;  // the reason is a fixture that is not there
  // Header byte 28 announces a structural index (.cdx/.mdx of the table's
  // name) and none is beside the copy: the editor opens with a box naming it.
  bool AnnouncesMissingIndex = false;
};

// Ends the current test when the table is not to be had: skipped for a
// missing tool, SKIP_FOR_MISSING_FIXTURE for a missing fixture.
#define SKIP_WITHOUT_TABLE(table)                                               \
  do {                                                                          \
    if ((table).Path.empty()) {                                                 \
      if ((table).FixtureMissing) SKIP_FOR_MISSING_FIXTURE((table).SkipReason); \
      GTEST_SKIP() << (table).SkipReason;                                       \
    }                                                                           \
  } while (0)

// The table made or copied into a fresh scratch folder named after it.
PreparedTable PrepareTable(const TableSource& source);

// On a table that announces a missing index, the key that dismisses the box
// over the first screen (Esc); nothing on any other table. Script it first.
void DismissMissingIndexBox(ScriptedBackend& script, const PreparedTable& table);
// After the run, on such a table: expects the box on the first screen and
// drops that snapshot, so the test reads the screens as on any other table.
void ExpectAndDropMissingIndexBox(ScriptedBackend& script, const PreparedTable& table);
