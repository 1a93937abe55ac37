// The terminal back end: the emulated PC's 80 x 25 screen shown at the
// terminal's top-left through ncursesw, keys read from the terminal and
// turned into BIOS key words.
#pragma once

#include <memory>

#include "platform/backend.h"

// The program's one terminal back end. Installs the handlers that give the
// terminal back on SIGHUP, SIGTERM, SIGQUIT and crashes.
std::unique_ptr<Backend> MakeTerminalBackend();
