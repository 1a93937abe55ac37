// Julian day numbers from and to Gregorian dates (the usual integer
// formulas, valid for every day number above 0).
#include "table/index/julian_day.h"

#include "table/calendar.h"

int64_t JulianDayOf(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return 0;
  const int64_t a = (14 - month) / 12;
  const int64_t y = int64_t{year} + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void DateOfJulianDay(int64_t julianDay, int& year, int& month, int& day) {
  const int64_t a = julianDay + 32044;
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t d = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * d / 4;
  const int64_t m = (5 * e + 2) / 153;
  day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m + 3 - 12 * (m / 10));
  year = static_cast<int>(100 * b + d - 4800 + m / 10);
}
