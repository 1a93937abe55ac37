// --export csv|json FILE: the table's records as CSV or JSON Lines, on
// standard output or into -o OUT, reading the table only (opened
// read-only, nothing locked, nothing written beside it).
#pragma once

#include <iosfwd>
#include <string>

#include "app/command_line.h"

// Exports the table and returns the exit code: 0 when every record was
// written (warnings about values go to err, one line each), 4 when the
// table cannot be opened or read ("Base Error : ..." on err, as the editor
// says it) or the output cannot be written (a message on err; a named
// output file is then left as it was). A reader that closes the pipe early
// ends the export quietly.
int RunExportCommand(const std::string& file, const ProgramOptions& options, std::ostream& err);
