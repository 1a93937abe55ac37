// The text left on the console at the end: rows down to the cursor's row,
// or the whole screen and the closing line.
#include "platform/terminal/closing_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc.h"

namespace {

void PutRow(int row, const std::string& bytes, uint8_t attribute = 0x07) {
  for (size_t column = 0; column < bytes.size(); ++column) {
    VideoWrite(CellIndex(uint32_t(column), uint32_t(row)),
               static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(bytes[column])));
  }
}

// Rows 1 to 23 of a screen whose first and last rows hold text: empty lines,
// but for the rows given.
std::string MiddleRows(const std::vector<std::pair<int, std::string>>& shown = {}) {
  std::string rows;
  for (int row = 1; row < 24; ++row) {
    std::string line;
    for (const auto& [at, text] : shown)
      if (at == row) line = text;
    rows += line + "\n";
  }
  return rows;
}

struct ClosingCase {
  const char* Name;
  std::vector<std::pair<int, std::string>> Rows;  // screen row and the bytes written from column 0
  uint8_t CursorColumn = 0;
  uint8_t CursorRow = 0;
  std::string ClosingLine = "";  // none when empty
  CodePage Page = CodePage::Cp866;
  std::string Expected;
};

std::ostream& operator<<(std::ostream& out, const ClosingCase& c) { return out << c.Name; }

const std::vector<ClosingCase> ClosingCases = {
    {.Name = "RowsDownToABlankCursorRowEndWithTheRowAbove",
     .Rows = {{1, "\xDA\xC4\xBF  "}, {2, "  Ok   "}},
     .CursorRow = 3,
     .Expected = "\n┌─┐\n  Ok\n"},
    {.Name = "ANonBlankCursorRowIsPrintedToo",
     .Rows = {{0, "  Base Error : Open Error"}},
     .CursorColumn = 25,
     .Expected = "  Base Error : Open Error\n"},
    {.Name = "RowsBelowTheCursorAreLeftOut",
     .Rows = {{0, "kept"}, {5, "not printed"}},
     .CursorRow = 1,
     .Expected = "kept\n"},
    {.Name = "AHiddenCursorPrintsDownToTheLastNonBlankRow",
     .Rows = {{0, "title"}, {24, "last row"}},
     .CursorRow = 255,
     .Expected = "title\n" + MiddleRows() + "last row\n"},
    // A closing line follows the whole screen on a row of its own, wherever
    // the cursor is, its bytes shown as the screen's glyphs.
    {.Name = "AClosingLineComesBelowTheWholeScreen",
     .Rows = {{0, "title"}, {12, "grid \xB3 row"}, {24, "key bar"}},
     .CursorColumn = 30,
     .CursorRow = 9,
     .ClosingLine = "Base Error : Write Error \x1b",
     .Expected = "title\n" + MiddleRows({{12, "grid │ row"}}) + "key bar\nBase Error : Write Error ←\n"},
    {.Name = "ControlBytesComeOutAsGlyphsNeverAsControls",
     .Rows = {{0, std::string("\x1b]0;x\x07\x1b[2J\x00\x00", 12)}},
     .CursorRow = 1,
     .Expected = "←]0;x•←[2J\n"},
    {.Name = "LettersFollowTheCodePage866", .Rows = {{0, "\x80\xA6"}}, .CursorRow = 1, .Expected = "Аж\n"},
    {.Name = "LettersFollowTheCodePage437",
     .Rows = {{0, "\x80\xA6"}},
     .CursorRow = 1,
     .Page = CodePage::Cp437,
     .Expected = "Çª\n"},
};

class ClosingTextCases : public ::testing::TestWithParam<ClosingCase> {
 protected:
  void SetUp() override { ResetPc(); }
};

TEST_P(ClosingTextCases, ScreenAndCursorGiveTheText) {
  const ClosingCase& c = GetParam();
  for (const auto& [row, bytes] : c.Rows) PutRow(row, bytes);
  BiosSetCursorPosition(c.CursorColumn, c.CursorRow);
  if (!c.ClosingLine.empty()) SetClosingLine(c.ClosingLine);
  EXPECT_EQ(ClosingText(c.Page), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, ClosingTextCases, ::testing::ValuesIn(ClosingCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

}  // namespace
