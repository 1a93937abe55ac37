// Rectangles, frames, texts and the cursor, straight into video memory one
// cell at a time. The BIOS values are read afresh for every cell address, so
// a change of mode or page takes effect at the next operation.
#include "screen/direct_screen.h"

#include <iterator>

#include "platform/pc.h"

const FrameStyle FrameStyles[6] = {
    "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3",  // single line
    "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA",  // double line
    "\xD5\xCD\xB8\xB3\xD9\xC4\xC0\xB3",  // double top edge
    "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3",  // double top and bottom edges
    "\xDA\xC4\xB7\xBA\xBC\xCD\xD4\xB3",  // double right and bottom edges
    "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB",  // solid blocks
};

namespace {

// Positions of the characters in a frame style.
enum FramePart : size_t { TopLeft, TopEdge, TopRight, RightEdge, BottomRight, BottomEdge, BottomLeft, LeftEdge };

// Cells are found by CellIndex (platform/pc.h); VideoRead and VideoWrite
// drop whatever lies beyond video memory.

void PutCharAt(uint32_t column, uint32_t row, char ch, uint8_t attribute) {
  VideoWrite(CellIndex(column, row), MakeCell(ch, attribute));
}

void PutTextFrom(uint32_t column, uint32_t row, const Text& text, uint8_t attribute) {
  for (char ch : text) PutCharAt(column++, row, ch, attribute);
}

// A style text shorter than a frame needs leaves the cells of the missing
// characters as they are.
void PutFramePart(uint32_t column, uint32_t row, const Text& styleChars, FramePart part, uint8_t attribute) {
  if (part < styleChars.size()) PutCharAt(column, row, styleChars[part], attribute);
}

}  // namespace

void SaveRect(uint8_t column, uint8_t row, uint8_t width, uint8_t height, Cell* cells) {
  for (uint32_t i = 0; i < height; ++i) {
    for (uint32_t j = 0; j < width; ++j) cells[i * width + j] = VideoRead(CellIndex(column + j, row + i));
  }
}

void RestoreRect(uint8_t column, uint8_t row, uint8_t width, uint8_t height, const Cell* cells) {
  for (uint32_t i = 0; i < height; ++i) {
    for (uint32_t j = 0; j < width; ++j) VideoWrite(CellIndex(column + j, row + i), cells[i * width + j]);
  }
}

void SwapRect(uint8_t column, uint8_t row, uint8_t width, uint8_t height, Cell* cells) {
  for (uint32_t i = 0; i < height; ++i) {
    for (uint32_t j = 0; j < width; ++j) {
      const uint32_t index = CellIndex(column + j, row + i);
      const Cell onScreen = VideoRead(index);
      VideoWrite(index, cells[i * width + j]);
      cells[i * width + j] = onScreen;
    }
  }
}

void FillRect(uint8_t column, uint8_t row, uint8_t width, uint8_t height, char ch, uint8_t attribute) {
  for (uint32_t i = 0; i < height; ++i) {
    for (uint32_t j = 0; j < width; ++j) PutCharAt(column + j, row + i, ch, attribute);
  }
}

void DrawFrame(uint8_t column, uint8_t row, uint8_t width, uint8_t height, const Text& styleChars, uint8_t attribute) {
  if (width == 0 || height == 0) return;
  const uint32_t left = column;
  const uint32_t top = row;
  const uint32_t right = left + width - 1;
  const uint32_t bottom = top + height - 1;
  for (uint32_t c = left; c <= right; ++c) {
    PutFramePart(c, top, styleChars, TopEdge, attribute);
    PutFramePart(c, bottom, styleChars, BottomEdge, attribute);
  }
  for (uint32_t r = top; r <= bottom; ++r) {
    PutFramePart(left, r, styleChars, LeftEdge, attribute);
    PutFramePart(right, r, styleChars, RightEdge, attribute);
  }
  // The corners come last, so in a frame one cell wide or high they win.
  PutFramePart(left, top, styleChars, TopLeft, attribute);
  PutFramePart(right, top, styleChars, TopRight, attribute);
  PutFramePart(right, bottom, styleChars, BottomRight, attribute);
  PutFramePart(left, bottom, styleChars, BottomLeft, attribute);
}

void DrawTitledFrame(uint8_t column, uint8_t row, uint8_t width, uint8_t height, const Text& title,
                     uint8_t frameAttribute, uint8_t titleAttribute, uint8_t style) {
  const uint8_t knownStyle = style < std::size(FrameStyles) ? style : 0;
  DrawFrame(column, row, width, height, FrameStyles[knownStyle], frameAttribute);
  PutCentred(column, row, width, title, titleAttribute);
}

void PutText(uint8_t column, uint8_t row, const Text& text, uint8_t attribute) {
  PutTextFrom(column, row, text, attribute);
}

void PutChars(uint8_t column, uint8_t row, const Text& text) {
  uint32_t c = column;
  for (char ch : text) {
    const uint32_t index = CellIndex(c++, row);
    VideoWrite(index, static_cast<Cell>((VideoRead(index) & 0xFF00) | static_cast<uint8_t>(ch)));
  }
}

void PutCentred(uint8_t column, uint8_t row, uint8_t width, const Text& text, uint8_t attribute) {
  const Text shown = text.substr(0, width);
  // The odd cell of the surplus falls to the right of the text.
  const uint32_t surplus = static_cast<uint32_t>(width - shown.size());
  PutTextFrom(column + surplus / 2, row, shown, attribute);
}

void HideCursor() { BiosSetCursorPosition(0, 255); }

void CursorOverwrite() { BiosSetCursorShape(0x12, 0x1F); }

void CursorInsert() { BiosSetCursorShape(0x1E, 0x1F); }
