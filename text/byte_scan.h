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

// The high bit of each byte of the word that is below n (n at most 128).
inline uint64_t BytesBelow(uint64_t word, uint8_t n) { return (word - Ones * n) & ~word & Highs; }
// The high bit of each byte that equals value (and perhaps of the byte
// after one that does: only ever asked whether any does).
inline uint64_t BytesEqual(uint64_t word, uint8_t value) { return BytesBelow(word ^ (Ones * value), 1); }

}  // namespace byte_scan

// The length of text without the blanks and zero bytes at its end.
inline size_t LengthWithoutPadding(std::string_view text) {
  size_t length = text.size();
  while (length >= 8) {
    const uint64_t word = byte_scan::Word(text.data() + length - 8);
    if (word != byte_scan::Ones * ' ' && word != 0) break;
    length -= 8;
  }
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0')) --length;
  return length;
}

// True when every byte is ASCII (below 80h).
inline bool IsAscii(std::string_view text) {
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8)
    if ((byte_scan::Word(text.data() + at) & byte_scan::Highs) != 0) return false;
  for (; at < text.size(); ++at)
    if (static_cast<uint8_t>(text[at]) >= 0x80) return false;
  return true;
}

// True when every byte is printable ASCII (20h..7Eh) other than the three
// given: a text that no quoting or escaping changes.
inline bool IsPlainAsciiWithout(std::string_view text, char a, char b, char c) {
  using namespace byte_scan;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    const uint64_t word = Word(text.data() + at);
    if (((word & Highs) | BytesBelow(word, 0x20) | BytesEqual(word, 0x7F) | BytesEqual(word, static_cast<uint8_t>(a)) |
         BytesEqual(word, static_cast<uint8_t>(b)) | BytesEqual(word, static_cast<uint8_t>(c))) != 0)
      return false;
  }
  for (; at < text.size(); ++at) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x20 || byte >= 0x7F || text[at] == a || text[at] == b || text[at] == c) return false;
  }
  return true;
}
