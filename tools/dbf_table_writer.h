// Lays out a small dBASE III table in memory: the 32-byte header, one
// 32-byte descriptor per field, the 0x0D terminator, the fixed-length
// records with their deletion flags and the closing 0x1A end marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DbfFieldSpec {
  std::string Name;  // at most 10 characters, stored padded with zero bytes
  char Type;         // 'C', 'N', 'D' or 'L'
  uint8_t Length;
  uint8_t Decimals;  // digits after the point; 0 for every type but 'N'
};

struct DbfDate {
  uint16_t Year;  // 1900 to 2155, stored as years since 1900
  uint8_t Month;
  uint8_t Day;
};

// One record: its values as text, one per field in field order. Character
// values are padded with blanks on the right, numbers on the left; a date is
// eight digits YYYYMMDD or empty (stored as blanks); a logical is one letter.
struct DbfRow {
  bool Deleted;
  std::vector<std::string> Values;
};

// The whole file. Throws std::invalid_argument when a field or a value does
// not fit the layout (a name too long, a value wider than its field, a
// number whose decimals do not match its field, a wrong count of values),
// so that a mistake in the data never turns into a damaged file.
std::vector<uint8_t> BuildDbfTable(const std::vector<DbfFieldSpec>& fields, DbfDate lastUpdate,
                                   const std::vector<DbfRow>& rows);
