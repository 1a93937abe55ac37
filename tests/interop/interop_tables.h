// The tables the interop tests run on: made by a Debian tool at run time or
// taken from the fixtures of other programs, copied into a scratch folder
// with their memo file.
#pragma once

#include <ostream>
#include <string>

struct TableSource {
  const char* Name;           // test name; also the scratch folder's
  const char* Tool;           // a MakeToolTable kind, or nullptr
  const char* Fixture;        // a path inside the fixtures folder, or nullptr
  const char* Encoding = "";  // for dbfread when the header's language byte does not say
};

// Test names and messages show a table by its name.
inline void PrintTo(const TableSource& source, std::ostream* out) { *out << source.Name; }

struct PreparedTable {
  std::string Path;        // the table's copy; empty when it is not to be had
  std::string MemoPath;    // its memo file's copy, when it has one
  std::string SkipReason;  // why there is no table
};

// The table made or copied into a fresh scratch folder named after it.
PreparedTable PrepareTable(const TableSource& source);
