// Dates as the screen shows them, and the conversions between table dates
// (YYYYMMDD) and shown dates (MM/DD/YY).
#include <algorithm>
#include <array>
#include <string>

#include "table/calendar.h"
#include "table/file_facts.h"

namespace {

constexpr size_t MaxDateLength = 10;
// Where MM/DD/YY keeps its digits (0-based).
constexpr std::array<size_t, 6> DigitPositions = {0, 1, 3, 4, 6, 7};
// The century window of a new two-digit year starts this many years before
// the current one and spans 100 years.
constexpr int YearsBackInWindow = 79;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool AllDigits(const Text& text) { return std::all_of(text.begin(), text.end(), IsDigit); }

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

ShownDateState StateOfShownDate(const Text& shown) {
  size_t digits = 0;
  for (const size_t position : DigitPositions)
    if (position < shown.size() && IsDigit(shown[position])) ++digits;
  if (digits == 0) return ShownDateState::Blank;
  return digits == DigitPositions.size() ? ShownDateState::Complete : ShownDateState::Partial;
}

Text ShownDateToDbf(const Text& shown, const Text& stored, uint16_t currentYear) {
  const Text typed = DisplayDateToDbf(shown).substr(2);  // YYMMDD
  const Text typedYear = typed.substr(0, 2);
  if (stored.size() >= 4 && AllDigits(stored.substr(0, 4)) && stored.substr(2, 2) == typedYear)
    return stored.substr(0, 2) + typed;
  const int first = currentYear - YearsBackInWindow;
  const int twoDigits = typedYear.size() == 2 && AllDigits(typedYear) ? std::stoi(typedYear) : 0;
  const int year = first + ((twoDigits - first) % 100 + 100) % 100;
  Text yearText = IntToText(year, 10);
  if (yearText.size() < 4) yearText.insert(0, 4 - yearText.size(), '0');
  return yearText.substr(yearText.size() - 4, 2) + typed;
}

bool IsCalendarDate(const Text& tableDate) {
  if (tableDate.size() != 8 || !AllDigits(tableDate)) return false;
  const int year = std::stoi(tableDate.substr(0, 4));
  const int month = std::stoi(tableDate.substr(4, 2));
  const int day = std::stoi(tableDate.substr(6, 2));
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= DaysInMonth(year, month);
}
