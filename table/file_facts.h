// Small texts around the table: field type names, the name, size and date of
// a file as its directory entry gives them, and date conversions between
// table dates (YYYYMMDD) and shown dates (MM/DD/YY).
#pragma once

#include <cstdint>

#include "text/text_utils.h"

// Date settings: constants of the program.
constexpr uint8_t DayFirst = 0;  // 0: month before day
constexpr char DateSeparator = '/';
constexpr uint8_t YearDigits = 2;

// "Character", "Numeric", ... for upper-case C N L D M F G P; any other
// letter comes back as itself.
Text FieldTypeName(char letter);
// The last path component, whole (name and extension as they stand); the
// directory part ends at the last '\', ':' or '/'.
Text FileNameOf(const Text& path);
// Size of the first directory entry matching path, 64-bit; 0 when none
// matches.
uint64_t FileSizeOf(const Text& path);
// Modification date of that entry as FormatDate gives it; "../../.." when
// none matches.
Text FileDateText(const Text& path);
// MM/DD/YY with the settings above, at most 10 characters.
Text FormatDate(uint16_t year, uint16_t month, uint16_t day);
// YYYYMMDD -> MM/DD/YY; missing positions give empty pieces.
Text DbfDateToDisplay(const Text& text);
// MM/DD/YY -> 19YYMMDD.
Text DisplayDateToDbf(const Text& text);
