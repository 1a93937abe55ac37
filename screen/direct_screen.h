// Direct access to the text screen as cells of video memory: rectangles
// saved, restored, exchanged and filled, frames, texts put at cells, the
// cursor shaped and hidden. Coordinates are 0-based cells of the whole
// screen; rows below the visible screen (where pop-ups are composed) are
// reachable the same way. Callers keep everything inside video memory; a
// cell that would fall outside it is dropped, never written.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "text/text_utils.h"

// Character in the low byte, attribute in the high byte, the character set
// above them (see CellWord).
using Cell = CellWord;

constexpr Cell MakeCell(char ch, uint8_t attribute) {
  return static_cast<Cell>((attribute << 8) | static_cast<uint8_t>(ch));
}

// Six frame styles, 8 characters each: top-left, top edge, top-right, right
// edge, bottom-right, bottom edge, bottom-left, left edge. 0 single line,
// 1 double line, 2 double top edge, 3 double top and bottom edges, 4 double
// right and bottom edges, 5 solid blocks.
using FrameStyle = const char*;
extern const FrameStyle FrameStyles[6];

// A cell array is width x height cells row by row (element i x width + j is
// screen cell (column + j, row + i)), owned by the caller and at least that
// large. SwapRect twice with the same arguments puts both sides back.
void SaveRect(uint8_t column, uint8_t row, uint8_t width, uint8_t height, Cell* cells);
void RestoreRect(uint8_t column, uint8_t row, uint8_t width, uint8_t height, const Cell* cells);
void SwapRect(uint8_t column, uint8_t row, uint8_t width, uint8_t height, Cell* cells);
void FillRect(uint8_t column, uint8_t row, uint8_t width, uint8_t height, char ch, uint8_t attribute);

// The rectangle's edge in one attribute, the inside untouched; the corners
// are drawn last (a 1 x 1 frame shows the bottom-left character). The first
// 8 style characters are used; cells of missing ones are left alone.
void DrawFrame(uint8_t column, uint8_t row, uint8_t width, uint8_t height, const Text& styleChars, uint8_t attribute);
// DrawFrame in FrameStyles[style] (a number above 5 draws style 0), then the
// title centred across the whole top row, corners included.
void DrawTitledFrame(uint8_t column, uint8_t row, uint8_t width, uint8_t height, const Text& title,
                     uint8_t frameAttribute, uint8_t titleAttribute, uint8_t style);

// Texts running past the last column go on at the start of the next row.
void PutText(uint8_t column, uint8_t row, const Text& text, uint8_t attribute);
void PutChars(uint8_t column, uint8_t row, const Text& text);  // cells keep their attributes
// The text cut to width and centred in it, the odd cell of a surplus to the
// right; the other cells of the width are left as they are.
void PutCentred(uint8_t column, uint8_t row, uint8_t width, const Text& text, uint8_t attribute);

// Cursor to row 255, below every screen: console output resumes only once
// the cursor has been placed again.
void HideCursor();
void CursorOverwrite();  // tall (block) cursor
void CursorInsert();     // thin cursor
