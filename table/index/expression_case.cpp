// Case changes of stored text, letter by letter, through the code page's
// characters: the Latin-1 and Latin Extended-A letters, Greek and Cyrillic,
// each with its one other case.
#include "table/index/expression_case.h"

#include <string>

namespace {

char32_t UpperOf(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return ch - 32;
  if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 32;
  if (ch == 0xFF) return 0x178;
  if (ch >= 0x100 && ch <= 0x17F) {
    const bool evenUpper = (ch <= 0x137) || (ch >= 0x14A && ch <= 0x177);
    const bool oddUpper = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
    if (evenUpper && ch % 2 == 1) return ch - 1;
    if (oddUpper && ch % 2 == 0) return ch - 1;
    return ch;
  }
  if (ch >= 0x3B1 && ch <= 0x3C9 && ch != 0x3C2) return ch - 32;
  if (ch >= 0x430 && ch <= 0x44F) return ch - 32;
  if (ch >= 0x450 && ch <= 0x45F) return ch - 80;
  if (ch >= 0x490 && ch <= 0x4BF && ch % 2 == 1) return ch - 1;  // Ukrainian ґ and the like
  return ch;
}

char32_t LowerOf(char32_t ch) {
  if (ch >= U'A' && ch <= U'Z') return ch + 32;
  if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 32;
  if (ch == 0x178) return 0xFF;
  if (ch >= 0x100 && ch <= 0x17F) {
    const bool evenUpper = (ch <= 0x137) || (ch >= 0x14A && ch <= 0x177);
    const bool oddUpper = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
    if (evenUpper && ch % 2 == 0) return ch + 1;
    if (oddUpper && ch % 2 == 1) return ch + 1;
    return ch;
  }
  if (ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2) return ch + 32;
  if (ch >= 0x410 && ch <= 0x42F) return ch + 32;
  if (ch >= 0x400 && ch <= 0x40F) return ch + 80;
  if (ch >= 0x490 && ch <= 0x4BF && ch % 2 == 0) return ch + 1;
  return ch;
}

}  // namespace

std::string ChangeCase(const std::string& text, bool toUpper, ExpressionDialect dialect,
                       const TableEncoding& encoding) {
  std::string result = text;
  const bool wholePage = dialect == ExpressionDialect::FoxPro && !encoding.IsUtf8();
  for (char& byte : result) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      if (toUpper && byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 32);
      if (!toUpper && byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + 32);
      continue;
    }
    if (!wholePage) continue;
    const StoredCharacter stored = ReadStoredCharacter(encoding, std::string_view(&byte, 1));
    if (stored.Fault != CharacterFault::None) continue;
    const char32_t changed = toUpper ? UpperOf(stored.CodePoint) : LowerOf(stored.CodePoint);
    std::string out;
    if (changed != stored.CodePoint && AppendStoredCharacter(encoding, changed, out) && out.size() == 1) byte = out[0];
  }
  return result;
}
