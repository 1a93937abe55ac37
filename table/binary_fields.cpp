// FoxPro's binary values: their shown texts, their stored bytes, null flags.
#include "table/binary_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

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

// The pieces shown values are made of; BinaryShownCharacters is the union
// of each kind's pieces.
constexpr std::string_view Digits = "0123456789";
constexpr char Minus = '-';
constexpr char DecimalPoint = '.';
constexpr char DateSeparator = '/';
constexpr char TimeSeparator = ':';
constexpr char DateTimeGap = ' ';
constexpr std::string_view BadDateTimeText = "(bad date-time)";
// What std::to_chars writes for a double in its shortest form: digits, a
// sign, a point, an exponent with its sign, or inf and nan (with a sign).
constexpr std::string_view ShortestDoubleCharacters = "0123456789-.e+infa";
constexpr std::string_view UnformattableText = "?";

// Writes into a buffer of BinaryShownChars, left to right.
class ShownWriter {
 public:
  explicit ShownWriter(BinaryShownChars& out) : out_(out) {}
  void Put(char ch) {
    if (length_ < out_.size()) out_[length_++] = ch;
  }
  void Put(std::string_view text) {
    for (const char ch : text) Put(ch);
  }
  void TwoDigits(int64_t value) {
    Put(static_cast<char>('0' + value / 10));
    Put(static_cast<char>('0' + value % 10));
  }
  // The magnitude in decimal, at least minDigits of them.
  void Decimal(uint64_t magnitude, size_t minDigits = 1) {
    char digits[20];
    size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    for (; count < minDigits; ++count) digits[count] = '0';
    while (count > 0) Put(digits[--count]);
  }
  size_t Length() const { return length_; }

 private:
  BinaryShownChars& out_;
  size_t length_ = 0;
};

uint64_t MagnitudeOf(int64_t value) {
  return value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

size_t DateTimeChars(const uint8_t* bytes, BinaryShownChars& out) {
  ShownWriter text(out);
  const uint32_t julianDay = Long(bytes);
  if (julianDay == 0 || std::memcmp(bytes, "        ", 8) == 0) return 0;
  const int64_t total = int64_t{Long(bytes + 4)};
  const int64_t days = julianDay - JulianDayOfOrdinalZero - OrdinalOf1970 + total / MillisecondsPerDay;
  const int64_t ms = total % MillisecondsPerDay;
  int64_t year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  if (year < 1 || year > 9999) {
    text.Put(BadDateTimeText);
    return text.Length();
  }
  text.TwoDigits(month);
  text.Put(DateSeparator);
  text.TwoDigits(day);
  text.Put(DateSeparator);
  text.TwoDigits(year / 100);
  text.TwoDigits(year % 100);
  text.Put(DateTimeGap);
  text.TwoDigits(ms / 3600000);
  text.Put(TimeSeparator);
  text.TwoDigits(ms / 60000 % 60);
  text.Put(TimeSeparator);
  text.TwoDigits(ms / 1000 % 60);
  if (ms % 1000 != 0) {
    text.Put(DecimalPoint);
    text.Decimal(static_cast<uint64_t>(ms % 1000), 3);
  }
  return text.Length();
}

size_t IntegerChars(int32_t value, BinaryShownChars& out) {
  ShownWriter text(out);
  if (value < 0) text.Put(Minus);
  text.Decimal(MagnitudeOf(value));
  return text.Length();
}

// Currency with its 4 decimals, or with the trailing zeros (and the point
// when none is left) trimmed.
size_t CurrencyChars(int64_t value, bool trimZeros, BinaryShownChars& out) {
  ShownWriter text(out);
  const uint64_t magnitude = MagnitudeOf(value);
  if (value < 0) text.Put(Minus);
  text.Decimal(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  size_t digits = 4;
  if (trimZeros)
    for (; digits > 0 && fraction % 10 == 0; --digits) fraction /= 10;
  if (digits > 0) {
    text.Put(DecimalPoint);
    text.Decimal(fraction, digits);
  }
  return text.Length();
}

size_t ShortestDoubleChars(double value, BinaryShownChars& out) {
  const std::to_chars_result result = std::to_chars(out.data(), out.data() + out.size(), value);
  if (result.ec == std::errc()) return static_cast<size_t>(result.ptr - out.data());
  ShownWriter text(out);
  text.Put(UnformattableText);
  return text.Length();
}

Text CharsText(const BinaryShownChars& chars, size_t length) { return Text(chars.data(), length); }

Text FixedDoubleText(double value) {
  char buffer[400];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return Text(UnformattableText);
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

size_t BinaryValueChars(BinaryKind kind, const uint8_t* bytes, BinaryShownChars& out) {
  switch (kind) {
    case BinaryKind::Integer:
      return IntegerChars(static_cast<int32_t>(Long(bytes)), out);
    case BinaryKind::Currency:
      return CurrencyChars(static_cast<int64_t>(Quad(bytes)), false, out);
    case BinaryKind::Double:
      return ShortestDoubleChars(DoubleOf(bytes), out);
    case BinaryKind::DateTime:
      return DateTimeChars(bytes, out);
    case BinaryKind::None:
      break;
  }
  return 0;
}

Text BinaryValueText(BinaryKind kind, const uint8_t* bytes) {
  BinaryShownChars chars;
  return CharsText(chars, BinaryValueChars(kind, bytes, chars));
}

std::string_view BinaryShownCharacters(BinaryKind kind) {
  // Built once from the pieces the texts are made of.
  static const std::array<std::string, 5> sets = [] {
    const auto join = [](std::initializer_list<std::string_view> pieces) {
      std::string set;
      for (const std::string_view piece : pieces)
        for (const char ch : piece)
          if (set.find(ch) == std::string::npos) set += ch;
      return set;
    };
    const auto one = [](const char& ch) { return std::string_view(&ch, 1); };
    std::array<std::string, 5> all;
    all[static_cast<size_t>(BinaryKind::Integer)] = join({Digits, one(Minus)});
    all[static_cast<size_t>(BinaryKind::Currency)] = join({Digits, one(Minus), one(DecimalPoint)});
    all[static_cast<size_t>(BinaryKind::Double)] = join({ShortestDoubleCharacters, UnformattableText});
    all[static_cast<size_t>(BinaryKind::DateTime)] =
        join({Digits, one(DateSeparator), one(TimeSeparator), one(DateTimeGap), one(DecimalPoint), BadDateTimeText});
    return all;
  }();
  return sets[static_cast<size_t>(kind)];
}

namespace {

bool IsDigit(char ch) { return Digits.find(ch) != std::string_view::npos; }

// Integers: a sign only first, then digits.
bool IntegerMayHold(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == Minus ? i != 0 : !IsDigit(text[i])) return false;
  return true;
}

// Currency: a sign only first, digits, at most one point and at most four
// digits after it.
bool CurrencyMayHold(std::string_view text) {
  size_t point = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == Minus ? i != 0 : ch == DecimalPoint ? point != std::string_view::npos : !IsDigit(ch)) return false;
    if (ch == DecimalPoint) point = i;
  }
  return point == std::string_view::npos || text.size() - point - 1 <= 4;
}

// Date-times: within the bad-value text, or in the layout DateTimeChars
// writes, a digit wherever it writes a digit and its separators in place.
bool DateTimeMayHold(std::string_view text) {
  if (BadDateTimeText.find(text) != std::string_view::npos) return true;
  constexpr char AnyDigit = '9';
  const std::string digits2(2, AnyDigit);
  const std::string layout = digits2 + DateSeparator + digits2 + DateSeparator + digits2 + digits2 + DateTimeGap +
                             digits2 + TimeSeparator + digits2 + TimeSeparator + digits2 + DecimalPoint +
                             std::string(3, AnyDigit);
  for (size_t at = 0; at + text.size() <= layout.size(); ++at) {
    size_t i = 0;
    while (i < text.size() && (layout[at + i] == AnyDigit ? IsDigit(text[i]) : text[i] == layout[at + i])) ++i;
    if (i == text.size()) return true;
  }
  return false;
}

}  // namespace

bool BinaryShownMayHold(BinaryKind kind, std::string_view text) {
  const std::string_view characters = BinaryShownCharacters(kind);
  if (text.empty() || text.size() >= BinaryShownChars().size() ||
      text.find_first_not_of(characters.data(), 0, characters.size()) != std::string_view::npos)
    return false;
  switch (kind) {
    case BinaryKind::Integer:
      return IntegerMayHold(text);
    case BinaryKind::Currency:
      return CurrencyMayHold(text);
    case BinaryKind::DateTime:
      return DateTimeMayHold(text);
    case BinaryKind::Double:
    case BinaryKind::None:
      break;
  }
  return kind == BinaryKind::Double;
}

Text BinaryEditText(BinaryKind kind, const uint8_t* bytes) {
  BinaryShownChars chars;
  if (kind == BinaryKind::Currency)
    return CharsText(chars, CurrencyChars(static_cast<int64_t>(Quad(bytes)), true, chars));
  if (kind == BinaryKind::Double) {
    const double value = DoubleOf(bytes);
    return std::isfinite(value) ? FixedDoubleText(value) : CharsText(chars, ShortestDoubleChars(value, chars));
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

uint16_t ShownFieldCount(const Base& base) {
  uint16_t count = static_cast<uint16_t>(std::min<size_t>(base.FieldCount, base.Fields.size()));
  while (count > 1 && KindOf(base.Fields[count - 1], false).NullFlags) --count;
  return count;
}

bool HasNullFlags(const Base& base) {
  if (NullFlagsField(base) == nullptr) return false;
  for (const FieldDesc& field : base.Fields)
    if ((field.Flags & NullableFlag) != 0 && !KindOf(field, false).NullFlags) return true;
  return false;
}

std::optional<NullBit> NullBitOf(const Base& base, uint16_t n) {
  if (n < 1 || n > base.Fields.size()) return std::nullopt;
  const FieldDesc& field = base.Field(n);
  if ((field.Flags & NullableFlag) == 0 || KindOf(field, false).NullFlags) return std::nullopt;
  const FieldDesc* flags = NullFlagsField(base);
  if (flags == nullptr) return std::nullopt;
  size_t bit = 0;
  for (uint16_t i = 1; i < n; ++i) {
    const FieldDesc& before = base.Field(i);
    if ((before.Flags & NullableFlag) != 0 && !KindOf(before, false).NullFlags) ++bit;
  }
  if (bit / 8 >= flags->Length) return std::nullopt;
  return NullBit{flags->Offset + bit / 8, static_cast<uint8_t>(1u << (bit % 8))};
}

bool FieldIsNull(const Base& base, uint16_t n) {
  const std::optional<NullBit> bit = NullBitOf(base, n);
  return bit && bit->Offset < base.RecordBuffer.size() && (base.RecordBuffer[bit->Offset] & bit->Mask) != 0;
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
    shown = NullShownText;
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
