// The editor proper: its one event loop and the commands bound to keys.
#pragma once

#include "text/keys.h"

// Lays out the editor screen, runs MainLoop until F10 or Esc, takes the
// screen down again.
void RunEditor();
void MainLoop();
