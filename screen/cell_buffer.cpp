// The off-screen pane: writes with wrapping and the overflow marker, kept in
// the buffer's own cells until ShowCellBuffer copies them onto the screen.
#include "screen/cell_buffer.h"

#include <algorithm>

namespace {

// " >>" in the three cells before the bottom-right one.
const Text OverflowMarker = " >>";
constexpr uint8_t MarkerColumnsFromRight = 4;
constexpr uint8_t LightRed = 0x0C;

}  // namespace

void CellBuffer::NewCellBuffer(uint8_t width, uint8_t height, uint8_t attribute) {
  // Allocated before any field changes, so that running out of memory leaves
  // the buffer as it was while the program ends.
  auto cells = std::unique_ptr<Cell[]>(new Cell[size_t{width} * height]);
  Width = width;
  Height = height;
  Attribute = attribute;
  Cells = std::move(cells);
  ClearCellBuffer();
}

void CellBuffer::FreeCellBuffer() {
  Cells.reset();
  Width = 0;
  Height = 0;
  CursorColumn = 0;
  CursorRow = 0;
}

void CellBuffer::ClearCellBuffer() { FillCellBuffer(' '); }

void CellBuffer::FillCellBuffer(char ch) {
  if (Cells) std::fill_n(Cells.get(), size_t{Width} * Height, MakeCell(ch, Attribute));
  CursorColumn = 0;
  CursorRow = 0;
}

void CellBuffer::ShowCellBuffer(uint8_t screenColumn, uint8_t screenRow) const {
  if (Cells) RestoreRect(screenColumn, screenRow, Width, Height, Cells.get());
}

void CellBuffer::CellWrite(const Text& text) {
  if (Characters == PcCharacters) {
    for (char ch : text) WriteAtCursor(MakeCell(ch, Attribute));
    return;
  }
  if (const Cell* cells = SingleByteCells(Characters)) {
    const Cell attributeBits = static_cast<Cell>(Attribute) << 8;
    for (char ch : text) WriteAtCursor(cells[static_cast<uint8_t>(ch)] | attributeBits);
    return;
  }
  for (size_t at = 0; at < text.size();) {
    const ShownCharacter shown = ShowCharacterAt(text, at, Characters, Attribute);
    WriteAtCursor(shown.Shown);
    at += shown.Length;
  }
}

void CellBuffer::WriteAtCursor(Cell cell) {
  PutCell(CursorColumn, CursorRow, cell);
  ++CursorColumn;
  if (CursorColumn >= Width) {
    CursorColumn = 0;
    ++CursorRow;
  }
  if (CursorRow >= Height) {
    // Full: the cursor stays on the bottom-right cell, and the marker stands
    // before it in light red on the buffer's background.
    CursorRow = static_cast<uint8_t>(Height - 1);
    CursorColumn = static_cast<uint8_t>(Width - 1);
    // Buffers are at least 4 wide; a narrower one has no room for it.
    if (Width >= MarkerColumnsFromRight) {
      CellPutAt(static_cast<uint8_t>(Width - MarkerColumnsFromRight), CursorRow, OverflowMarker,
                static_cast<uint8_t>((Attribute & 0xF0) | LightRed));
    }
  }
}

void CellBuffer::CellWriteLine(const Text& text) {
  CellWrite(text);
  if (CursorColumn > 0 && CursorRow + 1 < Height) {
    CursorColumn = 0;
    ++CursorRow;
  }
}

void CellBuffer::CellPutAt(uint8_t column, uint8_t row, const Text& text, uint8_t attribute) {
  if (column >= Width) return;
  const size_t count = std::min<size_t>(text.size(), Width - column);
  for (size_t k = 0; k < count; ++k) PutCell(static_cast<uint8_t>(column + k), row, MakeCell(text[k], attribute));
}

void CellBuffer::PutCell(uint8_t column, uint8_t row, Cell cell) {
  if (Cells && column < Width && row < Height) Cells[size_t{row} * Width + column] = cell;
}
