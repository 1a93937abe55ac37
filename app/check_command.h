// --check FILE...: the table check's findings printed one a line as
// "FILE: warning: ..." or "FILE: error: ...", a summary line for each table
// and, for more than one, a total.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Checks each table and returns the exit code: 0 when every table is clean
// (notes only), 1 when the worst is a warning, 2 when the editor would
// refuse a table (an error).
int RunCheckCommand(const std::vector<std::string>& files, std::ostream& out);
