// Field values for export. Most values are pieces of the record itself (an
// ASCII text, a number that is already in the JSON form); the others are
// made in the reader's scratch text, whose room is kept between values, so
// that reading a table's values allocates nothing once the first records
// are through.
#include "table/field_values.h"

#include <algorithm>

#include "platform/code_page.h"
#include "table/binary_fields.h"
#include "table/file_facts.h"
#include "table/memo_file.h"

namespace {

constexpr ValueView NoValue{};

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

std::string_view BytesOfField(const Base& base, uint16_t n) {
  const FieldDesc& field = base.Field(n);
  const size_t start = std::min<size_t>(field.Offset, base.RecordBuffer.size());
  const size_t end = std::min<size_t>(start + field.Length, base.RecordBuffer.size());
  return {reinterpret_cast<const char*>(base.RecordBuffer.data()) + start, end - start};
}

// The field's characters without the trailing blanks and zero bytes that
// pad them.
std::string_view PaddedText(std::string_view text) { return text.substr(0, LengthWithoutPadding(text)); }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Stored text in UTF-8: the stored bytes themselves where they already are
// (ASCII, or valid UTF-8 of a UTF-8 table), else converted into the
// scratch text; every byte that is no character of the code page becomes
// U+FFFD and is counted.
std::string_view Utf8Text(ValueReader& reader, std::string_view stored) {
  if (reader.AsciiIsItself && IsAscii(stored)) return stored;
  if (reader.Encoding->IsUtf8()) {
    size_t at = 0;
    while (at < stored.size() && static_cast<uint8_t>(stored[at]) < 0x80) ++at;
    std::string& out = reader.Scratch;
    out.assign(stored.substr(0, at));
    while (at < stored.size()) {
      const StoredCharacter character = ReadStoredCharacter(*reader.Encoding, stored.substr(at));
      if (character.Fault == CharacterFault::None) {
        out.append(stored.substr(at, character.Length));
      } else {
        reader.Faults.ReplacedBytes += character.Length;
        AppendUtf8(out, character.CodePoint);
      }
      at += character.Length;
    }
    return out;
  }
  size_t at = 0;
  while (at < stored.size() && reader.SameInUtf8[static_cast<uint8_t>(stored[at])]) ++at;
  if (at == stored.size()) return stored;
  std::string& out = reader.Scratch;
  out.assign(stored.substr(0, at));
  for (; at < stored.size(); ++at) {
    const auto byte = static_cast<uint8_t>(stored[at]);
    if (reader.NotInPage[byte]) ++reader.Faults.ReplacedBytes;
    out.append(reader.Utf8Of[byte].data(), reader.Utf8Length[byte]);
  }
  return out;
}

// A stored number ("  -12.50", "+3", ".5", "007", "1.5E3") in the JSON
// number form ("-12.50", "3", "0.5", "7", "1.5E3"); false for anything else.
bool JsonNumber(std::string_view stored, std::string& number) {
  size_t at = 0;
  number.clear();
  if (at < stored.size() && (stored[at] == '-' || stored[at] == '+')) {
    if (stored[at] == '-') number += '-';
    ++at;
  }
  const size_t wholeFrom = at;
  while (at < stored.size() && IsDigit(stored[at])) ++at;
  std::string_view whole = stored.substr(wholeFrom, at - wholeFrom);
  std::string_view fraction;
  if (at < stored.size() && stored[at] == '.') {
    const size_t fractionFrom = ++at;
    while (at < stored.size() && IsDigit(stored[at])) ++at;
    fraction = stored.substr(fractionFrom, at - fractionFrom);
  }
  if (whole.empty() && fraction.empty()) return false;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  number += whole.empty() ? std::string_view("0") : whole;
  if (!fraction.empty()) {
    number += '.';
    number += fraction;
  }
  if (at < stored.size() && (stored[at] == 'e' || stored[at] == 'E')) {
    number += 'e';
    ++at;
    if (at < stored.size() && (stored[at] == '-' || stored[at] == '+')) number += stored[at++];
    const size_t digitsFrom = at;
    while (at < stored.size() && IsDigit(stored[at])) number += stored[at++];
    if (at == digitsFrom) return false;
  }
  return at == stored.size();
}

// True when the text is already a JSON number as it stands: an optional
// minus, digits without a leading zero (or a lone 0), and digits after a
// point.
bool IsPlainJsonNumber(std::string_view text) {
  size_t at = text.empty() || text[0] != '-' ? 0 : 1;
  const size_t wholeFrom = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  if (at == wholeFrom || (text[wholeFrom] == '0' && at - wholeFrom > 1)) return false;
  if (at == text.size()) return true;
  if (text[at] != '.' || ++at == text.size()) return false;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at == text.size();
}

ValueView StoredNumber(ValueReader& reader, std::string_view stored) {
  const std::string_view text = TrimBlanks(stored);
  if (IsPlainJsonNumber(text)) return {ValueType::Number, text};
  if (JsonNumber(text, reader.Scratch)) return {ValueType::Number, reader.Scratch};
  ++reader.Faults.NotNumbers;
  return NoValue;
}

int TwoDigitsAt(std::string_view text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

// YYYYMMDD as YYYY-MM-DD. Days up to the 28th are days of every month;
// later ones the calendar decides.
ValueView StoredDate(ValueReader& reader, std::string_view stored) {
  if (stored.find_first_not_of("0 ") == std::string_view::npos) return NoValue;  // blank
  bool digits = stored.size() == 8;
  for (size_t i = 0; digits && i < 8; ++i) digits = IsDigit(stored[i]);
  const int month = digits ? TwoDigitsAt(stored, 4) : 0;
  const int day = digits ? TwoDigitsAt(stored, 6) : 0;
  if (!digits || month < 1 || month > 12 || day < 1 || (day > 28 && !IsCalendarDate(Text(stored)))) {
    ++reader.Faults.BadDates;
    return NoValue;
  }
  std::string& out = reader.Scratch;
  out.assign(stored.substr(0, 4));
  out += '-';
  out.append(stored.substr(4, 2));
  out += '-';
  out.append(stored.substr(6, 2));
  return {ValueType::String, out};
}

ValueView StoredLogical(std::string_view stored) {
  switch (stored.empty() ? ' ' : stored[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return {ValueType::Boolean, "true"};
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      return {ValueType::Boolean, "false"};
    default:
      return NoValue;
  }
}

// A date-time as shown (MM/DD/YYYY HH:MM:SS[.mmm]) in ISO 8601
// (YYYY-MM-DDTHH:MM:SS[.mmm]).
ValueView DateTimeValue(ValueReader& reader, const Text& shown) {
  if (shown.empty()) return NoValue;
  if (shown.size() < 19 || !IsDigit(shown[0])) {
    ++reader.Faults.BadDates;
    return NoValue;
  }
  std::string& out = reader.Scratch;
  out.assign(shown, 6, 4);
  out += '-';
  out.append(shown, 0, 2);
  out += '-';
  out.append(shown, 3, 2);
  out += 'T';
  out.append(shown, 11);
  return {ValueType::String, out};
}

ValueView BinaryValue(ValueReader& reader, BinaryKind kind, std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  switch (kind) {
    case BinaryKind::Integer:
      reader.Source = BinaryValueText(kind, data);
      return {ValueType::Number, reader.Source};
    case BinaryKind::Currency:
      // The edit text: 4 decimals without their trailing zeros.
      reader.Source = BinaryEditText(kind, data);
      return StoredNumber(reader, reader.Source);
    case BinaryKind::Double:
      reader.Source = BinaryValueText(kind, data);  // "inf" and "nan" are no number
      return StoredNumber(reader, reader.Source);
    case BinaryKind::DateTime:
      return DateTimeValue(reader, BinaryValueText(kind, data));
    case BinaryKind::None:
      break;
  }
  return NoValue;
}

ValueView MemoValue(ValueReader& reader, uint16_t n, std::string_view bytes, int32_t record) {
  uint32_t block = 0;
  if (ParseMemoPointer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), block) && block == 0)
    return NoValue;  // no memo
  MemoRead memo = ReadFieldMemo(*reader.Table, n);
  if (memo.Fault != MemoFault::None) {
    if (reader.Faults.BadMemos++ == 0) reader.Faults.FirstBadMemo = record;
    return NoValue;
  }
  reader.Source = std::move(memo.Bytes);
  return {ValueType::String, Utf8Text(reader, reader.Source), false};
}

}  // namespace

void StartValueReader(ValueReader& reader, const Base& base, const TableEncoding& encoding) {
  reader.Table = &base;
  reader.Encoding = &encoding;
  reader.Kinds.clear();
  reader.Fields.clear();
  for (uint16_t n = 1; n <= base.FieldCount; ++n) {
    reader.Kinds.push_back(&KindOf(base, n));
    const std::string_view bytes = BytesOfField(base, n);
    reader.Fields.push_back(
        {static_cast<uint16_t>(bytes.data() - reinterpret_cast<const char*>(base.RecordBuffer.data())),
         static_cast<uint16_t>(bytes.size()), reader.Kinds.back()->Export});
  }
  reader.HasNullFlags = HasNullFlags(base);
  reader.AsciiIsItself = true;
  if (encoding.IsUtf8()) return;
  for (int byte = 0; byte < 256; ++byte) {
    const char stored = static_cast<char>(byte);
    const StoredCharacter character = ReadStoredCharacter(encoding, std::string_view(&stored, 1));
    std::string utf8;
    AppendUtf8(utf8, character.CodePoint);
    reader.Utf8Length[byte] = static_cast<uint8_t>(utf8.size());
    std::copy(utf8.begin(), utf8.end(), reader.Utf8Of[byte].begin());
    reader.SameInUtf8[byte] = utf8.size() == 1 && utf8[0] == stored;
    reader.NotInPage[byte] = character.Fault != CharacterFault::None;
    if (byte < 0x80 && !reader.SameInUtf8[byte]) reader.AsciiIsItself = false;
  }
}

ValueView ReadFieldValue(ValueReader& reader, uint16_t n, int32_t record) {
  const Base& base = *reader.Table;
  if (n < 1 || n > reader.Kinds.size()) return NoValue;
  if (reader.HasNullFlags && FieldIsNull(base, n)) return NoValue;
  const FieldKind& kind = *reader.Kinds[n - 1];
  const std::string_view bytes = BytesOfField(base, n);
  switch (kind.Export) {
    case ExportValue::Characters:
      return {ValueType::String, Utf8Text(reader, PaddedText(bytes)), false};
    case ExportValue::Number:
      return StoredNumber(reader, bytes);
    case ExportValue::Date:
      return StoredDate(reader, bytes);
    case ExportValue::Logical:
      return StoredLogical(bytes);
    case ExportValue::BinaryValue:
      if (bytes.size() < base.Field(n).Length) return NoValue;  // cut by the record's end
      return BinaryValue(reader, kind.Binary, bytes);
    case ExportValue::MemoText:
      return MemoValue(reader, n, bytes, record);
    case ExportValue::LeftOut:
      break;
  }
  uint32_t block = 0;
  const bool noMemo = kind.PointsIntoMemo &&
                      ParseMemoPointer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), block) &&
                      block == 0;
  if (!noMemo) ++reader.Faults.LeftOut;
  return NoValue;
}
