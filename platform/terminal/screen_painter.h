// Brings the terminal up to date with the emulated PC's visible screen: only
// the cells that changed since they were last sent, then the cursor's place,
// shape and visibility. A terminal smaller than the screen gets a plain
// notice instead, and the whole screen once it is large enough again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/terminal_session.h"

// The notice's lines, each at most 60 columns: the size needed, the size the
// terminal has, the keys that end the program; under tmux, with one row too
// few, that tmux's status line takes it.
std::vector<std::string> SizeNoticeLines(TerminalSize needed, TerminalSize has, bool underTmux);

class ScreenPainter {
 public:
  explicit ScreenPainter(TerminalSession& session);

  // The terminal was resized (or is new): its size is read again and
  // everything is sent anew at the next Paint.
  void Resize();
  void Paint();
  // True while the terminal is too small for the screen.
  bool TooSmall() const;

 private:
  enum class CursorShape { Hidden, Underline, Block };
  void PaintNotice();
  void PaintCells(int columns, int rows);
  void PlaceCursor(int columns, int rows);

  TerminalSession& session_;
  TerminalSize terminal_;
  std::vector<uint32_t> sent_;  // cell last sent per position; NotSent forces a resend
  int sentColumns_ = 0;
  bool noticeShown_ = false;
  CursorShape cursorShape_ = CursorShape::Hidden;
  bool cursorShapeKnown_ = false;
};
