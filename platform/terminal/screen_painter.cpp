// Drawing through curses: every cell as a wide character from the glyph
// table (never a data byte, which curses would expand or act on), in the
// colour pair and attributes of its PC attribute.
#include "platform/terminal/screen_painter.h"

#include <curses.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace {

constexpr uint32_t NotSent = 0xFFFFFFFF;

int VisibleColumns() { return Bios.ScreenColumns; }
int VisibleRows() { return Bios.LastRowIndex + 1; }

// The PC disables the cursor with bit 5 of its first scan line; a cursor
// of at most three scan lines is the thin one (underline), taller is a block.
bool CursorDisabled() { return (BiosCursorFirstLine() & 0x20) != 0; }
bool CursorIsThin() { return BiosCursorLastLine() - BiosCursorFirstLine() <= 2; }

// tmux sets TMUX in the programs it runs.
bool UnderTmux() {
  const char* tmux = std::getenv("TMUX");
  return tmux != nullptr && *tmux != '\0';
}

}  // namespace

std::vector<std::string> SizeNoticeLines(TerminalSize needed, TerminalSize has, bool underTmux) {
  const auto size = [](TerminalSize s) { return std::to_string(s.Columns) + " x " + std::to_string(s.Rows); };
  std::vector<std::string> lines = {
      "This program needs a terminal of at least " + size(needed) + ";",
      "this one has " + size(has) + ". Please make it larger.",
      "F10 or Esc ends the program.",
  };
  // tmux's status line takes a row of the window: an 80 x 25 window gives
  // its programs 80 x 24.
  if (underTmux && has.Columns >= needed.Columns && has.Rows == needed.Rows - 1) {
    lines.push_back("");
    lines.push_back("Under tmux the status line takes a row of the window:");
    lines.push_back("a window of " + size(needed) + " leaves " + size(has) + " for programs.");
    lines.push_back("Make the window a row taller, or turn the status");
    lines.push_back("line off (tmux set status off).");
  }
  return lines;
}

// The terminal has just entered its alternate screen, blank in its own
// colours, which need not be the black the screen's blanks are drawn in:
// every cell must be sent once. Curses is told the screen holds a glyph
// that is never drawn, so that its first refresh sends each cell once and
// no clearing pass of blanks goes before them.
ScreenPainter::ScreenPainter(TerminalSession& session) : session_(session) {
  terminal_ = session_.UpdateSize();
  cchar_t unknown;
  const wchar_t neverDrawn[2] = {L'\uFFFF', L'\0'};
  setcchar(&unknown, neverDrawn, A_NORMAL, 0, nullptr);
  for (int row = 0; row < terminal_.Rows; ++row) {
    for (int column = 0; column < terminal_.Columns; ++column) mvwadd_wch(curscr, row, column, &unknown);
  }
  clearok(stdscr, FALSE);
  clearok(curscr, FALSE);
  clearok(newscr, FALSE);
}

void ScreenPainter::Resize() {
  terminal_ = session_.UpdateSize();
  erase();
  sent_.clear();
  noticeShown_ = false;
  cursorShapeKnown_ = false;
  clearok(curscr, TRUE);
}

bool ScreenPainter::TooSmall() const { return terminal_.Columns < VisibleColumns() || terminal_.Rows < VisibleRows(); }

void ScreenPainter::Paint() {
  if (TooSmall()) {
    if (!noticeShown_) PaintNotice();
    return;
  }
  if (noticeShown_) {
    noticeShown_ = false;
    sent_.clear();
    erase();
  }
  const int columns = VisibleColumns();
  const int rows = VisibleRows();
  PaintCells(columns, rows);
  PlaceCursor(columns, rows);
}

void ScreenPainter::PaintNotice() {
  noticeShown_ = true;
  erase();
  attrset(A_NORMAL);
  const std::vector<std::string> lines = SizeNoticeLines({VisibleColumns(), VisibleRows()}, terminal_, UnderTmux());
  for (size_t row = 0; row < lines.size() && static_cast<int>(row) < terminal_.Rows; ++row) {
    mvaddnstr(static_cast<int>(row), 0, lines[row].c_str(), terminal_.Columns);
  }
  curs_set(0);
  cursorShapeKnown_ = false;
  refresh();
  session_.SendOutput();
}

void ScreenPainter::PaintCells(int columns, int rows) {
  const size_t cellCount = size_t(columns) * size_t(rows);
  if (sent_.size() != cellCount || sentColumns_ != columns) {
    sent_.assign(cellCount, NotSent);
    sentColumns_ = columns;
  }
  const TerminalColours colours = session_.Colours();
  const CodePage codePage = ActiveCodePage();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const size_t position = size_t(row) * size_t(columns) + size_t(column);
      const CellWord cell = VideoRead(CellIndex(uint32_t(column), uint32_t(row)));
      if (sent_[position] == cell) continue;
      sent_[position] = cell;
      const CellLook look = LookOfCell(cell, colours, codePage);
      const wchar_t text[2] = {static_cast<wchar_t>(look.Glyph), L'\0'};
      const attr_t attributes = (look.Bold ? A_BOLD : A_NORMAL) | (look.Reverse ? A_REVERSE : A_NORMAL) |
                                (look.Standout ? A_STANDOUT : A_NORMAL) | (look.Underline ? A_UNDERLINE : A_NORMAL);
      cchar_t drawn;
      setcchar(&drawn, text, attributes, static_cast<short>(look.Pair), nullptr);
      mvadd_wch(row, column, &drawn);  // the bottom-right cell reports ERR but is drawn
    }
  }
}

void ScreenPainter::PlaceCursor(int columns, int rows) {
  const int row = BiosCursorRow();
  const int column = BiosCursorColumn();
  CursorShape shape = CursorShape::Hidden;
  if (!CursorDisabled() && row < rows && column < columns) {
    shape = CursorIsThin() ? CursorShape::Underline : CursorShape::Block;
    move(row, column);
  }
  const bool styleCodes = !session_.UnderlineCursorBytes().empty();
  if (!cursorShapeKnown_ || shape != cursorShape_) {
    if (shape == CursorShape::Hidden) {
      curs_set(0);
    } else {
      curs_set((styleCodes || shape == CursorShape::Underline) ? 1 : 2);
    }
  }
  // The cursor's style goes out in the refresh's own write.
  if (styleCodes && shape != CursorShape::Hidden && (!cursorShapeKnown_ || shape != cursorShape_)) {
    session_.Queue(shape == CursorShape::Underline ? session_.UnderlineCursorBytes() : session_.BlockCursorBytes());
  }
  refresh();
  session_.SendOutput();
  cursorShape_ = shape;
  cursorShapeKnown_ = true;
}
