// The terminal taken over through ncursesw: opened on /dev/tty (so that a
// redirected standard output still receives the closing text), in the
// alternate screen, keys unechoed, given back exactly once.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/terminal/cell_look.h"
#include "platform/terminal/key_table.h"

struct TerminalSize {
  int Columns = 0;
  int Rows = 0;
};

class TerminalSession {
 public:
  // Null when there is no terminal to take (no /dev/tty, unknown TERM).
  static std::unique_ptr<TerminalSession> Open();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back (paste mode off, keypad back to normal mode,
  // xterm's Alt setting back as it was, the cursor in the terminal's own
  // shape, modes restored, alternate screen left; without one, the bottom
  // row cleared for the closing text). Later calls do nothing.
  void Close();

  int Descriptor() const { return fd_; }
  TerminfoLookup Terminfo() const;
  TerminalColours Colours() const { return colours_; }
  // The terminal's size now, and curses told about it.
  TerminalSize UpdateSize();

  // Cursor styles through DECSCUSR (terminfo Ss); empty where the terminal
  // has none and curses' visibility levels stand in.
  const std::string& UnderlineCursorBytes() const { return underlineCursor_; }
  const std::string& BlockCursorBytes() const { return blockCursor_; }
  void Bell();
  // Bytes sent to the terminal now, after what curses has drawn.
  void WriteDirect(const std::string& bytes);
  // Bytes sent with curses' next output, in the same write.
  void Queue(const std::string& bytes);
  // What curses has drawn since the last call (a refresh), after the queued
  // bytes, reaches the terminal in one write.
  void SendOutput();

 private:
  TerminalSession() = default;
  int fd_ = -1;
  int output_ = -1;  // the file in memory curses writes into; read here
  termios shellModes_{};
  std::string queued_;
  TerminalColours colours_;
  std::string underlineCursor_;
  std::string blockCursor_;
  std::string leaveBytes_;  // cursor style, keypad, paste and Alt modes back to normal
  std::string afterEnd_;    // sent after curses has ended (clears the bottom row)
};

// False when TERM is unset or empty: curses cannot tell the terminal.
bool TerminalTypeIsSet();
// False when TERM names a known terminal type without cursor addressing
// (terminfo cup), such as dumb: the editor could show nothing there.
bool TerminalCanPlaceCursor();
// The terminfo strings of a named terminal type, without touching any
// terminal; every lookup is empty when the type is unknown. For tests.
TerminfoLookup TerminfoOfType(const std::string& terminalType);
