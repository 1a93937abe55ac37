// The program from its command line to its exit code, and the reset of its
// run state between runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/text_utils.h"

// The run state of every layer (app/app_state.h) back to its state at start,
// by assignment, so that a test can run the program several times in one
// process. A table left open is closed first. The PC is not touched
// (ResetPc).
void ResetProgramState();

// The whole run: args are the command-line arguments after the program
// name. --help, --version, --check and a usage error answer on standard
// output and standard error without touching the back end (text_commands.h).
// Otherwise the editor run over the installed back end and the PC as it
// stands: start-up, editor, shutdown; the exit code (0, 4 or 203) comes back
// after the back end has finished.
int RunProgram(const std::vector<std::string>& args);

// Writes the message and a line end through the console and ends the program
// with exit code 4; while the editor's screen is up, the message is the
// closing line below the final screen instead (SetClosingLine). Never
// returns.
[[noreturn]] void FatalError(const Text& message);
