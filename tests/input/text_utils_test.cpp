// The text utilities: padding, trimming, repeated characters, case mapping
// with the Cyrillic letters of code page 866, byte areas read as text and
// integers written as text, each as a table of cases.
#include "text/text_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Checks each text function by comparing its result with an expected value written out in a table
// or, for the character functions, worked out for all 256 codes. Bytes and Ch build texts and
// characters from numeric codes, which lets zero bytes and codes above 0x7F stand in the cases as
// plain numbers. The case mapping is tested both ways: chosen edge codes fix the exact results,
// and a full pass checks that the two directions undo each other.
Text Bytes(std::initializer_list<uint8_t> codes) {
  Text text;
  for (uint8_t code : codes) text += static_cast<char>(code);
  return text;
}

char Ch(uint8_t code) { return static_cast<char>(code); }

TEST(RepeatChar, CountCopies) {
  EXPECT_EQ(RepeatChar('Z', 0), "");
  EXPECT_EQ(RepeatChar(' ', 60), Text(60, ' '));
  // The expected text is built from a count because a literal of zero bytes would be read as a C
  // string and end at once.
  EXPECT_EQ(RepeatChar('\0', 3), Text(3, '\0'));
  EXPECT_EQ(RepeatChar('x', 255), Text(255, 'x'));
}

struct PadCase {
  Text Input;
  uint8_t Width;
  Text Right;
  Text Left;
};

// The width is a minimum: "abc" to 5 gains two blanks, while "abcdef" to 3 comes back whole. Zero
// bytes count as characters, so two of them padded to 3 gain one blank.
TEST(Pad, BlanksUpToTheWidthNeverShortened) {
  const std::vector<PadCase> cases = {
      {"abc", 5, "abc  ", "  abc"},
      {"abcdef", 3, "abcdef", "abcdef"},
      {"7", 3, "7  ", "  7"},
      {"abc", 3, "abc", "abc"},
      {"abc", 0, "abc", "abc"},
      {"", 0, "", ""},
      {"", 255, Text(255, ' '), Text(255, ' ')},
      {Text(255, 'q'), 255, Text(255, 'q'), Text(255, 'q')},
      {Text(2, '\0'), 3, Bytes({0, 0, ' '}), Bytes({' ', 0, 0})},
  };
  for (const PadCase& c : cases) {
    // The width is widened to int because a uint8_t would be printed as a character.
    EXPECT_EQ(PadRight(c.Input, c.Width), c.Right) << '"' << c.Input << "\" to " << int{c.Width};
    EXPECT_EQ(PadLeft(c.Input, c.Width), c.Left) << '"' << c.Input << "\" to " << int{c.Width};
  }
}

// The marker's three dots count towards the width. "dir/table.dbf" has 13 characters, so a width
// of 9 leaves room for the last six, "le.dbf".
TEST(EndOfText, WholeWhenItFitsOtherwiseItsEndAfterAMarker) {
  const struct {
    Text In;
    uint8_t Width;
    Text Out;
  } cases[] = {
      {"", 10, ""},
      {"table.dbf", 9, "table.dbf"},
      {"dir/table.dbf", 9, "...le.dbf"},
      {std::string(300, 'd') + "/end.dbf", 12, "...d/end.dbf"},
      {"abcdef", 4, "...f"},
  };
  for (const auto& c : cases) EXPECT_EQ(EndOfText(c.In, c.Width), c.Out) << c.In.size() << " in " << int(c.Width);
}

// Only the space character is trimmed. A tab or a zero byte at the edge stays and also protects
// whatever lies inside it.
TEST(TrimBlanks, OnlyLeadingAndTrailingBlanks) {
  const std::vector<std::pair<Text, Text>> cases = {
      {"", ""},
      {"   ", ""},
      {"a b", "a b"},
      {"  a b  ", "a b"},
      {" x", "x"},
      {"x ", "x"},
      {"\ta\t", "\ta\t"},
      {Bytes({' ', 0, 'a', 0, ' '}), Bytes({0, 'a', 0})},
      {Bytes({0xFF, ' '}), Bytes({0xFF})},
  };
  for (const auto& [input, trimmed] : cases) EXPECT_EQ(TrimBlanks(input), trimmed) << '"' << input << '"';
}

struct CaseMappingCase {
  uint8_t In;
  uint8_t Lower;
  uint8_t Upper;
};

TEST(CaseMapping, LatinAndCyrillicEdges) {
  // The Cyrillic capitals are one run, but their small letters are two: 0x80 to 0x8F map 0x20
  // higher (0x8F to 0xAF), and 0x90 to 0x9F map 0x50 higher (0x90 to 0xE0). The cases therefore
  // sit on both sides of each break.
  const std::vector<CaseMappingCase> cases = {
      {'A', 'a', 'A'},    {'Z', 'z', 'Z'},    {'a', 'a', 'A'},    {'z', 'z', 'Z'},
      {'@', '@', '@'},    {'[', '[', '['},    {'`', '`', '`'},    {'{', '{', '{'},
      {'1', '1', '1'},    {0x00, 0x00, 0x00}, {0x80, 0xA0, 0x80}, {0x8F, 0xAF, 0x8F},  // capitals A..P
      {0x90, 0xE0, 0x90}, {0x9F, 0xEF, 0x9F},                                          // capitals R..YA
      {0xA0, 0xA0, 0x80}, {0xAF, 0xAF, 0x8F},                                          // small a..p
      {0xE0, 0xE0, 0x90}, {0xE5, 0xE5, 0x95}, {0xEF, 0xEF, 0x9F},                      // small r..ya
      {0xF0, 0xF0, 0xF0}, {0xF1, 0xF1, 0xF1},                                          // YO and yo stay
      {0xB0, 0xB0, 0xB0}, {0xC4, 0xC4, 0xC4}, {0xDF, 0xDF, 0xDF},                      // box drawing
      {0x7F, 0x7F, 0x7F}, {0xFF, 0xFF, 0xFF},
  };
  for (const CaseMappingCase& c : cases) {
    EXPECT_EQ(LowerCase(Ch(c.In)), Ch(c.Lower)) << std::hex << int{c.In};
    EXPECT_EQ(UpperCase(Ch(c.In)), Ch(c.Upper)) << std::hex << int{c.In};
  }
}

TEST(CaseMapping, ExactInversesAndEveryOtherCodeUnchanged) {
  const auto isCapital = [](int c) { return (c >= 0x41 && c <= 0x5A) || (c >= 0x80 && c <= 0x9F); };
  const auto isSmall = [](int c) {
    return (c >= 0x61 && c <= 0x7A) || (c >= 0xA0 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
  };
  // The counter is an int, since a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    const char ch = Ch(static_cast<uint8_t>(code));
    if (isCapital(code)) {
      // The round trip fails if two capitals share a small letter, which checking single results
      // for being lower case would not show.
      EXPECT_EQ(UpperCase(LowerCase(ch)), ch) << std::hex << code;
      EXPECT_EQ(UpperCase(ch), ch) << std::hex << code;
    } else if (isSmall(code)) {
      EXPECT_EQ(LowerCase(UpperCase(ch)), ch) << std::hex << code;
      EXPECT_EQ(LowerCase(ch), ch) << std::hex << code;
    } else {
      // Codes outside both sets, among them the pair 0xF0 and 0xF1, must pass through both
      // functions untouched.
      EXPECT_EQ(LowerCase(ch), ch) << std::hex << code;
      EXPECT_EQ(UpperCase(ch), ch) << std::hex << code;
    }
  }
}

TEST(IsLatinLetter, OnlyAToZInBothCases) {
  for (int code = 0; code < 256; ++code) {
    // Cyrillic codes expect false here even though the case mapping treats them as letters.
    const bool latin = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    EXPECT_EQ(IsLatinLetter(Ch(static_cast<uint8_t>(code))), latin) << std::hex << code;
  }
}

struct BytesCase {
  const char* Name;
  std::vector<uint8_t> Area;
  // May be larger than the area where a zero byte inside it ends the text first.
  uint16_t MaxLength;
  size_t ExpectLength;  // the result is that many bytes from the start of the area
};

TEST(TextFromBytes, EndsAtZeroMaxLengthOr255) {
  const std::vector<uint8_t> elevenLetters = {'F', 'I', 'E', 'L', 'D', '_', 'N', 'A', 'M', 'E', 'S'};
  // With no zero byte and a limit of 400, only the cap of 255 can end this text.
  std::vector<uint8_t> longArea(400, 'x');
  std::vector<uint8_t> tenThenZero(12, 0xE0);
  // The zero at index 10 must stop the read, because the limit of 65535 reaches far past the 12
  // bytes.
  tenThenZero[10] = 0;
  const std::vector<BytesCase> cases = {
      {"FirstByteZero", {0, 'a', 'b'}, 11, 0},
      {"FirstByteZeroMaxZero", {0, 'a'}, 0, 0},
      {"ElevenOfEleven", elevenLetters, 11, 11},
      {"MaxLengthZero", elevenLetters, 0, 0},
      {"StopsAfterMaxLength", elevenLetters, 4, 4},
      {"StopsBeforeZero", {'a', 'b', 0, 'c'}, 11, 2},
      {"KeepsBlanksAndHighBytes", {' ', 0xFF, ' ', 0x80, 0}, 11, 4},
      {"NeverMoreThan255", longArea, 400, 255},
      {"LargeMaxLengthStopsAtZero", tenThenZero, 65535, 10},
  };
  for (const BytesCase& c : cases) {
    const Text expect(c.Area.begin(), c.Area.begin() + static_cast<std::ptrdiff_t>(c.ExpectLength));
    EXPECT_EQ(TextFromBytes(c.Area.data(), c.MaxLength), expect) << c.Name;
  }
  EXPECT_EQ(TextFromBytes(nullptr, 11), "") << "no area";
}

// Digits above 9 continue in character order after '9', so 10 is ':' and 15 is '?'; 26 in radix 16
// is 1 and 10, hence "1:". A negative value is a minus sign and its magnitude in every radix.
// INT32_MIN is the edge, as its magnitude 2147483648 does not fit in an int32_t.
TEST(IntToText, DigitsSignAndRadix) {
  const std::vector<std::tuple<int32_t, uint8_t, Text>> cases = {
      {0, 10, "0"},
      {-45, 10, "-45"},
      {7, 10, "7"},
      {1000, 10, "1000"},
      {INT32_MAX, 10, "2147483647"},
      {INT32_MIN, 10, "-2147483648"},
      {INT32_MIN + 1, 10, "-2147483647"},
      {-1, 10, "-1"},
      {26, 16, "1:"},
      {10, 16, ":"},
      {11, 16, ";"},
      {15, 16, "?"},
      {255, 16, "??"},
      {INT32_MIN, 16, "-80000000"},
      {INT32_MAX, 16, "7???????"},
      {5, 2, "101"},
      {0, 2, "0"},
      {INT32_MIN, 2, "-1" + Text(31, '0')},
      {-8, 8, "-10"},
  };
  for (const auto& [value, radix, text] : cases) {
    EXPECT_EQ(IntToText(value, radix), text) << value << " in radix " << int{radix};
  }
}

}  // namespace
