// Giving the terminal back however the program ends: a normal end, exit(),
// an uncaught exception, or a signal (hang-up, Ctrl-C, kill, a crash). Also
// the process-wide signal settings of the terminal program: SIGXFSZ ignored
// (a write past a file-size limit then fails and is reported), SIGWINCH
// turned into a wake-up that the key reader can wait on.
#pragma once

#include <termios.h>

#include <string>

// Installs the handlers; once per process, before curses starts (curses
// then leaves these signals to us).
void InstallTerminalGuards();

// Remembers the terminal's modes before curses changes them.
void SaveTerminalModes(int ttyFd);

// From now on the terminal needs restoring. orderlyRestore runs outside
// signal handlers; from a signal handler, emergencyBytes are written to the
// terminal and the saved modes put back.
void ArmTerminalRestore(const std::string& emergencyBytes, void (*orderlyRestore)());

// What Ctrl-Z does while the restore is armed: the emergency bytes and the
// saved modes put back, the program stopped; when it is continued, `modes`
// set and `bytes` written again, and a resize noticed so that the whole
// screen is drawn anew.
void ArmTerminalResume(const std::string& bytes, const termios& modes);

// Runs the orderly restore if the terminal still needs it; at most once per
// arming, whichever way the program ends.
void RestoreTerminal();

// A descriptor that becomes readable when the terminal was resized, and the
// call that empties it (true when a resize happened since the last call).
int ResizeWakeDescriptor();
bool TakeResizeNotice();
