// Small texts around the table: the name, size and date of a file as its
// directory entry gives them, and date conversions between table dates
// (YYYYMMDD) and shown dates (MM/DD/YY).
#pragma once

#include <cstdint>

#include "text/text_utils.h"

// Date settings: constants of the program.
constexpr uint8_t DayFirst = 0;  // 0: month before day
constexpr char DateSeparator = '/';
constexpr uint8_t YearDigits = 2;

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

// A shown date as the date dialog holds it: no digit at all, some of its
// six digits (MM, DD, YY) missing, or all six there.
enum class ShownDateState : uint8_t { Blank, Partial, Complete };
ShownDateState StateOfShownDate(const Text& shown);
// The table date YYYYMMDD of a complete shown date. The century is the
// stored date's when the two year digits are the stored ones; otherwise the
// year is the one within the window from 79 years before currentYear to 20
// years after it (in 2026: 47-99 are 1947-1999, 00-46 are 2000-2046).
Text ShownDateToDbf(const Text& shown, const Text& stored, uint16_t currentYear);
// True when YYYYMMDD is a calendar date: eight digits, month 1 to 12, day 1
// to the month's last (29 February only in leap years).
bool IsCalendarDate(const Text& tableDate);
