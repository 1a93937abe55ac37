// The console window over video memory: cursor, attribute, formatted writes
// with field widths, scrolling, line input.
#include "screen/console.h"

#include <cstdio>

#include "platform/pc.h"
#include "text/keys.h"

ConsoleState Console;

namespace {

uint8_t ScreenRows() { return static_cast<uint8_t>(Bios.LastRowIndex + 1); }

bool CursorInWindow() {
  const uint8_t column = BiosCursorColumn();
  const uint8_t row = BiosCursorRow();
  return column >= Console.WindowLeft && column <= Console.WindowRight && row >= Console.WindowTop &&
         row <= Console.WindowBottom;
}

void ScrollWindowUp() {
  for (uint8_t row = Console.WindowTop; row < Console.WindowBottom; ++row) {
    for (uint8_t column = Console.WindowLeft; column <= Console.WindowRight; ++column) {
      VideoWrite(CellIndex(column, row), VideoRead(CellIndex(column, static_cast<uint8_t>(row + 1))));
    }
  }
  const uint16_t blank = static_cast<uint16_t>((Console.Attribute << 8) | ' ');
  for (uint8_t column = Console.WindowLeft; column <= Console.WindowRight; ++column)
    VideoWrite(CellIndex(column, Console.WindowBottom), blank);
}

void LineFeed() {
  const uint8_t row = BiosCursorRow();
  if (row >= Console.WindowBottom) {
    ScrollWindowUp();
    BiosSetCursorPosition(BiosCursorColumn(), Console.WindowBottom);
  } else {
    BiosSetCursorPosition(BiosCursorColumn(), static_cast<uint8_t>(row + 1));
  }
}

// A cell at the cursor, which moves on as after a character.
void PutCellAtCursor(Cell cell) {
  if (!CursorInWindow()) BiosSetCursorPosition(Console.WindowLeft, Console.WindowTop);
  const uint8_t column = BiosCursorColumn();
  VideoWrite(CellIndex(column, BiosCursorRow()), cell);
  if (column >= Console.WindowRight) {
    BiosSetCursorPosition(Console.WindowLeft, BiosCursorRow());
    LineFeed();
  } else {
    BiosSetCursorPosition(static_cast<uint8_t>(column + 1), BiosCursorRow());
  }
}

void PutOne(char ch) {
  // A cursor left outside the window (hidden, for example) starts again at
  // the window's top-left, so that output is never lost below the screen.
  if (!CursorInWindow()) BiosSetCursorPosition(Console.WindowLeft, Console.WindowTop);
  const uint8_t column = BiosCursorColumn();
  switch (static_cast<uint8_t>(ch)) {
    case 7:
      BiosBell();
      return;
    case 8:
      if (column > Console.WindowLeft) BiosSetCursorPosition(static_cast<uint8_t>(column - 1), BiosCursorRow());
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      BiosSetCursorPosition(Console.WindowLeft, BiosCursorRow());
      return;
    default:
      break;
  }
  PutCellAtCursor(MakeCell(ch, Console.Attribute));
}

// Takes the last echoed character of a line input off the screen. An echo
// that wrapped continues on the row above, so at the left edge the cell to
// blank is the right edge of the row above; a BS there would not move.
void EraseLastEcho() {
  if (!CursorInWindow()) return;
  const uint8_t column = BiosCursorColumn();
  const uint8_t row = BiosCursorRow();
  if (column > Console.WindowLeft) {
    BiosSetCursorPosition(static_cast<uint8_t>(column - 1), row);
  } else if (row > Console.WindowTop) {
    BiosSetCursorPosition(Console.WindowRight, static_cast<uint8_t>(row - 1));
  } else {
    return;  // scrolled out of the window: nothing left to blank
  }
  VideoWrite(CellIndex(BiosCursorColumn(), BiosCursorRow()), static_cast<uint16_t>((Console.Attribute << 8) | ' '));
}

// controlsAct: control bytes act as in the PC's own text (bell, Backspace,
// line feed, carriage return); otherwise every byte is a cell.
void WritePadded(const std::string& text, uint8_t width, CharacterSet characters, bool controlsAct = true) {
  if (characters == PcCharacters) {
    for (size_t i = text.size(); i < width; ++i) PutOne(' ');
    for (char ch : text) {
      if (controlsAct) {
        PutOne(ch);
      } else {
        PutCellAtCursor(MakeCell(ch, Console.Attribute));
      }
    }
    return;
  }
  for (size_t i = ShownWidth(text, characters); i < width; ++i) PutOne(' ');
  for (size_t at = 0; at < text.size();) {
    const ShownCharacter shown = ShowCharacterAt(text, at, characters, Console.Attribute);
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
  Console = ConsoleState{
      .Attribute = static_cast<uint8_t>((VideoRead(CellIndex(BiosCursorColumn(), BiosCursorRow())) >> 8) & 0x7F),
      .WindowLeft = 0,
      .WindowTop = 0,
      .WindowRight = static_cast<uint8_t>(Bios.ScreenColumns - 1),
      .WindowBottom = static_cast<uint8_t>(ScreenRows() - 1),
  };
}

void SetConsoleWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom) return;
  if (right > Bios.ScreenColumns || bottom > ScreenRows()) return;
  Console.WindowLeft = static_cast<uint8_t>(left - 1);
  Console.WindowTop = static_cast<uint8_t>(top - 1);
  Console.WindowRight = static_cast<uint8_t>(right - 1);
  Console.WindowBottom = static_cast<uint8_t>(bottom - 1);
  BiosSetCursorPosition(Console.WindowLeft, Console.WindowTop);
}

void MoveConsoleCursor(uint8_t column, uint8_t row) {
  if (column < 1 || row < 1) return;
  if (column > Console.WindowRight - Console.WindowLeft + 1 || row > Console.WindowBottom - Console.WindowTop + 1)
    return;
  BiosSetCursorPosition(static_cast<uint8_t>(Console.WindowLeft + column - 1),
                        static_cast<uint8_t>(Console.WindowTop + row - 1));
}

uint8_t ConsoleCursorColumn() { return static_cast<uint8_t>(BiosCursorColumn() - Console.WindowLeft + 1); }
uint8_t ConsoleCursorRow() { return static_cast<uint8_t>(BiosCursorRow() - Console.WindowTop + 1); }

void ConsoleWrite(const Text& text, uint8_t width, CharacterSet characters) { WritePadded(text, width, characters); }

void ConsoleWriteCells(const Text& text, uint8_t width, CharacterSet characters) {
  WritePadded(text, width, characters, false);
}

void ConsoleWriteChar(char ch, uint8_t width) { WritePadded(std::string(1, ch), width, PcCharacters); }

void ConsoleWriteInt(int32_t value, uint8_t width) { WritePadded(IntToText(value, 10), width, PcCharacters); }

void ConsoleWriteReal(double value, uint8_t width, uint8_t decimals) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
  WritePadded(digits, width, PcCharacters);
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
