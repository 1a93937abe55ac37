// FoxPro's binary values: their shown texts, their stored bytes, null flags.
#include "table/binary_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "table/byte_order.h"
#include "table/calendar.h"

namespace {

constexpr int64_t JulianDayOfOrdinalZero = 1721425;  // Julian day of 31 Dec of year 0 (proleptic Gregorian)
constexpr int64_t OrdinalOf1970 = 719163;            // 1 Jan 1970 counted from 1 Jan of year 1 as 1
constexpr int64_t MillisecondsPerDay = 86400000;

uint64_t Quad(const uint8_t* b) { return uint64_t{Long(b)} | (uint64_t{Long(b + 4)} << 32); }

std::string LittleEndian(uint64_t value, size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Days since 1 Jan 1970 to a Gregorian year, month, day (any day count).
void CivilFromDays(int64_t days, int64_t& year, int64_t& month, int64_t& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shifted = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  month = shifted < 10 ? shifted + 3 : shifted - 9;
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

Text DateTimeText(const uint8_t* bytes) {
  const uint32_t julianDay = Long(bytes);
  if (julianDay == 0 || std::memcmp(bytes, "        ", 8) == 0) return Text();
  const int64_t total = int64_t{Long(bytes + 4)};
  const int64_t days = julianDay - JulianDayOfOrdinalZero - OrdinalOf1970 + total / MillisecondsPerDay;
  const int64_t ms = total % MillisecondsPerDay;
  int64_t year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  if (year < 1 || year > 9999) return "(bad date-time)";
  Text text = TwoDigits(month) + "/" + TwoDigits(day) + "/" + TwoDigits(year / 100) + TwoDigits(year % 100) + " " +
              TwoDigits(ms / 3600000) + ":" + TwoDigits(ms / 60000 % 60) + ":" + TwoDigits(ms / 1000 % 60);
  if (ms % 1000 != 0) text += "." + Text(1, char('0' + ms % 1000 / 100)) + TwoDigits(ms % 100);
  return text;
}

Text CurrencyText(int64_t value, bool trimZeros) {
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  Text fraction = std::to_string(magnitude % 10000);
  fraction = Text(4 - fraction.size(), '0') + fraction;
  if (trimZeros)
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  Text text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

Text DoubleText(double value, bool fixed) {
  char buffer[400];
  const std::to_chars_result result =
      fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec != std::errc()) return "?";
  return Text(buffer, result.ptr);
}

double DoubleOf(const uint8_t* bytes) {
  const uint64_t bits = Quad(bytes);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A number typed in the numeric editor: an optional '-', digits, and an
// optional point with digits after it.
bool SplitNumber(const Text& text, bool& negative, Text& whole, Text& fraction) {
  size_t at = 0;
  negative = !text.empty() && text[0] == '-';
  if (negative) ++at;
  const size_t point = text.find('.', at);
  whole = text.substr(at, point == Text::npos ? Text::npos : point - at);
  fraction = point == Text::npos ? Text() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return text.empty() || text == "-";
  for (const Text* part : {&whole, &fraction})
    for (const char ch : *part)
      if (ch < '0' || ch > '9') return false;
  return true;
}

// Digits into a magnitude no larger than limit; false when it is larger.
bool Magnitude(const Text& digits, uint64_t limit, uint64_t& value) {
  value = 0;
  for (const char ch : digits) {
    const uint64_t digit = static_cast<uint64_t>(ch - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

BinaryParse IntegerBytes(const Text& text, std::string& bytes) {
  bool negative = false;
  Text whole, fraction;
  if (!SplitNumber(text, negative, whole, fraction) || !fraction.empty()) return BinaryParse::NotAValue;
  uint64_t magnitude = 0;
  if (!Magnitude(whole, negative ? 2147483648u : 2147483647u, magnitude)) return BinaryParse::OutOfRange;
  const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  bytes = LittleEndian(static_cast<uint64_t>(value), 4);
  return BinaryParse::Ok;
}

BinaryParse CurrencyBytes(const Text& text, std::string& bytes) {
  bool negative = false;
  Text whole, fraction;
  if (!SplitNumber(text, negative, whole, fraction) || fraction.size() > 4) return BinaryParse::NotAValue;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  if (!Magnitude(whole + fraction + Text(4 - fraction.size(), '0'), limit, magnitude)) return BinaryParse::OutOfRange;
  const uint64_t bits = negative ? uint64_t{0} - magnitude : magnitude;
  bytes = LittleEndian(bits, 8);
  return BinaryParse::Ok;
}

BinaryParse DoubleBytes(const Text& text, std::string& bytes) {
  bool negative = false;
  Text whole, fraction;
  if (!SplitNumber(text, negative, whole, fraction)) return BinaryParse::NotAValue;
  double value = 0;
  if (!whole.empty() || !fraction.empty()) {
    const Text plain = (whole.empty() ? Text("0") : whole) + (fraction.empty() ? Text() : "." + fraction);
    const std::from_chars_result result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range || !std::isfinite(value)) return BinaryParse::OutOfRange;
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return BinaryParse::NotAValue;
  }
  if (negative) value = -value;
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  bytes = LittleEndian(bits, 8);
  return BinaryParse::Ok;
}

// "MM/DD/YYYY HH:MM:SS": the numbers at their places, blanks allowed around
// the digits of each.
bool NumberAt(const Text& text, size_t at, size_t count, int64_t& value) {
  if (at + count > text.size()) return false;
  const Text digits = TrimBlanks(text.substr(at, count));
  if (digits.empty()) return false;
  value = 0;
  for (const char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  return true;
}

BinaryParse DateTimeBytes(const Text& text, std::string& bytes) {
  if (TrimBlanks(text).find_first_not_of("/: ") == Text::npos) {
    bytes = std::string(8, '\0');
    return BinaryParse::Ok;
  }
  int64_t month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!NumberAt(text, 0, 2, month) || !NumberAt(text, 3, 2, day) || !NumberAt(text, 6, 4, year) ||
      !NumberAt(text, 11, 2, hour) || !NumberAt(text, 14, 2, minute) || !NumberAt(text, 17, 2, second))
    return BinaryParse::NotAValue;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return BinaryParse::OutOfRange;
  const int64_t julianDay = DaysFromCivil(year, month, day) + OrdinalOf1970 + JulianDayOfOrdinalZero;
  const int64_t ms = ((hour * 60 + minute) * 60 + second) * 1000;
  bytes = LittleEndian(static_cast<uint64_t>(julianDay), 4) + LittleEndian(static_cast<uint64_t>(ms), 4);
  return BinaryParse::Ok;
}

}  // namespace

BinaryKind BinaryKindOf(const FieldDesc& field) { return KindOf(field, false).Binary; }

bool IsAutoIncrement(const FieldDesc& field) {
  const FieldKind& kind = KindOf(field, false);
  return kind.AutoIncrement || (kind.Binary == BinaryKind::Integer && (field.Flags & AutoIncrementFlag) != 0);
}

uint8_t BinaryShownWidth(BinaryKind kind) {
  switch (kind) {
    case BinaryKind::Integer:
      return 11;  // -2147483648
    case BinaryKind::Currency:
      return 21;  // -922337203685477.5808
    case BinaryKind::Double:
      return 24;  // -1.7976931348623157e+308
    case BinaryKind::DateTime:
      return 23;  // MM/DD/YYYY HH:MM:SS.mmm
    case BinaryKind::None:
      break;
  }
  return 0;
}

Text BinaryValueText(BinaryKind kind, const uint8_t* bytes) {
  switch (kind) {
    case BinaryKind::Integer:
      return IntToText(static_cast<int32_t>(Long(bytes)), 10);
    case BinaryKind::Currency:
      return CurrencyText(static_cast<int64_t>(Quad(bytes)), false);
    case BinaryKind::Double:
      return DoubleText(DoubleOf(bytes), false);
    case BinaryKind::DateTime:
      return DateTimeText(bytes);
    case BinaryKind::None:
      break;
  }
  return Text();
}

Text BinaryEditText(BinaryKind kind, const uint8_t* bytes) {
  if (kind == BinaryKind::Currency) return CurrencyText(static_cast<int64_t>(Quad(bytes)), true);
  if (kind == BinaryKind::Double) {
    const double value = DoubleOf(bytes);
    return std::isfinite(value) ? DoubleText(value, true) : DoubleText(value, false);
  }
  return BinaryValueText(kind, bytes);
}

BinaryParse BinaryBytesOf(BinaryKind kind, const Text& text, std::string& bytes) {
  switch (kind) {
    case BinaryKind::Integer:
      return IntegerBytes(text, bytes);
    case BinaryKind::Currency:
      return CurrencyBytes(text, bytes);
    case BinaryKind::Double:
      return DoubleBytes(text, bytes);
    case BinaryKind::DateTime:
      return DateTimeBytes(text, bytes);
    case BinaryKind::None:
      break;
  }
  return BinaryParse::NotAValue;
}

namespace {

const FieldDesc* NullFlagsField(const Base& base) {
  for (const FieldDesc& field : base.Fields)
    if (KindOf(field, false).NullFlags) return &field;
  return nullptr;
}

}  // namespace

bool HasNullFlags(const Base& base) {
  if (NullFlagsField(base) == nullptr) return false;
  for (const FieldDesc& field : base.Fields)
    if ((field.Flags & NullableFlag) != 0 && !KindOf(field, false).NullFlags) return true;
  return false;
}

bool FieldIsNull(const Base& base, uint16_t n) {
  if (n < 1 || n > base.Fields.size()) return false;
  const FieldDesc& field = base.Field(n);
  if ((field.Flags & NullableFlag) == 0 || KindOf(field, false).NullFlags) return false;
  const FieldDesc* flags = NullFlagsField(base);
  if (flags == nullptr) return false;
  size_t bit = 0;
  for (uint16_t i = 1; i < n; ++i) {
    const FieldDesc& before = base.Field(i);
    if ((before.Flags & NullableFlag) != 0 && !KindOf(before, false).NullFlags) ++bit;
  }
  if (bit / 8 >= flags->Length) return false;
  const size_t at = flags->Offset + bit / 8;
  if (at >= base.RecordBuffer.size()) return false;
  return ((base.RecordBuffer[at] >> (bit % 8)) & 1) != 0;
}

std::string FieldBytes(const Base& base, uint16_t n) {
  if (n < 1 || n > base.Fields.size()) return std::string();
  const FieldDesc& field = base.Field(n);
  if (field.Offset >= base.RecordBuffer.size()) return std::string();
  const size_t count = std::min<size_t>(field.Length, base.RecordBuffer.size() - field.Offset);
  return std::string(reinterpret_cast<const char*>(base.RecordBuffer.data() + field.Offset), count);
}

bool ShownAsValue(const Base& base, uint16_t n, Text& shown) {
  if (n < 1 || n > base.Fields.size()) return false;
  if (FieldIsNull(base, n)) {
    shown = ".NULL.";
    return true;
  }
  const BinaryKind kind = BinaryKindOf(base.Field(n));
  if (kind == BinaryKind::None) return false;
  const std::string bytes = FieldBytes(base, n);
  if (bytes.size() < base.Field(n).Length) return false;  // cut by the buffer's end: shown as stored
  shown = BinaryValueText(kind, reinterpret_cast<const uint8_t*>(bytes.data()));
  return true;
}

bool HasShownValues(const Base& base) {
  if (HasNullFlags(base)) return true;
  for (const FieldDesc& field : base.Fields)
    if (KindOf(field, base.HasMemoFile).Search == FieldSearch::ShownValue) return true;
  return false;
}

void StoreFieldBytes(Base& base, uint16_t n, const std::string& bytes) {
  if (n < 1 || n > base.Fields.size()) return;
  const FieldDesc& field = base.Field(n);
  for (size_t i = 0; i < bytes.size() && i < field.Length && field.Offset + i < base.RecordBuffer.size(); ++i)
    base.RecordBuffer[field.Offset + i] = static_cast<uint8_t>(bytes[i]);
}
