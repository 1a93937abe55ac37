// The commands that answer on standard output and standard error instead of
// opening the editor: --help, --version, --check and the usage error.
#pragma once

#include <iosfwd>
#include <string>

#include "app/command_line.h"

// Runs the command of a line whose action is not Edit and returns its exit
// code: 0 for help and version, the check's code (0 clean, 1 warnings, 2 a
// table the editor refuses) and UsageExitCode for a usage error, whose
// message and short usage go to err.
int RunTextCommand(const CommandLine& line, std::ostream& out, std::ostream& err);

// The help text --help prints; its key list is written from the editor's
// key table (app/editor_keys.h).
extern const std::string HelpText;
