// The one reading of a table file's header and field descriptors (their
// layout is in dbf_layout.h): the editor's open and the table check both
// decode them here, by the named offsets below.
#pragma once

#include <cstdint>

#include "table/dbf_layout.h"

// Header bytes (32 at offset 0).
constexpr uint16_t VersionOffset = 0;
constexpr uint16_t UpdateYearOffset = 1;
constexpr uint16_t UpdateMonthOffset = 2;
constexpr uint16_t UpdateDayOffset = 3;
constexpr uint16_t HeaderSizeOffset = 8;
constexpr uint16_t RecordSizeOffset = 10;
constexpr uint16_t TableFlagsOffset = 28;
// RecordCountOffset (4) and LanguageDriverOffset (29): dbf_layout.h.

// Field descriptor bytes (32 each).
constexpr uint16_t FieldTypeOffset = 11;
constexpr uint16_t FieldLengthOffset = 16;
constexpr uint16_t FieldDecimalsOffset = 17;
constexpr uint16_t FieldFlagsOffset = 18;

// Table flags (header byte 28, Visual FoxPro and dBASE IV).
constexpr uint8_t HasStructuralIndexFlag = 0x01;
constexpr uint8_t HasMemoFlag = 0x02;

struct DbfHeader {
  uint8_t Version = 0;  // the file type byte
  uint8_t UpdateYear = 0;
  uint8_t UpdateMonth = 0;
  uint8_t UpdateDay = 0;
  uint32_t RecordCount = 0;  // as stored: the table's count is signed, past 2^31 - 1 no table's
  uint16_t HeaderSize = 0;
  uint16_t RecordSize = 0;
  uint8_t TableFlags = 0;
  uint8_t LanguageDriver = 0;
};

// The header's 32 bytes (HeaderBytes of them at bytes).
DbfHeader DecodeHeader(const uint8_t* bytes);

// How many 32-byte descriptors a header of this size has room for:
// (HeaderSize - 1) div 32 - 1, below 0 for a header of 32 bytes or less.
int DescriptorSlots(uint16_t headerSize);

// A descriptor's 32 bytes (DescriptorBytes of them at bytes): name, type
// letter, length (byte 16 only; see OpenBase for long character fields),
// decimals and flags. Offset is left 0.
FieldDesc DecodeDescriptor(const uint8_t* bytes);
