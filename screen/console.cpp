// The console window over video memory: cursor, attribute, formatted writes
// with field widths, scrolling, line input.
#include "screen/console.h"

#include <cstdio>

#include "platform/pc.h"
#include "text/keys.h"

uint8_t TextAttribute = 0x07;
CharacterSet TextCharacters = PcCharacters;

namespace {

// The window in 0-based screen cells, inclusive.
uint8_t windowLeft = 0;
uint8_t windowTop = 0;
uint8_t windowRight = 79;
uint8_t windowBottom = 24;

uint8_t ScreenRows() { return static_cast<uint8_t>(LastRowIndex + 1); }

bool CursorInWindow() {
  const uint8_t column = BiosCursorColumn();
  const uint8_t row = BiosCursorRow();
  return column >= windowLeft && column <= windowRight && row >= windowTop && row <= windowBottom;
}

void ScrollWindowUp() {
  for (uint8_t row = windowTop; row < windowBottom; ++row) {
    for (uint8_t column = windowLeft; column <= windowRight; ++column) {
      VideoWrite(CellIndex(column, row), VideoRead(CellIndex(column, static_cast<uint8_t>(row + 1))));
    }
  }
  const uint16_t blank = static_cast<uint16_t>((TextAttribute << 8) | ' ');
  for (uint8_t column = windowLeft; column <= windowRight; ++column) VideoWrite(CellIndex(column, windowBottom), blank);
}

void LineFeed() {
  const uint8_t row = BiosCursorRow();
  if (row >= windowBottom) {
    ScrollWindowUp();
    BiosSetCursorPosition(BiosCursorColumn(), windowBottom);
  } else {
    BiosSetCursorPosition(BiosCursorColumn(), static_cast<uint8_t>(row + 1));
  }
}

// A cell at the cursor, which moves on as after a character.
void PutCellAtCursor(Cell cell) {
  if (!CursorInWindow()) BiosSetCursorPosition(windowLeft, windowTop);
  const uint8_t column = BiosCursorColumn();
  VideoWrite(CellIndex(column, BiosCursorRow()), cell);
  if (column >= windowRight) {
    BiosSetCursorPosition(windowLeft, BiosCursorRow());
    LineFeed();
  } else {
    BiosSetCursorPosition(static_cast<uint8_t>(column + 1), BiosCursorRow());
  }
}

void PutOne(char ch) {
  // A cursor left outside the window (hidden, for example) starts again at
  // the window's top-left, so that output is never lost below the screen.
  if (!CursorInWindow()) BiosSetCursorPosition(windowLeft, windowTop);
  const uint8_t column = BiosCursorColumn();
  switch (static_cast<uint8_t>(ch)) {
    case 7:
      BiosBell();
      return;
    case 8:
      if (column > windowLeft) BiosSetCursorPosition(static_cast<uint8_t>(column - 1), BiosCursorRow());
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      BiosSetCursorPosition(windowLeft, BiosCursorRow());
      return;
    default:
      break;
  }
  PutCellAtCursor(MakeCell(ch, TextAttribute));
}

// Takes the last echoed character of a line input off the screen. An echo
// that wrapped continues on the row above, so at the left edge the cell to
// blank is the right edge of the row above; a BS there would not move.
void EraseLastEcho() {
  if (!CursorInWindow()) return;
  const uint8_t column = BiosCursorColumn();
  const uint8_t row = BiosCursorRow();
  if (column > windowLeft) {
    BiosSetCursorPosition(static_cast<uint8_t>(column - 1), row);
  } else if (row > windowTop) {
    BiosSetCursorPosition(windowRight, static_cast<uint8_t>(row - 1));
  } else {
    return;  // scrolled out of the window: nothing left to blank
  }
  VideoWrite(CellIndex(BiosCursorColumn(), BiosCursorRow()), static_cast<uint16_t>((TextAttribute << 8) | ' '));
}

// controlsAct: control bytes act as in the PC's own text (bell, Backspace,
// line feed, carriage return); otherwise every byte is a cell.
void WritePadded(const std::string& text, uint8_t width, bool controlsAct = true) {
  if (TextCharacters == PcCharacters) {
    for (size_t i = text.size(); i < width; ++i) PutOne(' ');
    for (char ch : text) {
      if (controlsAct) {
        PutOne(ch);
      } else {
        PutCellAtCursor(MakeCell(ch, TextAttribute));
      }
    }
    return;
  }
  for (size_t i = ShownWidth(text, TextCharacters); i < width; ++i) PutOne(' ');
  for (size_t at = 0; at < text.size();) {
    const ShownCharacter shown = ShowCharacterAt(text, at, TextCharacters, TextAttribute);
    if (controlsAct && static_cast<uint8_t>(shown.Shown) < 0x20 && TableGlyphOf(shown.Shown) == 0) {
      PutOne(static_cast<char>(shown.Shown & 0xFF));
    } else {
      PutCellAtCursor(shown.Shown);
    }
    at += shown.Length;
  }
}

}  // namespace

void InitConsole() {
  TextCharacters = PcCharacters;
  windowLeft = 0;
  windowTop = 0;
  windowRight = static_cast<uint8_t>(ScreenColumns - 1);
  windowBottom = static_cast<uint8_t>(ScreenRows() - 1);
  TextAttribute = static_cast<uint8_t>((VideoRead(CellIndex(BiosCursorColumn(), BiosCursorRow())) >> 8) & 0x7F);
}

void SetConsoleWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom) return;
  if (right > ScreenColumns || bottom > ScreenRows()) return;
  windowLeft = static_cast<uint8_t>(left - 1);
  windowTop = static_cast<uint8_t>(top - 1);
  windowRight = static_cast<uint8_t>(right - 1);
  windowBottom = static_cast<uint8_t>(bottom - 1);
  BiosSetCursorPosition(windowLeft, windowTop);
}

void MoveConsoleCursor(uint8_t column, uint8_t row) {
  if (column < 1 || row < 1) return;
  if (column > windowRight - windowLeft + 1 || row > windowBottom - windowTop + 1) return;
  BiosSetCursorPosition(static_cast<uint8_t>(windowLeft + column - 1), static_cast<uint8_t>(windowTop + row - 1));
}

uint8_t ConsoleCursorColumn() { return static_cast<uint8_t>(BiosCursorColumn() - windowLeft + 1); }
uint8_t ConsoleCursorRow() { return static_cast<uint8_t>(BiosCursorRow() - windowTop + 1); }

void ConsoleWrite(const Text& text, uint8_t width) { WritePadded(text, width); }

void ConsoleWriteCells(const Text& text, uint8_t width) { WritePadded(text, width, false); }

void ConsoleWriteChar(char ch, uint8_t width) { WritePadded(std::string(1, ch), width); }

void ConsoleWriteInt(int32_t value, uint8_t width) { WritePadded(IntToText(value, 10), width); }

void ConsoleWriteReal(double value, uint8_t width, uint8_t decimals) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
  WritePadded(digits, width);
}

void ConsoleNewLine() {
  PutOne('\r');
  PutOne('\n');
}

Text ConsoleReadLine() {
  Text line;
  for (;;) {
    const KeyCode key = ReadKey();
    const uint8_t ch = static_cast<uint8_t>(CharacterOf(key));
    if (ch == 13) {
      ConsoleNewLine();
      return line;
    }
    if (ch == 8 || ch == 27) {
      const size_t keep = ch == 8 ? (line.empty() ? 0 : line.size() - 1) : 0;
      while (line.size() > keep) {
        line.pop_back();
        EraseLastEcho();
      }
      continue;
    }
    if (ch >= 0x20 && ch != 0x7F && line.size() < 126) {
      line += static_cast<char>(ch);
      PutOne(static_cast<char>(ch));
    }
  }
}

void SetVideoMode(uint8_t mode) {
  BiosSetVideoMode(mode);
  InitConsole();
}
