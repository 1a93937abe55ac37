// The cell buffer: clearing in the current attribute, writing with wrapping,
// line ends, the overflow marker, placed texts and positions outside it.
#include "screen/cell_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/screen/screen_fixture.h"

namespace {

using CellBufferTest = ScreenTest;

// Rows lie one after another in Cells, so row 1 of a buffer 10 wide starts at Cells[10]. The mask
// keeps the low byte, the character, and drops the attribute above it. The row is not checked, so
// it must lie inside the buffer.
std::string RowText(const CellBuffer& buffer, int row) {
  std::string text;
  for (int c = 0; c < buffer.Width; ++c) text += static_cast<char>(buffer.Cells[row * buffer.Width + c] & 0xFF);
  return text;
}

// The attribute is the high byte of a cell: 0x4E20 is a blank in 0x4E.
uint8_t AttributeAt(const CellBuffer& buffer, int column, int row) {
  return static_cast<uint8_t>(buffer.Cells[row * buffer.Width + column] >> 8);
}

// Returns a copy, so a state taken before some writes can be compared with the buffer after them.
std::vector<Cell> AllCells(const CellBuffer& buffer) {
  return std::vector<Cell>(buffer.Cells.get(), buffer.Cells.get() + buffer.Width * buffer.Height);
}

// One step of a case: something done to the buffer, or a check of what it
// holds at that point.
struct Step {
  enum Kind {
    Write,
    WriteLine,
    SetAttribute,
    PlaceCursor,
    PutAt,
    Fill,
    Clear,
    // From here on the kinds only check; the seven above change the buffer.
    RowIs,
    AttributeIs,
    CursorIs,
    AllCellsAre
  };
  // What decides which of the fields below are read; the others keep their defaults.
  Kind What;
  std::string Text = "";
  int Column = 0;
  int Row = 0;
  Cell Value = 0;  // an attribute, a character or (AllCellsAre) a cell
};

// These small makers let the table below read like a script. Designated initialisers must name the
// fields in the order Step declares them, so moving a field there means changing the makers too.
Step Write(std::string text) { return {.What = Step::Write, .Text = std::move(text)}; }
Step WriteLine(std::string text) { return {.What = Step::WriteLine, .Text = std::move(text)}; }
Step SetAttribute(uint8_t attribute) { return {.What = Step::SetAttribute, .Value = attribute}; }
Step PlaceCursor(int column, int row) { return {.What = Step::PlaceCursor, .Column = column, .Row = row}; }
Step PutAt(int column, int row, std::string text, uint8_t attribute) {
  return {.What = Step::PutAt, .Text = std::move(text), .Column = column, .Row = row, .Value = attribute};
}
// The cast through uint8_t keeps a character above 0x7F from being sign-extended into the high
// byte of Value where char is signed.
Step Fill(char ch) { return {.What = Step::Fill, .Value = static_cast<uint8_t>(ch)}; }
Step Clear() { return {.What = Step::Clear}; }
Step RowIs(int row, std::string text) { return {.What = Step::RowIs, .Text = std::move(text), .Row = row}; }
Step AttributeIs(int column, int row, uint8_t attribute) {
  return {.What = Step::AttributeIs, .Column = column, .Row = row, .Value = attribute};
}
Step CursorIs(int column, int row) { return {.What = Step::CursorIs, .Column = column, .Row = row}; }
Step AllCellsAre(Cell cell) { return {.What = Step::AllCellsAre, .Value = cell}; }

// One buffer, given by its size and starting attribute, and the steps run on it in order. Name
// becomes part of the test's name, so it must be unique and hold only letters and digits.
struct BufferCase {
  const char* Name;
  uint8_t Width;
  uint8_t Height;
  uint8_t Attribute;
  std::vector<Step> Steps;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name and not
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const BufferCase& c) { return out << c.Name; }

// The overflow case writes 25 letters into 20 cells. The first 20 fill both rows; after that each
// further letter lands in the last cell, with " >>" in the three cells before it, so the second
// row ends as "klmnop >>y". The marker keeps the background of the current attribute and takes
// light red: 0x1F gives 0x1C, 0x70 gives 0x7C. A row filled to its edge already puts the cursor on
// the next row, so the empty WriteLine after it moves nothing.
const std::vector<BufferCase> BufferCases = {
    {"NewCellBufferIsBlankInItsAttributeWithTheCursorHome", 78, 21, 0x1F, {AllCellsAre(0x1F20), CursorIs(0, 0)}},
    {"ClearCellBufferUsesTheAttributeSetJustBefore",
     10,
     3,
     0x1F,
     {Write("abc"), SetAttribute(0x4E), Clear(), AllCellsAre(0x4E20), CursorIs(0, 0)}},
    {"FillCellBufferPutsTheCharacterEverywhereAndTheCursorHome",
     4,
     2,
     0x1F,
     {PlaceCursor(2, 1), Fill('#'), AllCellsAre(0x1F23), CursorIs(0, 0)}},
    {"CellWriteWrapsAndColoursWithTheCurrentAttribute",
     10,
     3,
     0x1F,
     {Write("abcdefgh"), SetAttribute(0x1E), Write("ijkl"), RowIs(0, "abcdefghij"), RowIs(1, "kl        "),
      AttributeIs(7, 0, 0x1F), AttributeIs(8, 0, 0x1E), AttributeIs(1, 1, 0x1E), CursorIs(2, 1)}},
    {"CellWriteStoresControlCharactersAsCharacters",
     10,
     2,
     0x1F,
     {Write("\a\b\n\r"), RowIs(0, "\a\b\n\r      "), CursorIs(4, 0)}},
    {"TextEndingAtTheRightEdgeGetsNoEmptyRowAfterIt",
     10,
     3,
     0x1F,
     {Write("0123456789"), CursorIs(0, 1), WriteLine(""), CursorIs(0, 1), WriteLine("0123456789"), CursorIs(0, 2)}},
    {"CellWriteLineGoesToTheNextRow",
     10,
     3,
     0x1F,
     {WriteLine("abc"), WriteLine("de"), RowIs(0, "abc       "), RowIs(1, "de        "), CursorIs(0, 2)}},
    {"CellWriteLineOnTheLastRowLeavesTheCursorAtTheTextsEnd",
     10,
     3,
     0x1F,
     {PlaceCursor(0, 2), WriteLine("abc"), CursorIs(3, 2), WriteLine("de"), RowIs(2, "abcde     "), CursorIs(5, 2)}},
    {"FullBufferShowsTheOverflowMarkerBeforeTheLatestCharacter",
     10,
     2,
     0x1F,
     {Write("abcdefghijklmnopqrstuvwxy"), RowIs(0, "abcdefghij"), RowIs(1, "klmnop >>y"), AttributeIs(0, 1, 0x1F),
      AttributeIs(1, 1, 0x1F), AttributeIs(2, 1, 0x1F), AttributeIs(3, 1, 0x1F), AttributeIs(4, 1, 0x1F),
      AttributeIs(5, 1, 0x1F), AttributeIs(6, 1, 0x1C), AttributeIs(7, 1, 0x1C),
      AttributeIs(8, 1, 0x1C),  // the marker in light red on blue
      AttributeIs(9, 1, 0x1F), CursorIs(9, 1),
      // A further character: the same cell, the marker again.
      SetAttribute(0x70), Write("z"), RowIs(1, "klmnop >>z"), AttributeIs(6, 1, 0x7C), AttributeIs(9, 1, 0x70),
      CursorIs(9, 1)}},
    {"ABufferNarrowerThanTheMarkerOverflowsWithoutOne", 2, 1, 0x1F, {Write("abc"), RowIs(0, "ac"), CursorIs(1, 0)}},
    {"CellPutAtStopsAtTheRightEdgeAndMovesNothing",
     10,
     2,
     0x1F,
     {PlaceCursor(2, 1), PutAt(7, 0, "abcdef", 0x4E), RowIs(0, "       abc"),
      RowIs(1, "          "),  // nothing ran on into the next row
      AttributeIs(7, 0, 0x4E), CursorIs(2, 1)}},
    {"WritingAtACursorOutsideTheBufferStaysInsideIt",
     10,
     2,
     0x1F,
     {PlaceCursor(200, 0), Write("x"),  // dropped; the cursor then wraps to row 1
      RowIs(0, "          "), CursorIs(0, 1), PlaceCursor(3, 40),
      Write("y"),  // dropped; past the last row counts as full
      RowIs(0, "          "), RowIs(1, "       >> "), CursorIs(9, 1), Write("z"), RowIs(1, "       >>z")}},
};

// The fixture is already a GoogleTest class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CellBufferCases : public CellBufferTest, public ::testing::WithParamInterface<BufferCase> {};

// All steps of a case work on the same buffer, so each check sees the result of everything before
// it. The checks are EXPECTs: a failed one does not stop the later steps.
TEST_P(CellBufferCases, StepsLeaveTheCellsAndTheCursor) {
  const BufferCase& c = GetParam();
  CellBuffer buffer;
  buffer.NewCellBuffer(c.Width, c.Height, c.Attribute);
  EXPECT_EQ(buffer.Width, c.Width);
  EXPECT_EQ(buffer.Height, c.Height);
  uint8_t attribute = c.Attribute;  // what Attribute must hold: PutAt and writes never change it
  for (size_t i = 0; i < c.Steps.size(); ++i) {
    const Step& step = c.Steps[i];
    // Steps are numbered from 1 in failure messages, in the order the table lists them.
    SCOPED_TRACE("step " + std::to_string(i + 1));
    switch (step.What) {
      case Step::Write:
        buffer.CellWrite(step.Text);
        break;
      case Step::WriteLine:
        buffer.CellWriteLine(step.Text);
        break;
      case Step::SetAttribute:
        attribute = static_cast<uint8_t>(step.Value);
        buffer.Attribute = attribute;
        break;
      case Step::PlaceCursor:
        // The cursor is set directly in the fields, which lets a case put it outside the buffer,
        // such as column 200 of 10. Table values must fit in 0 to 255 or the cast changes them.
        buffer.CursorColumn = static_cast<uint8_t>(step.Column);
        buffer.CursorRow = static_cast<uint8_t>(step.Row);
        break;
      case Step::PutAt:
        buffer.CellPutAt(static_cast<uint8_t>(step.Column), static_cast<uint8_t>(step.Row), step.Text,
                         static_cast<uint8_t>(step.Value));
        break;
      case Step::Fill:
        buffer.FillCellBuffer(static_cast<char>(step.Value));
        break;
      case Step::Clear:
        buffer.ClearCellBuffer();
        break;
      case Step::RowIs:
        EXPECT_EQ(RowText(buffer, step.Row), step.Text);
        break;
      case Step::AttributeIs:
        EXPECT_EQ(AttributeAt(buffer, step.Column, step.Row), step.Value) << "cell " << step.Column << "," << step.Row;
        break;
      case Step::CursorIs:
        EXPECT_EQ(buffer.CursorColumn, step.Column);
        EXPECT_EQ(buffer.CursorRow, step.Row);
        break;
      case Step::AllCellsAre:
        // The expected vector has one entry for each cell, so the size is compared as well: 78 x
        // 21 needs 1638 equal cells.
        EXPECT_EQ(AllCells(buffer), std::vector<Cell>(size_t{c.Width} * c.Height, step.Value));
        break;
    }
    // Checked after every step, so a write that left the marker's colour behind in Attribute would
    // show at the step that did it.
    EXPECT_EQ(buffer.Attribute, attribute);
  }
}

// The name function replaces GoogleTest's numbering, so a single case can be picked by name with a
// filter.
INSTANTIATE_TEST_SUITE_P(Steps, CellBufferCases, ::testing::ValuesIn(BufferCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(CellBufferTest, CellPutAtOutsideTheBufferIsDropped) {
  CellBuffer buffer;
  buffer.NewCellBuffer(10, 2, 0x1F);
  const auto before = AllCells(buffer);
  // One column too far, one row too far, and both far outside. Column 10 of row 0 matters most:
  // its flat index, 10, is a real cell, the first of row 1, so a check of the index alone would
  // let it through.
  const uint8_t places[][2] = {{10, 0}, {0, 2}, {255, 255}, {200, 1}};
  for (const auto& place : places) buffer.CellPutAt(place[0], place[1], "xyz", 0x4E);
  EXPECT_EQ(AllCells(buffer), before);
}

TEST_F(CellBufferTest, ShowCellBufferCopiesTheWholePaneOntoTheScreen) {
  FillVideoWithPattern();
  auto expected = AllVideoCells();
  CellBuffer buffer;
  buffer.NewCellBuffer(5, 2, 0x1F);
  buffer.CellWrite("hello");
  // "hello" has filled the row of five, so the next character goes to row 1 in the new attribute
  // and shows on the screen at column 1, row 3.
  buffer.Attribute = 0x4E;
  buffer.CellWrite("w");
  for (int r = 0; r < 2; ++r) {
    // The pane's top left goes to column 1, row 2, so its cell (0, 0) lands at index 2 * 80 + 1 =
    // 161 and its second row starts at 241. Everything else must keep the pattern.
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
  // With no cells and a size of 0 x 0, each of these calls must return without touching memory.
  // The video comparison at the end shows that ShowCellBuffer drew nothing either.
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
  // Called again with no FreeCellBuffer in between. The new buffer has 4 x 3 = 12 blank cells in
  // 0x70, and the cursor, which stood at column 3 after "abc", is back at 0.
  buffer.NewCellBuffer(4, 3, 0x70);
  EXPECT_EQ(AllCells(buffer), std::vector<Cell>(12, 0x7020));
  EXPECT_EQ(buffer.CursorColumn, 0);
}

}  // namespace
