// The text left on the console at the end: rows down to the cursor's row,
// or the whole screen and the closing line.
#include "platform/terminal/closing_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"

namespace {

void PutRow(int row, const std::string& bytes, uint8_t attribute = 0x07) {
  for (size_t column = 0; column < bytes.size(); ++column) {
    VideoWrite(CellIndex(uint32_t(column), uint32_t(row)),
               static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(bytes[column])));
  }
}

class ClosingTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPc(); }
};

TEST_F(ClosingTextTest, RowsDownToABlankCursorRowEndWithTheRowAbove) {
  PutRow(1, "\xDA\xC4\xBF  ");
  PutRow(2, "  Ok   ");
  BiosSetCursorPosition(0, 3);
  EXPECT_EQ(ClosingText(CodePage::Cp866), "\n┌─┐\n  Ok\n");
}

TEST_F(ClosingTextTest, ANonBlankCursorRowIsPrintedToo) {
  PutRow(0, "  Base Error : Open Error");
  BiosSetCursorPosition(25, 0);
  EXPECT_EQ(ClosingText(CodePage::Cp866), "  Base Error : Open Error\n");
}

TEST_F(ClosingTextTest, RowsBelowTheCursorAreLeftOut) {
  PutRow(0, "kept");
  PutRow(5, "not printed");
  BiosSetCursorPosition(0, 1);
  EXPECT_EQ(ClosingText(CodePage::Cp866), "kept\n");
}

TEST_F(ClosingTextTest, AHiddenCursorPrintsDownToTheLastNonBlankRow) {
  PutRow(0, "title");
  PutRow(24, "last row");
  BiosSetCursorPosition(0, 255);
  std::string expected = "title\n";
  for (int row = 1; row < 24; ++row) expected += "\n";
  EXPECT_EQ(ClosingText(CodePage::Cp866), expected + "last row\n");
}

// A closing line follows the whole screen on a row of its own, wherever
// the cursor is, its bytes shown as the screen's glyphs.
TEST_F(ClosingTextTest, AClosingLineComesBelowTheWholeScreen) {
  PutRow(0, "title");
  PutRow(12, "grid \xB3 row");
  PutRow(24, "key bar");
  BiosSetCursorPosition(30, 9);
  SetClosingLine("Base Error : Write Error \x1b");
  std::string expected = "title\n";
  for (int row = 1; row < 24; ++row) expected += row == 12 ? "grid │ row\n" : "\n";
  EXPECT_EQ(ClosingText(CodePage::Cp866), expected + "key bar\nBase Error : Write Error ←\n");
}

TEST_F(ClosingTextTest, ControlBytesComeOutAsGlyphsNeverAsControls) {
  PutRow(0, std::string("\x1b]0;x\x07\x1b[2J\x00\x00", 12));
  BiosSetCursorPosition(0, 1);
  EXPECT_EQ(ClosingText(CodePage::Cp866), "←]0;x•←[2J\n");
}

TEST_F(ClosingTextTest, LettersFollowTheCodePage) {
  PutRow(0, "\x80\xA6");
  BiosSetCursorPosition(0, 1);
  EXPECT_EQ(ClosingText(CodePage::Cp866), "Аж\n");
  EXPECT_EQ(ClosingText(CodePage::Cp437), "Çª\n");
}

}  // namespace
