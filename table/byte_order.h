// The byte orders of the numbers in table and memo file headers: DBF
// headers, dBASE memo headers and FoxPro block pointers are little-endian;
// FoxPro memo headers are big-endian.
#pragma once

#include <cstdint>

// The little-endian 16-bit number at bytes.
inline uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// The big-endian 16-bit number at bytes.
inline uint16_t BigEndianWord(const uint8_t* bytes) { return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]); }

// The little-endian 32-bit number at bytes.
inline uint32_t Long(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Stores value at bytes as a little-endian 16-bit number.
inline void PutWord(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Stores value at bytes as a little-endian 32-bit number.
inline void PutLong(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The big-endian 32-bit number at bytes.
inline uint32_t BigEndianLong(const uint8_t* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}
