// Table text on the screen: every stored character one cell, the PC's own
// byte where the screen's code page has the character, the second character
// set otherwise, and one replacement cell for whatever cannot be shown.
#include "screen/table_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/cell_buffer.h"

namespace {

const TableEncoding& Page(uint16_t number) { return *EncodingOfNumber(number); }

std::vector<Cell> Cells(const Text& text, CharacterSet characters) {
  std::vector<Cell> cells;
  for (size_t at = 0; at < text.size();) {
    const ShownCharacter shown = ShowCharacterAt(text, at, characters, 0x1F);
    cells.push_back(shown.Shown);
    at += shown.Length;
  }
  return cells;
}

constexpr Cell Pc(uint8_t byte) { return 0x1F00 | byte; }
constexpr Cell Glyph(char32_t codePoint) { return TableGlyphCell(codePoint, 0x1F); }

TEST(TableText, EachStoredCharacterIsOneCell) {
  // 1251 "Жё": Cyrillic the PC's 866 has, as its bytes.
  EXPECT_EQ(Cells("\xC6\xB8", &Page(1251)), (std::vector<Cell>{Pc(0x86), Pc(0xF1)}));
  // 1252 "Ãë€": Ã and € are not in 866, ë is not either.
  EXPECT_EQ(Cells("\xC3\xEB\x80", &Page(1252)), (std::vector<Cell>{Glyph(0xC3), Glyph(0xEB), Glyph(0x20AC)}));
  // UTF-8 "Aé Ж" and a CJK character (two columns): one marked cell.
  EXPECT_EQ(Cells("A\xC3\xA9 \xD0\x96\xE4\xB8\xAD", &Page(65001)),
            (std::vector<Cell>{Pc('A'), Glyph(0xE9), Pc(' '), Pc(0x86), Glyph(0xFFFD)}));
  // Cut inside a character, and a byte that is not UTF-8.
  EXPECT_EQ(Cells("ab\xD0", &Page(65001)), (std::vector<Cell>{Pc('a'), Pc('b'), Glyph(0xFFFD)}));
  EXPECT_EQ(Cells("\xFF"
                  "a",
                  &Page(65001)),
            (std::vector<Cell>{Glyph(0xFFFD), Pc('a')}));
  // The PC's own characters: bytes as they are.
  EXPECT_EQ(Cells("\x86\xB3", PcCharacters), (std::vector<Cell>{Pc(0x86), Pc(0xB3)}));
}

TEST(TableText, FaultsSayWhyATextCannotBeShown) {
  EXPECT_EQ(FirstShowFault("Gamma \xC3\x9Cn\xC3\xAF"
                           "code",
                           &Page(65001)),
            ShowFault::None);
  EXPECT_EQ(FirstShowFault("ab\xE2\x82", &Page(65001)), ShowFault::Cut);
  EXPECT_EQ(FirstShowFault("a\xC0\xAF", &Page(65001)), ShowFault::Malformed);  // overlong '/'
  EXPECT_EQ(FirstShowFault("\xE4\xB8\xAD", &Page(65001)), ShowFault::NoTerminalForm);
  EXPECT_EQ(FirstShowFault("e\xCC\x81", &Page(65001)), ShowFault::NoTerminalForm);  // combining accent
  EXPECT_EQ(FirstShowFault("\x81", &Page(1252)), ShowFault::NotInPage);
  EXPECT_EQ(FirstShowFault("\x81\xFF", PcCharacters), ShowFault::None);
}

TEST(TableText, WidthsCutsAndPaddingCountCells) {
  const CharacterSet utf8 = &Page(65001);
  const Text text = "\xD0\x96\xD1\x83\xD0\xBA!";  // "Жук!"
  EXPECT_EQ(ShownWidth(text, utf8), 4u);
  EXPECT_EQ(CutToWidth(text, 2, utf8), "\xD0\x96\xD1\x83");
  EXPECT_EQ(PadToWidth(text, 6, utf8), text + "  ");
  EXPECT_EQ(ShownWidth(text, &Page(1251)), text.size());
}

// A text that ends inside a character of three bytes (a UTF-8 value cut at
// its field's end) takes the same cells whatever follows it, so padding it
// gives the width asked for. Found by fuzz_text_layer: "\xE8\x88" took one
// cell alone and two once a blank followed, one too many in a grid column.
TEST(TableText, TextEndingInsideACharacterKeepsItsWidthWhenPadded) {
  const CharacterSet utf8 = &Page(65001);
  for (const Text& text : {Text("ab\xE2\x82"), Text("\xE8\x88"), Text("\xF0\x9F\x98"), Text("\xE8\x88\xD0[")}) {
    const size_t width = ShownWidth(text, utf8);
    EXPECT_EQ(width, ShownWidth(text + " ", utf8) - 1) << text;
    for (size_t asked = 0; asked <= width + 3; ++asked) {
      const Text cut = CutToWidth(text, asked, utf8);
      EXPECT_EQ(ShownWidth(PadToWidth(cut, asked, utf8), utf8), asked) << text << " " << asked;
    }
  }
  EXPECT_EQ(FirstShowFault("ab\xE2\x82", utf8), ShowFault::Cut);
  EXPECT_EQ(Cells("\xE8\x88", utf8), (std::vector<Cell>{Glyph(0xFFFD), Glyph(0xFFFD)}));
}

TEST(TableText, CellBufferWritesTableTextAndWrapsByCells) {
  CellBuffer pane;
  pane.NewCellBuffer(4, 2, 0x1F);
  pane.Characters = &Page(65001);
  pane.CellWrite("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // five "é"
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pane.Cells[i], Glyph(0xE9)) << i;
  EXPECT_EQ(pane.CursorColumn, 1);
  EXPECT_EQ(pane.CursorRow, 1);
}

}  // namespace
