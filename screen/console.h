// The console: a text window over the screen with a cursor (the screen's
// one hardware cursor), a current attribute, formatted writes with field
// widths and line input with echo. Columns and rows are 1-based inside the
// window. Everything goes into video memory.
#pragma once

#include <cstdint>

#include "screen/table_text.h"
#include "text/text_utils.h"

// The console's run state in one record, assigned anew by InitConsole.
struct ConsoleState {
  // The attribute of all console output and scrolling; callers set it.
  uint8_t Attribute = 0x07;
  // The window in 0-based screen cells, inclusive.
  uint8_t WindowLeft = 0;
  uint8_t WindowTop = 0;
  uint8_t WindowRight = 79;
  uint8_t WindowBottom = 24;
};
extern ConsoleState Console;

// Makes the console ready on the current screen: the window is the whole
// screen, the cursor stays where it is, Console.Attribute is the attribute
// of the cell under the cursor with bit 7 cleared.
void InitConsole();

// 1-based screen columns and rows, inclusive. An empty rectangle or one
// outside the screen is ignored; otherwise the cursor goes to its top-left.
void SetConsoleWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// 1-based inside the window; a place outside it (0 included) is ignored.
void MoveConsoleCursor(uint8_t column, uint8_t row);
uint8_t ConsoleCursorColumn();
uint8_t ConsoleCursorRow();

// Writes at the cursor, which advances; past the right edge it goes on at the
// next line, below the last line the window scrolls up one line (the new
// line blank in Console.Attribute). Character 7 rings the bell, 8 moves one
// left (not past the left edge), 10 one line down, 13 to the left edge. A
// width above the length writes blanks first. characters: what the bytes
// are, the PC's characters or a table's stored text, each character one
// cell and widths counted in cells (screen/table_text.h).
void ConsoleWrite(const Text& text, uint8_t width = 0, CharacterSet characters = PcCharacters);
// As ConsoleWrite, but every byte is a character of the text: a control
// byte (01h-1Fh, 7Fh) shows as its PC glyph and never acts. For data, whose
// bytes are never commands to the screen.
void ConsoleWriteCells(const Text& text, uint8_t width = 0, CharacterSet characters = PcCharacters);
void ConsoleWriteChar(char ch, uint8_t width = 0);
void ConsoleWriteInt(int32_t value, uint8_t width = 0);
// Fixed-point with the given count of decimals, right-aligned in width.
void ConsoleWriteReal(double value, uint8_t width, uint8_t decimals);
void ConsoleNewLine();

// Line input echoed at the cursor in Console.Attribute: printable characters are
// added while the line holds fewer than 126, Backspace removes the last, Esc
// all, their echo blanked (across a wrap onto the row above too, as long as
// that row is still in the window); Enter echoes a line end and returns the
// text. Other keys are ignored.
Text ConsoleReadLine();

// BIOS set mode; the console then works on the whole new screen.
void SetVideoMode(uint8_t mode);
