// Dates as the screen shows them, and the conversions between table dates
// (YYYYMMDD) and shown dates (MM/DD/YY).
#include "table/file_facts.h"

namespace {

constexpr size_t MaxDateLength = 10;

Text TwoDigits(uint16_t value) {
  const Text digits = IntToText(value, 10);
  return digits.size() < 2 ? "0" + digits : digits;
}

// Characters from position first (counted from 1) on, at most count of them;
// nothing for positions past the end.
Text Piece(const Text& text, size_t first, size_t count) {
  if (first > text.size()) return Text();
  return text.substr(first - 1, count);
}

}  // namespace

Text FormatDate(uint16_t year, uint16_t month, uint16_t day) {
  const Text monthText = TwoDigits(month);
  const Text dayText = TwoDigits(day);
  Text yearText = IntToText(year, 10);
  if (YearDigits < yearText.size()) yearText = yearText.substr(yearText.size() - YearDigits);
  const Text date = DayFirst == 0 ? monthText + DateSeparator + dayText + DateSeparator + yearText
                                  : dayText + DateSeparator + monthText + DateSeparator + yearText;
  return date.substr(0, MaxDateLength);
}

Text DbfDateToDisplay(const Text& text) {
  return Piece(text, 5, 2) + DateSeparator + Piece(text, 7, 2) + DateSeparator + Piece(text, 3, 2);
}

Text DisplayDateToDbf(const Text& text) { return "19" + Piece(text, 7, 2) + Piece(text, 1, 2) + Piece(text, 4, 2); }
