// Dates as Julian day numbers, the form FoxPro and dBASE keep dates in for
// their index keys (1 January 2000 is day 2451545), in the Gregorian
// calendar throughout.
#pragma once

#include <cstdint>

// The day number of a date; 0 for a month or day out of range.
int64_t JulianDayOf(int year, int month, int day);
// The date of a day number greater than 0.
void DateOfJulianDay(int64_t julianDay, int& year, int& month, int& day);
