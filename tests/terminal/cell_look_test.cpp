// From a PC cell to glyph, colour pair and attributes, on terminals with 16
// colours, 8 colours and none.
#include "platform/terminal/cell_look.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr TerminalColours Sixteen{256, 65536};
constexpr TerminalColours Eight{8, 64};
constexpr TerminalColours Monochrome{0, 0};

uint16_t Cell(uint8_t attribute, uint8_t character = 'A') {
  return static_cast<uint16_t>((attribute << 8) | character);
}

TEST(CellLook, PcColoursInAnsiOrder) {
  // PC: blue 1, green 2, cyan 3, red 4, magenta 5, brown 6. ANSI: red 1, green 2,
  // yellow 3, blue 4, magenta 5, cyan 6.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColour(pc), expected[pc]) << pc;
}

TEST(CellLook, SixteenColoursGiveEveryAttributeItsOwnPair) {
  ASSERT_TRUE(HasSixteenColours(Sixteen));
  std::set<int> pairs;
  for (int attribute = 0; attribute < 256; ++attribute) {
    const CellLook look = LookOfCell(Cell(static_cast<uint8_t>(attribute)), Sixteen, CodePage::Cp866);
    EXPECT_FALSE(look.Bold);
    ASSERT_GE(look.Pair, 0);
    ASSERT_LT(look.Pair, ColourPairCount(Sixteen));
    pairs.insert(look.Pair);
    const PairColour colour = PairColours(look.Pair, Sixteen);
    EXPECT_EQ(colour.Foreground, AnsiColour(attribute & 15)) << attribute;
    EXPECT_EQ(colour.Background, AnsiColour(attribute >> 4)) << attribute;
  }
  EXPECT_EQ(pairs.size(), 256u);
  EXPECT_EQ(LookOfCell(Cell(0x07), Sixteen, CodePage::Cp866).Pair, 0);  // curses' fixed grey on black
}

TEST(CellLook, EightColoursShowBrightForegroundsAsBoldAndNoBrightBackgrounds) {
  EXPECT_FALSE(HasSixteenColours(Eight));
  EXPECT_EQ(ColourPairCount(Eight), 64);
  for (int attribute = 0; attribute < 256; ++attribute) {
    const CellLook look = LookOfCell(Cell(static_cast<uint8_t>(attribute)), Eight, CodePage::Cp866);
    ASSERT_LT(look.Pair, 64);
    EXPECT_EQ(look.Bold, (attribute & 8) != 0) << attribute;
    const PairColour colour = PairColours(look.Pair, Eight);
    EXPECT_EQ(colour.Foreground, AnsiColour(attribute & 7)) << attribute;
    EXPECT_EQ(colour.Background, AnsiColour((attribute >> 4) & 7)) << attribute;
  }
  // White on blue (1Fh): grey pair made bold.
  const CellLook whiteOnBlue = LookOfCell(Cell(0x1F), Eight, CodePage::Cp866);
  EXPECT_TRUE(whiteOnBlue.Bold);
  EXPECT_EQ(PairColours(whiteOnBlue.Pair, Eight).Foreground, 7);
  EXPECT_EQ(PairColours(whiteOnBlue.Pair, Eight).Background, 4);
}

TEST(CellLook, WithoutColoursLightBackgroundsAreReversed) {
  EXPECT_EQ(ColourPairCount(Monochrome), 0);
  EXPECT_EQ(LookOfCell(Cell(0x70), Monochrome, CodePage::Cp866), (CellLook{U'A', 0, false, true}));
  EXPECT_EQ(LookOfCell(Cell(0x0F), Monochrome, CodePage::Cp866), (CellLook{U'A', 0, true, false}));
  EXPECT_EQ(LookOfCell(Cell(0x1F), Monochrome, CodePage::Cp866), (CellLook{U'A', 0, true, false}));
}

// Without colours the editor's cells that only colour told apart stay
// distinct: the current cell and an edited value (cyan) in standout, the F2
// highlight (light green on black) underlined, grey backgrounds reversed.
TEST(CellLook, WithoutColoursEveryRoleOfTheScreenStaysDistinct) {
  const struct {
    const char* Role;
    uint8_t Attribute;
    bool Bold, Reverse, Standout, Underline;
  } cases[] = {
      {"pane value", 0x1F, true, false, false, false},    {"current cell", 0x3A, true, false, true, false},
      {"edited value", 0x3F, true, false, true, false},   {"title line", 0x70, false, true, false, false},
      {"field name", 0x1A, true, false, false, false},    {"F2 row", 0x5F, true, false, false, false},
      {"F2 highlight", 0x0A, true, false, false, true},   {"dialog frame", 0x17, false, false, false, false},
      {"console text", 0x07, false, false, false, false}, {"bright console", 0x0F, true, false, false, false},
  };
  for (const auto& c : cases) {
    const CellLook look = LookOfCell(Cell(c.Attribute), Monochrome, CodePage::Cp866);
    EXPECT_EQ(look.Bold, c.Bold) << c.Role;
    EXPECT_EQ(look.Reverse, c.Reverse) << c.Role;
    EXPECT_EQ(look.Standout, c.Standout) << c.Role;
    EXPECT_EQ(look.Underline, c.Underline) << c.Role;
  }
}

TEST(CellLook, GlyphComesFromTheCodePage) {
  EXPECT_EQ(LookOfCell(Cell(0x1F, 0x1B), Sixteen, CodePage::Cp866).Glyph, U'←');
  EXPECT_EQ(LookOfCell(Cell(0x1F, 0x80), Sixteen, CodePage::Cp866).Glyph, U'А');
  EXPECT_EQ(LookOfCell(Cell(0x1F, 0x80), Sixteen, CodePage::Cp437).Glyph, U'Ç');
  EXPECT_EQ(LookOfCell(Cell(0x1F, 0x00), Sixteen, CodePage::Cp437).Glyph, U' ');
}

}  // namespace
