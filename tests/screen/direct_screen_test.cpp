// Direct screen access: rectangle transfers, frames of every style, texts
// placed at cells, the cursor, and the addressing through the BIOS values.
#include "screen/direct_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screen/screen_fixture.h"

namespace {

using DirectScreenTest = ScreenTest;

// Row i, column j of the rectangle is cells[i * 4 + j]: cells[5] holds screen column 3, row 4.
TEST_F(DirectScreenTest, SaveRectCopiesRowsOuterColumnsInner) {
  FillVideoWithPattern();
  Cell cells[8];
  SaveRect(2, 3, 4, 2, cells);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(cells[i * 4 + j], VideoCell(2 + j, 3 + i)) << i << "," << j;
  }
}

TEST_F(DirectScreenTest, RestoreRectWritesOnlyTheRectangle) {
  FillVideoWithPattern();
  const Cell cells[6] = {0x1E31, 0x1E32, 0x1E33, 0x4F34, 0x4F35, 0x4F36};
  // The expected screen is the whole old one with six cells changed, so a write anywhere outside
  // the rectangle fails the comparison as well.
  auto expected = AllVideoCells();
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) expected[(10 + i) * 80 + 40 + j] = cells[i * 3 + j];
  }
  RestoreRect(40, 10, 3, 2, cells);
  EXPECT_EQ(AllVideoCells(), expected);
}

TEST_F(DirectScreenTest, SwapRectTwiceLeavesBothSidesAsTheyWere) {
  FillVideoWithPattern();
  const auto screen = AllVideoCells();
  std::vector<Cell> cells(5 * 3);
  // Every cell gets its own value, 0x7000 to 0x700E, so swapped rows or columns cannot pass
  // unnoticed.
  for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<Cell>(0x7000 + k);
  // Both sides are copied beforehand because SwapRect changes the screen and the array at once.
  const auto array = cells;

  SwapRect(70, 20, 5, 3, cells.data());
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 5; ++j) {
      EXPECT_EQ(VideoCell(70 + j, 20 + i), array[i * 5 + j]);
      EXPECT_EQ(cells[i * 5 + j], screen[(20 + i) * 80 + 70 + j]);
    }
  }
  SwapRect(70, 20, 5, 3, cells.data());
  EXPECT_EQ(AllVideoCells(), screen);
  EXPECT_EQ(cells, array);
}

TEST_F(DirectScreenTest, FillRectSetsEveryCellOfTheRectangleOnly) {
  FillVideoWithPattern();
  auto expected = AllVideoCells();
  for (int r = 5; r < 8; ++r) {
    // A cell is the attribute in the high byte and the character in the low one: 0x4E and '*'
    // (0x2A) make 0x4E2A.
    for (int c = 10; c < 14; ++c) expected[r * 80 + c] = 0x4E2A;
  }
  FillRect(10, 5, 4, 3, '*', 0x4E);
  EXPECT_EQ(AllVideoCells(), expected);
}

TEST_F(DirectScreenTest, AddressingReadsPageOffsetAndColumnsAtEachOperation) {
  // PageOffset counts bytes and a cell takes two, so 4000 is cell 2000. VideoRead takes the cell's
  // index in video memory and does not add the page.
  Bios.PageOffset = 4000;  // page 1 of 80 x 25
  PutText(0, 0, "A", 0x07);
  EXPECT_EQ(VideoRead(2000), 0x0741);
  // With 40 columns the same page puts column 1, row 1 at 2000 + 40 + 1 = 2041. The values are
  // read anew by each call, with nothing to initialise in between.
  Bios.ScreenColumns = 40;
  PutText(1, 1, "B", 0x07);
  EXPECT_EQ(VideoRead(2000 + 40 + 1), 0x0742);
  Bios.PageOffset = 0;
  Bios.ScreenColumns = 80;
  // The first page stayed blank, so neither text was written without the page offset.
  EXPECT_EQ(VideoRead(0), BlankCell);
}

// Row 30 is below the 25 visible rows, but its cell, 30 * 80 + 3 = 2403, is still inside video
// memory, so it can be written and read back.
TEST_F(DirectScreenTest, RowsBelowTheScreenAreReachable) {
  PutText(3, 30, "x", 0x1F);
  EXPECT_EQ(VideoRead(30 * 80 + 3), 0x1F78);
  Cell cell = 0;
  SaveRect(3, 30, 1, 1, &cell);
  EXPECT_EQ(cell, 0x1F78);
}

TEST_F(DirectScreenTest, CellsBeyondVideoMemoryAreDroppedAndReadAsBlanks) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  // Row 220 of 80 columns starts at cell 17600, past the 16,384 cells.
  PutText(0, 220, "lost", 0x4F);
  FillRect(0, 220, 80, 35, '#', 0x4F);
  DrawTitledFrame(0, 230, 80, 20, " T ", 0x1F, 0x1E, 1);
  // None of these values is a blank. RestoreRect has nowhere to put them, and SwapRect then
  // replaces them with what it reads beyond the memory.
  Cell cells[4] = {1, 2, 3, 4};
  RestoreRect(10, 250, 2, 2, cells);
  SwapRect(10, 250, 2, 2, cells);
  EXPECT_EQ(AllVideoCells(), before);
  for (Cell cell : cells) EXPECT_EQ(cell, BlankCell);
}

TEST_F(DirectScreenTest, AllSixFrameStylesHaveTheirBytes) {
  // Each style is eight characters going clockwise from the top left corner: corner, top edge,
  // corner, right edge, corner, bottom edge, corner, left edge.
  const std::string styles[6] = {
      "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA", "\xD5\xCD\xB8\xB3\xD9\xC4\xC0\xB3",
      "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3", "\xDA\xC4\xB7\xBA\xBC\xCD\xD4\xB3", "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB",
  };
  for (uint8_t style = 0; style < 6; ++style) {
    SCOPED_TRACE(testing::Message() << "style " << int{style});
    EXPECT_EQ(std::string(FrameStyles[style]), styles[style]);
    ResetPc();
    DrawTitledFrame(10, 5, 4, 3, "", 0x1E, 0x4F, style);
    const std::string& s = styles[style];
    // A frame 4 wide has two edge cells between its corners, so each edge character appears twice.
    const std::string top = {s[0], s[1], s[1], s[2]};
    const std::string middle = {s[7], ' ', ' ', s[3]};
    const std::string bottom = {s[6], s[5], s[5], s[4]};
    EXPECT_EQ(VideoText(10, 5, 4), top);
    EXPECT_EQ(VideoText(10, 6, 4), middle);
    EXPECT_EQ(VideoText(10, 7, 4), bottom);
    for (int r = 5; r < 8; ++r) {
      for (int c = 10; c < 14; ++c) {
        // The two cells inside keep the 0x07 of the reset screen, because a frame draws only its
        // border.
        const bool inside = r == 6 && (c == 11 || c == 12);
        EXPECT_EQ(VideoAttribute(c, r), inside ? 0x07 : 0x1E) << c << "," << r;
      }
    }
  }
}

TEST_F(DirectScreenTest, FrameLeavesTheInsideAlone) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  // A 6 x 4 frame at (10, 5) encloses columns 11 to 14 of rows 6 and 7, and those cells must keep
  // both character and attribute.
  DrawFrame(10, 5, 6, 4, FrameStyles[0], 0x1E);
  for (int r = 6; r < 8; ++r) {
    for (int c = 11; c < 15; ++c) EXPECT_EQ(VideoCell(c, r), before[r * 80 + c]);
  }
}

TEST_F(DirectScreenTest, NarrowFramesShowTheCornersDrawnLast) {
  // Style characters A..H: top-left, top edge, top-right, right edge,
  // bottom-right, bottom edge, bottom-left, left edge.
  const std::string style = "ABCDEFGH";
  // Where edges share cells, the later one wins. At 3 x 1 the bottom row GFE covers the top row
  // ABC; at 1 x 3 the right side covers the left, so D shows and not H, and the bottom left corner
  // G covers E. A change in the drawing order changes these results.
  const struct {
    const char* Name;
    uint8_t Width, Height;
    std::vector<std::string> Rows;
  } cases[] = {
      {"1 x 1", 1, 1, {"G"}},
      {"3 x 1", 3, 1, {"GFE"}},
      {"1 x 3", 1, 3, {"C", "D", "G"}},
      {"2 x 2", 2, 2, {"AC", "GE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetPc();
    DrawFrame(20, 10, c.Width, c.Height, style, 0x07);
    for (size_t r = 0; r < c.Rows.size(); ++r) EXPECT_EQ(VideoText(20, 10 + static_cast<int>(r), c.Width), c.Rows[r]);
  }
}

TEST_F(DirectScreenTest, FrameWithAShortStyleTextLeavesCellsOfMissingCharacters) {
  FillVideoWithPattern();
  // Read before the frame is drawn: a missing style character must leave the old cell whole, not
  // put a blank there.
  const uint16_t bottomLeft = VideoCell(10, 7);
  const uint16_t bottomEdge = VideoCell(11, 7);
  const uint16_t leftEdge = VideoCell(10, 6);
  DrawFrame(10, 5, 3, 3, "ABCD", 0x07);  // no bottom-right, bottom, bottom-left, left
  EXPECT_EQ(VideoText(10, 5, 3), "ABC");
  EXPECT_EQ(VideoChar(12, 6), 'D');
  EXPECT_EQ(VideoChar(12, 7), 'D');  // the right edge, with no corner over it
  EXPECT_EQ(VideoCell(10, 7), bottomLeft);
  EXPECT_EQ(VideoCell(11, 7), bottomEdge);
  EXPECT_EQ(VideoCell(10, 6), leftEdge);
}

// The surplus is 10 - 3 = 7 cells, 3 of them before the title, so it covers columns 13 to 15 and
// the top edge goes on in the frame's attribute on both sides.
TEST_F(DirectScreenTest, TitledFrameCentresTheTitleInItsOwnAttribute) {
  DrawTitledFrame(10, 5, 10, 3, " T ", 0x1E, 0x4F, 0);
  EXPECT_EQ(VideoText(10, 5, 10), "\xDA\xC4\xC4 T \xC4\xC4\xC4\xBF");
  for (int c = 13; c < 16; ++c) EXPECT_EQ(VideoAttribute(c, 5), 0x4F);
  EXPECT_EQ(VideoAttribute(12, 5), 0x1E);
  EXPECT_EQ(VideoAttribute(16, 5), 0x1E);
}

TEST_F(DirectScreenTest, TitledFrameWithAnEmptyTitleHasAPlainTopEdge) {
  DrawTitledFrame(10, 5, 6, 3, "", 0x1E, 0x4F, 1);
  EXPECT_EQ(VideoText(10, 5, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
  // With no title to draw, its attribute 0x4F appears nowhere on the edge.
  for (int c = 10; c < 16; ++c) EXPECT_EQ(VideoAttribute(c, 5), 0x1E);
}

// The title is drawn over the finished top edge, so at full width it replaces the corners too. A
// longer one is cut to 6 cells, and column 16 beside the frame stays blank.
TEST_F(DirectScreenTest, TitleAsWideAsTheFrameCoversBothCorners) {
  DrawTitledFrame(10, 5, 6, 3, "ABCDEF", 0x1E, 0x4F, 1);
  EXPECT_EQ(VideoText(10, 5, 6), "ABCDEF");
  EXPECT_EQ(VideoAttribute(10, 5), 0x4F);
  EXPECT_EQ(VideoAttribute(15, 5), 0x4F);
  DrawTitledFrame(10, 5, 6, 3, "abcdefgh", 0x1E, 0x4F, 1);  // longer: cut
  EXPECT_EQ(VideoText(10, 5, 7), "abcdef ");
}

TEST_F(DirectScreenTest, TitledFrameWithAnUnknownStyleNumberDrawsTheSingleLine) {
  // The styles are numbered 0 to 5, so 6 is the first number without one and 255 the highest a
  // uint8_t can hold. Both fall back to style 0.
  DrawTitledFrame(10, 5, 3, 3, "", 0x1E, 0x1E, 6);
  EXPECT_EQ(VideoText(10, 5, 3), "\xDA\xC4\xBF");
  DrawTitledFrame(10, 5, 3, 3, "", 0x1E, 0x1E, 255);
  EXPECT_EQ(VideoText(10, 7, 3), "\xC0\xC4\xD9");
}

TEST_F(DirectScreenTest, PutCentredPutsTheOddSurplusCellToTheRight) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  // The start is 3 / 2 = 1 cell in, rounded down, so the text covers columns 11 to 14.
  PutCentred(10, 5, 7, "abcd", 0x4E);  // surplus 3: 1 before, 2 after
  EXPECT_EQ(VideoCell(10, 5), before[5 * 80 + 10]);
  EXPECT_EQ(VideoText(11, 5, 4), "abcd");
  for (int c = 11; c < 15; ++c) EXPECT_EQ(VideoAttribute(c, 5), 0x4E);
  EXPECT_EQ(VideoCell(15, 5), before[5 * 80 + 15]);  // cells beside the text stay
  EXPECT_EQ(VideoCell(16, 5), before[5 * 80 + 16]);
}

TEST_F(DirectScreenTest, PutCentredCutsALongTextToTheWidth) {
  FillVideoWithPattern();
  // Column 13 is the first cell past the field of three. It is read beforehand to show that the
  // cut text does not reach it.
  const uint16_t after = VideoCell(13, 5);
  PutCentred(10, 5, 3, "abcdef", 0x4E);
  EXPECT_EQ(VideoText(10, 5, 3), "abc");
  EXPECT_EQ(VideoCell(13, 5), after);
}

TEST_F(DirectScreenTest, PutTextRunsOnAtTheStartOfTheNextRow) {
  // Cells are addressed in one run: column 78 of row 3 is cell 318, so the third character goes to
  // 320, which is column 0 of row 4.
  PutText(78, 3, "abcd", 0x1F);
  EXPECT_EQ(VideoText(78, 3, 2), "ab");
  EXPECT_EQ(VideoText(0, 4, 2), "cd");
  EXPECT_EQ(VideoAttribute(1, 4), 0x1F);
}

TEST_F(DirectScreenTest, PutCharsKeepsTheColours) {
  // Four cells with different attributes, 0x10 to 0x13, so writing one colour over all of them
  // would be noticed.
  for (int c = 0; c < 4; ++c)
    VideoWrite(static_cast<uint32_t>(2 * 80 + 5 + c), static_cast<uint16_t>((0x10 + c) << 8 | '.'));
  PutChars(5, 2, "wxyz");
  EXPECT_EQ(VideoText(5, 2, 4), "wxyz");
  for (int c = 0; c < 4; ++c) EXPECT_EQ(VideoAttribute(5 + c, 2), 0x10 + c);
}

TEST_F(DirectScreenTest, CursorIsHiddenBelowTheScreenAndShaped) {
  BiosSetCursorPosition(10, 5);
  // Hiding moves the cursor to row 255, far below the 25 visible rows; its shape is set separately
  // by the two calls below.
  HideCursor();
  EXPECT_EQ(BiosCursorRow(), 255);
  CursorOverwrite();
  EXPECT_EQ(BiosCursorFirstLine(), 0x12);
  EXPECT_EQ(BiosCursorLastLine(), 0x1F);
  CursorInsert();
  EXPECT_EQ(BiosCursorFirstLine(), 0x1E);
  EXPECT_EQ(BiosCursorLastLine(), 0x1F);
}

}  // namespace
