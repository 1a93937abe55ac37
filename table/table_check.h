// The table check behind --check: a read-only report on one table file of
// what other programs may misread and what the editor would refuse. It
// never writes a byte, and reads the records in large blocks.
#pragma once

#include <string>
#include <vector>

#include "text/table_encoding.h"

enum class CheckLevel {
  Note,     // a fact worth knowing (the version, the code page)
  Warning,  // other programs may misread it, or it is not as dBASE writes it
  Error,    // the editor refuses the file, stops on it or misreads its layout
};

struct CheckFinding {
  CheckLevel Level;
  // One line, without the file name. Names and texts from the file are in
  // their raw bytes: the caller makes them printable.
  std::string Text;
};

// The findings on the table at path, in the order of the file's parts:
// the header, the field list, the records, the memo file, the code page.
// option: the code page the command line names (null: none), which the
// editor would take before the file's own.
// indexFiles: the index files --index names; none: those found beside it
// (the structural index that header byte 28 announces and the index files
// of its folder that fit it).
std::vector<CheckFinding> CheckTable(const std::string& path, const TableEncoding* option = nullptr,
                                     const std::vector<std::string>& indexFiles = {});
