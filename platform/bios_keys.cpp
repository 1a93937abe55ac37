// Scan codes of typed characters: the US layout for ASCII, the Russian
// (JCUKEN) layout for the Cyrillic letters of code page 866.
#include "platform/bios_keys.h"

#include <array>
#include <cstring>

namespace {

// Scan code of the US key that types each ASCII character (shifted or not).
constexpr std::array<uint8_t, 128> UsScanCodes = [] {
  std::array<uint8_t, 128> codes{};
  const auto set = [&codes](const char* chars, uint8_t first) {
    for (size_t i = 0; chars[i] != 0; ++i) codes[static_cast<uint8_t>(chars[i])] = static_cast<uint8_t>(first + i);
  };
  set("1234567890-=", 0x02);
  set("!@#$%^&*()_+", 0x02);
  set("qwertyuiop[]", 0x10);
  set("QWERTYUIOP{}", 0x10);
  set("asdfghjkl;'`", 0x1E);
  set("ASDFGHJKL:\"~", 0x1E);
  set("zxcvbnm,./", 0x2C);
  set("ZXCVBNM<>?", 0x2C);
  codes['\\'] = codes['|'] = 0x2B;
  codes[' '] = 0x39;
  codes[0x1B] = 0x01;
  codes[0x09] = 0x0F;
  codes[0x0D] = 0x1C;
  codes[0x7F] = 0x0E;
  // Control characters come from Ctrl and a letter key.
  const char* letters = "abcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < 26; ++i) {
    if (codes[i + 1] == 0) codes[i + 1] = codes[static_cast<uint8_t>(letters[i])];
  }
  return codes;
}();

// The US key under each Cyrillic letter of the Russian layout, in code page
// 866 order: small letters A0h-AFh, then E0h-EFh.
constexpr const char* RussianKeysLow = "f,dult;pbqrkvyjg";
constexpr const char* RussianKeysHigh = "hcnea[wxio]sm'.z";
constexpr uint8_t OtherScanCode = 0x39;

uint8_t RussianScanCode(uint8_t character) {
  const auto scanOf = [](char usKey) { return UsScanCodes[static_cast<uint8_t>(usKey)]; };
  if (character >= 0x80 && character <= 0x8F) return scanOf(RussianKeysLow[character - 0x80]);
  if (character >= 0x90 && character <= 0x9F) return scanOf(RussianKeysHigh[character - 0x90]);
  if (character >= 0xA0 && character <= 0xAF) return scanOf(RussianKeysLow[character - 0xA0]);
  if (character >= 0xE0 && character <= 0xEF) return scanOf(RussianKeysHigh[character - 0xE0]);
  if (character == 0xF0 || character == 0xF1) return scanOf('`');
  return OtherScanCode;
}

}  // namespace

uint16_t KeyWordForCharacter(uint8_t character) {
  uint8_t scan = character < 0x80 ? UsScanCodes[character] : RussianScanCode(character);
  if (scan == 0) scan = OtherScanCode;
  return static_cast<uint16_t>((scan << 8) | character);
}
