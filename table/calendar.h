// The Gregorian calendar as the table's dates, date-times and the table
// check use it, and the two-digit figures their texts are written with.
#pragma once

#include <cstdint>

#include "text/text_utils.h"

// Leap years: every fourth, but not the hundredths unless divisible by 400.
bool IsLeapYear(int64_t year);
// Days of month 1..12 of year (29 in February of a leap year).
// REQUIRES: month within 1..12.
int64_t DaysInMonth(int64_t year, int64_t month);
// A figure of at least two digits, with a leading zero below 10 ("07").
// REQUIRES: value not negative.
Text TwoDigits(int64_t value);
// A byte as two upper-case hex digits and "h" ("0Dh"), as the program's
// messages write bytes.
Text HexByte(uint8_t byte);
