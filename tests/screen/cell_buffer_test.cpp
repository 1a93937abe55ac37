// The cell buffer: clearing in the current attribute, writing with wrapping,
// line ends, the overflow marker, placed texts and positions outside it.
#include "screen/cell_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screen/screen_fixture.h"

namespace {

using CellBufferTest = ScreenTest;

std::string RowText(const CellBuffer& buffer, int row) {
  std::string text;
  for (int c = 0; c < buffer.Width; ++c) text += static_cast<char>(buffer.Cells[row * buffer.Width + c] & 0xFF);
  return text;
}

uint8_t AttributeAt(const CellBuffer& buffer, int column, int row) {
  return static_cast<uint8_t>(buffer.Cells[row * buffer.Width + column] >> 8);
}

std::vector<Cell> AllCells(const CellBuffer& buffer) {
  return std::vector<Cell>(buffer.Cells.get(), buffer.Cells.get() + buffer.Width * buffer.Height);
}

TEST_F(CellBufferTest, NewCellBufferIsBlankInItsAttributeWithTheCursorHome) {
  CellBuffer buffer;
  buffer.NewCellBuffer(78, 21, 0x1F);
  EXPECT_EQ(buffer.Width, 78);
  EXPECT_EQ(buffer.Height, 21);
  EXPECT_EQ(buffer.Attribute, 0x1F);
  EXPECT_EQ(AllCells(buffer), std::vector<Cell>(78 * 21, 0x1F20));
  EXPECT_EQ(buffer.CursorColumn, 0);
  EXPECT_EQ(buffer.CursorRow, 0);
}

TEST_F(CellBufferTest, ClearCellBufferUsesTheAttributeSetJustBefore) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 3, 0x1F);
  buffer.CellWrite("abc");
  buffer.Attribute = 0x4E;
  buffer.ClearCellBuffer();
  EXPECT_EQ(AllCells(buffer), std::vector<Cell>(30, 0x4E20));
  EXPECT_EQ(buffer.CursorColumn, 0);
  EXPECT_EQ(buffer.CursorRow, 0);
}

TEST_F(CellBufferTest, FillCellBufferPutsTheCharacterEverywhereAndTheCursorHome) {
  CellBuffer buffer;
  buffer.NewCellBuffer(4, 2, 0x1F);
  buffer.SetCellCursor(2, 1);
  buffer.FillCellBuffer('#');
  EXPECT_EQ(AllCells(buffer), std::vector<Cell>(8, 0x1F23));
  EXPECT_EQ(buffer.CursorColumn, 0);
  EXPECT_EQ(buffer.CursorRow, 0);
}

TEST_F(CellBufferTest, CellWriteWrapsAndColoursWithTheCurrentAttribute) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 3, 0x1F);
  buffer.CellWrite("abcdefgh");
  buffer.Attribute = 0x1E;
  buffer.CellWrite("ijkl");
  EXPECT_EQ(RowText(buffer, 0), "abcdefghij");
  EXPECT_EQ(RowText(buffer, 1), "kl        ");
  EXPECT_EQ(AttributeAt(buffer, 7, 0), 0x1F);
  EXPECT_EQ(AttributeAt(buffer, 8, 0), 0x1E);
  EXPECT_EQ(AttributeAt(buffer, 1, 1), 0x1E);
  EXPECT_EQ(buffer.CursorColumn, 2);
  EXPECT_EQ(buffer.CursorRow, 1);
}

TEST_F(CellBufferTest, CellWriteStoresControlCharactersAsCharacters) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 2, 0x1F);
  buffer.CellWrite("\a\b\n\r");
  EXPECT_EQ(RowText(buffer, 0), std::string("\a\b\n\r      "));
  EXPECT_EQ(buffer.CursorColumn, 4);
  EXPECT_EQ(buffer.CursorRow, 0);
}

TEST_F(CellBufferTest, TextEndingAtTheRightEdgeGetsNoEmptyRowAfterIt) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 3, 0x1F);
  buffer.CellWrite("0123456789");
  EXPECT_EQ(buffer.CursorColumn, 0);
  EXPECT_EQ(buffer.CursorRow, 1);
  buffer.CellWriteLine("");
  EXPECT_EQ(buffer.CursorColumn, 0);
  EXPECT_EQ(buffer.CursorRow, 1);
  buffer.CellWriteLine("0123456789");
  EXPECT_EQ(buffer.CursorColumn, 0);
  EXPECT_EQ(buffer.CursorRow, 2);
}

TEST_F(CellBufferTest, CellWriteLineGoesToTheNextRow) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 3, 0x1F);
  buffer.CellWriteLine("abc");
  buffer.CellWriteLine("de");
  EXPECT_EQ(RowText(buffer, 0), "abc       ");
  EXPECT_EQ(RowText(buffer, 1), "de        ");
  EXPECT_EQ(buffer.CursorColumn, 0);
  EXPECT_EQ(buffer.CursorRow, 2);
}

TEST_F(CellBufferTest, CellWriteLineOnTheLastRowLeavesTheCursorAtTheTextsEnd) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 3, 0x1F);
  buffer.SetCellCursor(0, 2);
  buffer.CellWriteLine("abc");
  EXPECT_EQ(buffer.CursorColumn, 3);
  EXPECT_EQ(buffer.CursorRow, 2);
  buffer.CellWriteLine("de");
  EXPECT_EQ(RowText(buffer, 2), "abcde     ");
  EXPECT_EQ(buffer.CursorColumn, 5);
}

TEST_F(CellBufferTest, FullBufferShowsTheOverflowMarkerBeforeTheLatestCharacter) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 2, 0x1F);
  buffer.CellWrite("abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(RowText(buffer, 0), "abcdefghij");
  EXPECT_EQ(RowText(buffer, 1), "klmnop >>y");
  for (int c = 0; c < 6; ++c) EXPECT_EQ(AttributeAt(buffer, c, 1), 0x1F);
  for (int c = 6; c < 9; ++c) EXPECT_EQ(AttributeAt(buffer, c, 1), 0x1C) << c;  // light red on blue
  EXPECT_EQ(AttributeAt(buffer, 9, 1), 0x1F);
  EXPECT_EQ(buffer.CursorColumn, 9);
  EXPECT_EQ(buffer.CursorRow, 1);
  EXPECT_EQ(buffer.Attribute, 0x1F);

  buffer.Attribute = 0x70;  // a further character: same cell, marker again
  buffer.CellWrite("z");
  EXPECT_EQ(RowText(buffer, 1), "klmnop >>z");
  EXPECT_EQ(AttributeAt(buffer, 6, 1), 0x7C);
  EXPECT_EQ(AttributeAt(buffer, 9, 1), 0x70);
  EXPECT_EQ(buffer.CursorColumn, 9);
  EXPECT_EQ(buffer.CursorRow, 1);
}

TEST_F(CellBufferTest, ABufferNarrowerThanTheMarkerOverflowsWithoutOne) {
  CellBuffer buffer;
  buffer.NewCellBuffer(2, 1, 0x1F);
  buffer.CellWrite("abc");
  EXPECT_EQ(RowText(buffer, 0), "ac");
  EXPECT_EQ(buffer.CursorColumn, 1);
  EXPECT_EQ(buffer.CursorRow, 0);
}

TEST_F(CellBufferTest, CellPutAtStopsAtTheRightEdgeAndMovesNothing) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 2, 0x1F);
  buffer.SetCellCursor(2, 1);
  buffer.CellPutAt(7, 0, "abcdef", 0x4E);
  EXPECT_EQ(RowText(buffer, 0), "       abc");
  EXPECT_EQ(RowText(buffer, 1), "          ");  // nothing ran on into the next row
  EXPECT_EQ(AttributeAt(buffer, 7, 0), 0x4E);
  EXPECT_EQ(buffer.CursorColumn, 2);
  EXPECT_EQ(buffer.CursorRow, 1);
  EXPECT_EQ(buffer.Attribute, 0x1F);
}

TEST_F(CellBufferTest, CellPutAtOutsideTheBufferIsDropped) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 2, 0x1F);
  const auto before = AllCells(buffer);
  const uint8_t places[][2] = {{10, 0}, {0, 2}, {255, 255}, {200, 1}};
  for (const auto& place : places) buffer.CellPutAt(place[0], place[1], "xyz", 0x4E);
  EXPECT_EQ(AllCells(buffer), before);
}

TEST_F(CellBufferTest, WritingAtACursorOutsideTheBufferStaysInsideIt) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 2, 0x1F);
  buffer.SetCellCursor(200, 0);
  buffer.CellWrite("x");  // dropped; the cursor then wraps to row 1
  EXPECT_EQ(RowText(buffer, 0), "          ");
  EXPECT_EQ(buffer.CursorColumn, 0);
  EXPECT_EQ(buffer.CursorRow, 1);

  buffer.SetCellCursor(3, 40);
  buffer.CellWrite("y");  // dropped; past the last row counts as full
  EXPECT_EQ(RowText(buffer, 0), "          ");
  EXPECT_EQ(RowText(buffer, 1), "       >> ");
  EXPECT_EQ(buffer.CursorColumn, 9);
  EXPECT_EQ(buffer.CursorRow, 1);
  buffer.CellWrite("z");
  EXPECT_EQ(RowText(buffer, 1), "       >>z");
}

TEST_F(CellBufferTest, ShowCellBufferCopiesTheWholePaneOntoTheScreen) {
  FillVideoWithPattern();
  auto expected = AllVideoCells();
  CellBuffer buffer;
  buffer.NewCellBuffer(5, 2, 0x1F);
  buffer.CellWrite("hello");
  buffer.Attribute = 0x4E;
  buffer.CellWrite("w");
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 5; ++c) expected[(2 + r) * 80 + 1 + c] = buffer.Cells[r * 5 + c];
  }
  buffer.ShowCellBuffer(1, 2);
  EXPECT_EQ(AllVideoCells(), expected);
  EXPECT_EQ(ScreenText(1, 2, 5), "hello");
  EXPECT_EQ(ScreenAttribute(1, 3), 0x4E);
}

TEST_F(CellBufferTest, AFreedBufferIsEmptyAndHarmless) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 2, 0x1F);
  buffer.FreeCellBuffer();
  EXPECT_EQ(buffer.Cells, nullptr);
  EXPECT_EQ(buffer.Width, 0);
  EXPECT_EQ(buffer.Height, 0);
  buffer.ClearCellBuffer();
  buffer.CellWrite("abc");
  buffer.CellWriteLine("abc");
  buffer.CellPutAt(0, 0, "abc", 0x1F);
  buffer.ShowCellBuffer(0, 0);
  EXPECT_EQ(AllVideoCells(), before);
}

TEST_F(CellBufferTest, NewCellBufferAgainTakesTheNewSize) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 2, 0x1F);
  buffer.CellWrite("abc");
  buffer.NewCellBuffer(4, 3, 0x70);
  EXPECT_EQ(AllCells(buffer), std::vector<Cell>(12, 0x7020));
  EXPECT_EQ(buffer.CursorColumn, 0);
}

}  // namespace
