// The closing text, read from the emulated PC's video memory.
#include "platform/terminal/closing_text.h"

#include <vector>

#include "platform/pc.h"

namespace {

std::string RowText(int row, CodePage codePage) {
  std::vector<char32_t> glyphs;
  for (uint32_t column = 0; column < Bios.ScreenColumns; ++column) {
    glyphs.push_back(GlyphOfCell(VideoRead(CellIndex(column, uint32_t(row))), codePage));
  }
  while (!glyphs.empty() && glyphs.back() == U' ') glyphs.pop_back();
  std::string text;
  for (const char32_t glyph : glyphs) AppendUtf8(text, glyph);
  return text;
}

}  // namespace

std::string ClosingText(CodePage codePage) {
  const int rowCount = Bios.LastRowIndex + 1;
  std::vector<std::string> rows;
  for (int row = 0; row < rowCount; ++row) rows.push_back(RowText(row, codePage));

  if (!ClosingLine().empty()) {
    // The whole final screen, then the line on a row of its own below it.
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    // A line feed in it starts a second line (a failure's reason).
    for (const char ch : ClosingLine()) {
      if (ch == '\n') {
        text += '\n';
      } else {
        AppendUtf8(text, GlyphFor(static_cast<uint8_t>(ch), codePage));
      }
    }
    return text + "\n";
  }

  size_t printed = 0;  // rows ended by a line feed
  std::string cursorRowText;
  const bool cursorShown = BiosCursorRow() < rowCount;
  if (cursorShown) {
    printed = BiosCursorRow();
    cursorRowText = rows[printed];
  } else {
    printed = rows.size();
    while (printed > 0 && rows[printed - 1].empty()) --printed;
  }
  std::string text;
  for (size_t row = 0; row < printed; ++row) text += rows[row] + "\n";
  if (!cursorRowText.empty()) text += cursorRowText + "\n";
  return text;
}
