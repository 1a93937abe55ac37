// --check FILE...: the table check's findings printed one a line as
// "FILE: warning: ..." or "FILE: error: ...", a summary line for each table
// and, for more than one, a total.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "text/table_encoding.h"

// Checks each table and returns the exit code: 0 when every table is clean
// (notes only), 1 when the worst is a warning, 2 when the editor would
// refuse a table (an error). option: --codepage's encoding, null when not
// given; the check then says which code page the editor takes with it.
int RunCheckCommand(const std::vector<std::string>& files, const TableEncoding* option,
                    const std::vector<std::string>& indexFiles, std::ostream& out);
