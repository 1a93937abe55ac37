// An off-screen pane of cells with its own text cursor and attribute. The
// view is composed in one and copied onto the screen in one step. Positions
// are 0-based cells of the buffer; the cell at (c, r) is Cells[r x Width + c].
// A write to a position outside the buffer is dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "screen/direct_screen.h"
#include "screen/table_text.h"
#include "text/text_utils.h"

class CellBuffer {
 public:
  uint8_t Attribute = 0x07;  // given to characters written from now on
  // What the bytes CellWrite takes from now on are: the PC's characters, or
  // a table's stored text, each character one cell (screen/table_text.h).
  CharacterSet Characters = PcCharacters;
  uint8_t Width = 0;   // columns, 4 to 255
  uint8_t Height = 0;  // rows, 1 to 255
  uint8_t CursorColumn = 0;
  uint8_t CursorRow = 0;
  std::unique_ptr<Cell[]> Cells;  // Width x Height cells, row by row

  // Sets the size and Attribute, allocates the cells (std::bad_alloc, which
  // ends the program with exit code 203) and clears them in attribute.
  void NewCellBuffer(uint8_t width, uint8_t height, uint8_t attribute);
  void FreeCellBuffer();         // releases the cells; the buffer is then 0 x 0
  void ClearCellBuffer();        // FillCellBuffer with blanks
  void FillCellBuffer(char ch);  // in Attribute; cursor home
  // The whole buffer onto the screen, its top-left cell at that screen cell.
  void ShowCellBuffer(uint8_t screenColumn, uint8_t screenRow) const;
  // Writes at the cursor, advancing and wrapping; once the buffer is full
  // every further character lands in the bottom-right cell and the overflow
  // marker " >>" (light red on the buffer's background) stands before it.
  // Every byte is stored as a character; control characters do nothing else.
  void CellWrite(const Text& text);
  // CellWrite, then on to the start of the next row unless the text ended at
  // the right edge (already wrapped) or on the last row.
  void CellWriteLine(const Text& text);
  // At a fixed place, cut at the right edge; cursor and Attribute unchanged.
  void CellPutAt(uint8_t column, uint8_t row, const Text& text, uint8_t attribute);

 private:
  void PutCell(uint8_t column, uint8_t row, Cell cell);  // dropped outside the buffer
  void WriteAtCursor(Cell cell);                         // CellWrite of one cell
};
