// Glyph tables and UTF-8 conversion of the PC character set.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display_text.h"

namespace {

const std::vector<CodePage> BothPages = {CodePage::Cp866, CodePage::Cp437};

bool IsControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

TEST(GlyphTables, EveryByteIsAPrintableGlyphOfItsOwn) {
  for (const CodePage page : BothPages) {
    for (int byte = 0; byte < 256; ++byte) {
      const char32_t glyph = GlyphFor(static_cast<uint8_t>(byte), page);
      EXPECT_FALSE(IsControl(glyph)) << std::hex << byte;
      EXPECT_FALSE(glyph >= 0xD800 && glyph <= 0xDFFF) << std::hex << byte;
      if (byte == 0) continue;  // 0x00 shares the blank with 0x20
      EXPECT_EQ(CodePageByteFor(glyph, page), byte) << std::hex << byte;
    }
  }
}

TEST(GlyphTables, SpotChecks) {
  struct Spot {
    uint8_t Byte;
    char32_t Cp866, Cp437;
  };
  const std::vector<Spot> spots = {
      {0x00, U' ', U' '}, {0x01, U'☺', U'☺'}, {0x07, U'•', U'•'},           {0x0A, U'◙', U'◙'}, {0x1B, U'←', U'←'},
      {0x1F, U'▼', U'▼'}, {0x41, U'A', U'A'}, {0x7F, U'⌂', U'⌂'},           {0x80, U'А', U'Ç'}, {0xA6, U'ж', U'ª'},
      {0xB0, U'░', U'░'}, {0xB3, U'│', U'│'}, {0xC4, U'─', U'─'},           {0xC9, U'╔', U'╔'}, {0xCD, U'═', U'═'},
      {0xDB, U'█', U'█'}, {0xDF, U'▀', U'▀'}, {0xE0, U'р', U'α'},           {0xE1, U'с', U'ß'}, {0xF0, U'Ё', U'≡'},
      {0xFC, U'№', U'ⁿ'}, {0xFE, U'■', U'■'}, {0xFF, U'\u00A0', U'\u00A0'},
  };
  for (const Spot& spot : spots) {
    EXPECT_EQ(GlyphFor(spot.Byte, CodePage::Cp866), spot.Cp866) << std::hex << int(spot.Byte);
    EXPECT_EQ(GlyphFor(spot.Byte, CodePage::Cp437), spot.Cp437) << std::hex << int(spot.Byte);
  }
}

TEST(GlyphTables, LineDrawingIsTheSameInBothPages) {
  for (int byte = 0xB0; byte <= 0xDF; ++byte) {
    EXPECT_EQ(GlyphFor(static_cast<uint8_t>(byte), CodePage::Cp866),
              GlyphFor(static_cast<uint8_t>(byte), CodePage::Cp437));
  }
  EXPECT_EQ(GlyphFor(0xFE, CodePage::Cp866), GlyphFor(0xFE, CodePage::Cp437));
}

TEST(Utf8ToCodePage, TextsForTheScreen) {
  struct Case {
    std::string Utf8;
    CodePage Page;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {"PLAIN.DBF", CodePage::Cp866, "PLAIN.DBF"},
      {"Жёлтый.dbf", CodePage::Cp866, "\x86\xF1\xAB\xE2\xEB\xA9.dbf"},
      {"Жёлтый.dbf", CodePage::Cp437, "??????.dbf"},
      {"Käse.dbf", CodePage::Cp437, "K\x84se.dbf"},
      {"€uro", CodePage::Cp866, "?uro"},
      {"a\xff"
       "b",
       CodePage::Cp866, "a?b"},  // not UTF-8
      {"a\xc0\xaf"
       "b",
       CodePage::Cp866, "a??b"},  // overlong '/'
      {"a\xed\xa0\x80"
       "b",
       CodePage::Cp866, "a???b"},  // surrogate
      {"cut\xd0", CodePage::Cp866, "cut?"},
      {"\xf0\x9f\x98\x80", CodePage::Cp866, "?"},  // outside the code page
      {"\xe2\x95\x94", CodePage::Cp866, "\xC9"},   // ╔
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageTextFromUtf8(c.Utf8, c.Page), c.Expected) << c.Utf8;
}

// A file name shown on the screen never holds a byte the console acts on:
// control characters, and the PC glyphs that share their bytes, show as '?'.
// Every case means the same in both code pages.
TEST(ScreenTextOfANameTest, BytesBelowBlankShowAsQuestionMarks) {
  struct Case {
    std::string Utf8;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {"A\nB\rC\aD\bE.DBF", "A?B?C?D?E.DBF"},
      {"esc\x1b[2J.dbf", "esc?[2J.dbf"},
      {"tab\there", "tab?here"},
      {"\xe2\x98\xba.dbf", "?.dbf"},         // the smiley of byte 01h
      {"\xe2\x97\x99\xe2\x99\xaa", "??"},    // the glyphs of line feed and carriage return
      {"\xe2\x8c\x82 ~.dbf", "\x7f ~.dbf"},  // the house of 7Fh stays
      {"PLAIN.DBF", "PLAIN.DBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenTextFromUtf8(c.Utf8), c.Expected) << c.Utf8;
}

TEST(Utf8, EncodesAndReadsBack) {
  for (const char32_t codePoint : {U'A', U'\u00A0', U'ж', U'╔', U'⌂', U'\U0001F600'}) {
    std::string bytes;
    AppendUtf8(bytes, codePoint);
    const Utf8Step step = ReadUtf8(bytes);
    EXPECT_EQ(step.CodePoint, codePoint);
    EXPECT_EQ(step.Length, bytes.size());
    if (bytes.size() > 1) {
      EXPECT_EQ(ReadUtf8(std::string_view(bytes).substr(0, bytes.size() - 1)).Length, 0u);
    }
  }
  std::string surrogate;
  AppendUtf8(surrogate, 0xD800);
  EXPECT_EQ(surrogate, "\xef\xbf\xbd");
}

}  // namespace
