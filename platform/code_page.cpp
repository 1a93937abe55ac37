// Glyph tables of the PC character set, one-column characters and UTF-8
// conversion.
#include "platform/code_page.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/glyph_tables.h"

namespace {

// 0x00-0x7F: a blank, the PC glyphs of the control codes, ASCII, the house.
constexpr std::array<char32_t, 128> LowerHalf = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
};

// 0x80-0xFF: the code page's letters and line drawing, the same generated
// tables a table's text in code page 437 or 866 is read through.
const char16_t* UpperHalfOf(CodePage codePage) { return codePage == CodePage::Cp437 ? Cp437UpperHalf : Cp866UpperHalf; }

// Stands in for whatever cannot be shown or decoded: a table glyph wider than a column, a
// malformed byte, a code point UTF-8 cannot carry. CodePageTextFromUtf8 turns it into '?'.
constexpr char32_t ReplacementCharacter = 0xFFFD;

}  // namespace

// The environment is read at the first call only; a later change of the variable has no effect, so
// the code page stays the same for the whole run. Anything but exactly "437", unset included,
// selects 866.
CodePage ActiveCodePage() {
  static const CodePage chosen = [] {
    const char* setting = std::getenv("DORVEX_CODEPAGE");
    return (setting != nullptr && std::strcmp(setting, "437") == 0) ? CodePage::Cp437 : CodePage::Cp866;
  }();
  return chosen;
}

uint16_t ActiveCodePageNumber() { return ActiveCodePage() == CodePage::Cp437 ? 437 : 866; }

char32_t GlyphFor(uint8_t byte, CodePage codePage) {
  if (byte < 0x80) return LowerHalf[byte];
  return UpperHalfOf(codePage)[byte - 0x80];
}

// A non-zero upper half of the cell is a table character's own code point and wins over the low
// byte; with a zero upper half the low byte goes through the code page. So 00000041h gives 'A',
// and bits 8 to 15 play no part either way.
char32_t GlyphOfCell(uint32_t cell, CodePage codePage) {
  const char32_t tableGlyph = cell >> 16;
  if (tableGlyph == 0) return GlyphFor(static_cast<uint8_t>(cell & 0xFF), codePage);
  // Only characters drawn in one column ever stand in a cell.
  return ShowsInOneColumn(tableGlyph) ? tableGlyph : ReplacementCharacter;
}

// A binary search that relies on OneColumnRanges being sorted by First without overlaps.
// upper_bound finds the first range starting after codePoint, so only the range before it can hold
// the character.
bool ShowsInOneColumn(char32_t codePoint) {
  if (codePoint > 0xFFFF) return false;
  const OneColumnRange* end = OneColumnRanges + OneColumnRangeCount;
  const OneColumnRange* range = std::upper_bound(
      OneColumnRanges, end, codePoint, [](char32_t value, const OneColumnRange& r) { return value < r.First; });
  // When the search stops at the first range, codePoint lies before them all and there is no range
  // - 1 to look at.
  return range != OneColumnRanges && codePoint <= (range - 1)->Last;
}

// Tries the bytes in ascending order, so the lowest match wins. Starting at 1 matters: byte 0 also
// shows as a blank, and a space would otherwise come back as 00h instead of 20h.
std::optional<uint8_t> CodePageByteFor(char32_t codePoint, CodePage codePage) {
  for (int byte = 1; byte < 256; ++byte) {
    if (GlyphFor(static_cast<uint8_t>(byte), codePage) == codePoint) return static_cast<uint8_t>(byte);
  }
  return std::nullopt;
}

// A Length of 0 means the bytes ended before the character did, while a malformed sequence takes
// one byte, so that decoding resumes at the very next one.
Utf8Step ReadUtf8(std::string_view bytes) {
  const Utf8Step malformed{ReplacementCharacter, 1};
  if (bytes.empty()) return {0, 0};
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t codePoint = 0;
  char32_t smallest = 0;
  // C0h and C1h could only start overlong forms, and F5h upwards only values past 10FFFFh, so they
  // are malformed as lead bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, smallest = 0x10000;
  } else {
    return malformed;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {0, 0};
    const auto next = static_cast<uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return malformed;
    codePoint = (codePoint << 6) | (next & 0x3F);
    // Overlong forms and surrogates are visible after the second byte.
    if (i == 1) {
      // The two bounds span every value the remaining bytes could still give. E0 80 spans 0 to
      // 3Fh, below 800h; ED A0 spans D800h to D83Fh, all surrogates; F4 90 starts at 110000h. Each
      // is refused at once, without waiting for further bytes.
      const char32_t lowestPossible = codePoint << (6 * (length - 2));
      const char32_t highestPossible = ((codePoint + 1) << (6 * (length - 2))) - 1;
      if (highestPossible < smallest || lowestPossible > 0x10FFFF) return malformed;
      if (lowestPossible >= 0xD800 && highestPossible <= 0xDFFF) return malformed;
    }
  }
  return {codePoint, length};
}

std::string CodePageTextFromUtf8(std::string_view utf8, CodePage codePage) {
  std::string text;
  while (!utf8.empty()) {
    Utf8Step step = ReadUtf8(utf8);
    // Taking the whole rest as one character also ends the loop, which a step of length 0 never
    // would: 41 E2 82 becomes "A?".
    if (step.Length == 0) step = {ReplacementCharacter, utf8.size()};  // cut short at the end
    // ASCII skips the glyph search, because there the control codes stand for pictures: a line
    // feed would find no byte and turn into '?'.
    if (step.CodePoint < 0x80) {
      text += static_cast<char>(step.CodePoint);
    } else {
      const std::optional<uint8_t> byte = CodePageByteFor(step.CodePoint, codePage);
      text += byte ? static_cast<char>(*byte) : '?';
    }
    utf8.remove_prefix(step.Length);
  }
  return text;
}

// Surrogates and values past 10FFFFh are replaced first, so what is appended is valid UTF-8.
// U+0416, for example, becomes D0 96.
void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = ReplacementCharacter;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}
