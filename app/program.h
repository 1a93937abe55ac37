// The program from its command line to its exit code, and the program-wide
// objects of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/dbf_layout.h"
#include "text/text_utils.h"

// The one open table of the run.
extern Base TheBase;
// The first command-line argument, the table file name as typed.
extern Text ProgramArgument;
// The file name as the screen shows it: the argument's UTF-8 characters in
// the screen's code page, whole (it may be longer than 255 characters). The
// file itself is opened by ProgramArgument.
extern Text ShownFileName;
// Console row just after the banner; the closing "Ok" goes there.
extern uint8_t ConsoleRow;
// The credit text of the banner, kept disguised until RestoreCreditText.
extern Text CreditText;

// Every program-wide object of every part back to its state at start, so
// that a test can run the program several times in one process.
void ResetProgramState();

// The whole run over the installed back end and the PC as it stands: start-up,
// editor, shutdown. Returns the exit code (0, 4 or 203) after the back end
// has finished; args are the command-line arguments after the program name.
int RunProgram(const std::vector<std::string>& args);

// Writes the message and a line end through the console and ends the program
// with exit code 4. Never returns.
[[noreturn]] void FatalError(const Text& message);

// Turns the stored CreditText into its readable form; once, before anything
// is written to the screen.
void RestoreCreditText();
