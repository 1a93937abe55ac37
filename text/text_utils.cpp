// Text utilities shared by every part of the program.
#include "text/text_utils.h"

namespace {

// The first 255 characters of a text.
Text CutText(Text text) {
  if (text.size() > MaxTextLength) text.resize(MaxTextLength);
  return text;
}

// Plain char may be signed, so the case functions compare codes as unsigned; otherwise bytes from
// 80h up could be negative and miss their ranges.
uint8_t Code(char ch) { return static_cast<uint8_t>(ch); }
char FromCode(int code) { return static_cast<char>(static_cast<uint8_t>(code)); }

}  // namespace

Text RepeatChar(char ch, uint8_t count) { return Text(count, ch); }

Text PadRight(const Text& text, uint8_t width) {
  // A text already wide enough gets no blanks, but is still cut at 255 characters.
  if (width <= text.size()) return CutText(text);
  return text + Text(width - text.size(), ' ');
}

Text PadLeft(const Text& text, uint8_t width) {
  if (width <= text.size()) return CutText(text);
  return Text(width - text.size(), ' ') + text;
}

Text TrimBlanks(const Text& text) {
  size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  size_t last = text.size();
  while (last > first && text[last - 1] == ' ') --last;
  return CutText(text.substr(first, last - first));
}

char LowerCase(char ch) {
  const uint8_t c = Code(ch);
  if (c >= 0x41 && c <= 0x5A) return FromCode(c + 0x20);
  // Code page 866 keeps its small Cyrillic letters in two separate runs: 80h-8Fh map to A0h-AFh,
  // but 90h-9Fh map to E0h-EFh, hence the two distances.
  if (c >= 0x80 && c <= 0x8F) return FromCode(c + 0x20);
  if (c >= 0x90 && c <= 0x9F) return FromCode(c + 0x50);
  return ch;
}

char UpperCase(char ch) {
  const uint8_t c = Code(ch);
  if (c >= 0x61 && c <= 0x7A) return FromCode(c - 0x20);
  if (c >= 0xA0 && c <= 0xAF) return FromCode(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) return FromCode(c - 0x50);
  return ch;
}

Text EndOfText(const Text& text, uint8_t width) {
  if (text.size() <= width) return text;
  // With width 10 and 15 characters, the last 7 follow the dots, 10 in all. For widths up to 3
  // nothing is kept and the result is the three dots.
  const size_t kept = width > 3 ? width - 3u : 0u;
  return "..." + text.substr(text.size() - kept);
}

bool IsLatinLetter(char ch) {
  const uint8_t c = Code(ch);
  return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A);
}

Text TextFromBytes(const uint8_t* bytes, uint16_t maxLength) {
  Text text;
  if (bytes == nullptr) return text;  // no area, nothing to read
  // Both limits are tested before the byte is read, so an area of maxLength bytes without a zero
  // is not read past its end.
  while (text.size() < maxLength && text.size() < MaxTextLength && bytes[text.size()] != 0) {
    text += static_cast<char>(bytes[text.size()]);
  }
  return text;
}

Text IntToText(int32_t value, uint8_t radix) {
  if (radix < 2) radix = 10;  // no caller passes less; never divide by 0 or 1
  // The magnitude in 64 bits, so that the most negative value is exact.
  uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  Text digits;
  while (magnitude != 0) {
    // Digits come out lowest first, so each goes in front. Value 0 skips the loop and gets its "0"
    // below.
    digits.insert(digits.begin(), FromCode(0x30 + static_cast<int>(magnitude % radix)));
    magnitude /= radix;
  }
  if (digits.empty()) digits = "0";
  if (value < 0) digits.insert(digits.begin(), '-');
  return digits;
}
