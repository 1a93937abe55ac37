// The calendar and the figures of date texts.
#include "table/calendar.h"

#include <string>

#include "platform/assertion.h"

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t DaysInMonth(int64_t year, int64_t month) {
  DORVEX_ASSERT(month >= 1 && month <= 12);
  static const int64_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

Text TwoDigits(int64_t value) {
  DORVEX_ASSERT(value >= 0);
  return (value < 10 ? "0" : "") + std::to_string(value);
}

Text HexByte(uint8_t byte) {
  const char* const digits = "0123456789ABCDEF";
  return Text{digits[byte >> 4], digits[byte & 0x0F], 'h'};
}
