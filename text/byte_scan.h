// Questions about every byte of a text, answered eight bytes at a time:
// the export asks them of each value, so they must cost little more than
// reading the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace byte_scan {

constexpr uint64_t Ones = 0x0101010101010101ULL;
constexpr uint64_t Highs = 0x8080808080808080ULL;

inline uint64_t Word(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The high bit of exactly the bytes of the word that are zero.
inline uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t Lows = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((word & Lows) + Lows) | word | Lows);
}

// The high bit of each byte of the word that is below n (n at most 128).
inline uint64_t BytesBelow(uint64_t word, uint8_t n) { return (word - Ones * n) & ~word & Highs; }
// The high bit of each byte that equals value (and perhaps of the byte
// after one that does: only ever asked whether any does).
inline uint64_t BytesEqual(uint64_t word, uint8_t value) { return BytesBelow(word ^ (Ones * value), 1); }

}  // namespace byte_scan

// The length of text without the blanks and zero bytes at its end.
inline size_t LengthWithoutPadding(std::string_view text) {
  using namespace byte_scan;
  size_t length = text.size();
  for (; length >= 8; length -= 8) {
    const uint64_t word = Word(text.data() + length - 8);
    const uint64_t kept = ~(ZeroBytes(word) | ZeroBytes(word ^ (Ones * ' '))) & Highs;
    if (kept != 0) return length - 8 + static_cast<size_t>((63 - __builtin_clzll(kept)) / 8) + 1;
  }
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0')) --length;
  return length;
}

// True when every byte is ASCII (below 80h). A text of 8 bytes or more ends
// with a word that overlaps the one before it.
inline bool IsAscii(std::string_view text) {
  using namespace byte_scan;
  if (text.size() < 8) {
    for (const char ch : text)
      if (static_cast<uint8_t>(ch) >= 0x80) return false;
    return true;
  }
  uint64_t high = Word(text.data() + text.size() - 8);
  for (size_t at = 0; at + 8 <= text.size(); at += 8) high |= Word(text.data() + at);
  return (high & Highs) == 0;
}

// True when every byte is printable ASCII (20h..7Eh) other than the three
// given: a text that no quoting or escaping changes.
inline bool IsPlainAsciiWithout(std::string_view text, char a, char b, char c) {
  using namespace byte_scan;
  if (text.size() < 8) {
    for (const char ch : text) {
      const auto byte = static_cast<uint8_t>(ch);
      if (byte < 0x20 || byte >= 0x7F || ch == a || ch == b || ch == c) return false;
    }
    return true;
  }
  const auto plain = [&](uint64_t word) {
    return ((word & Highs) | BytesBelow(word, 0x20) | BytesEqual(word, 0x7F) |
            BytesEqual(word, static_cast<uint8_t>(a)) | BytesEqual(word, static_cast<uint8_t>(b)) |
            BytesEqual(word, static_cast<uint8_t>(c))) == 0;
  };
  for (size_t at = 0; at + 8 <= text.size(); at += 8)
    if (!plain(Word(text.data() + at))) return false;
  return plain(Word(text.data() + text.size() - 8));
}
