// Field values for export: each value form turns the field's bytes into
// UTF-8 text, a JSON number, an ISO date or date-time, a logical or no
// value, counting what could not be given as stored.
#include "table/field_values.h"

#include <string_view>

#include "platform/code_page.h"
#include "table/binary_fields.h"
#include "table/file_facts.h"
#include "table/memo_file.h"

namespace {

FieldValue NoValue() { return FieldValue{}; }
FieldValue StringValue(std::string text) { return FieldValue{ValueType::String, std::move(text)}; }
FieldValue NumberValue(std::string text) { return FieldValue{ValueType::Number, std::move(text)}; }

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Stored text in UTF-8; every byte that is no character of the code page
// becomes U+FFFD and is counted.
std::string Utf8Of(std::string_view stored, const TableEncoding& encoding, ValueFaults& faults) {
  std::string out;
  out.reserve(stored.size());
  for (size_t at = 0; at < stored.size();) {
    const auto byte = static_cast<uint8_t>(stored[at]);
    if (byte < 0x80) {  // ASCII is itself in every code page the program has
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    const StoredCharacter character = ReadStoredCharacter(encoding, stored.substr(at));
    if (character.Fault != CharacterFault::None) faults.ReplacedBytes += character.Length;
    AppendUtf8(out, character.CodePoint);
    at += character.Length;
  }
  return out;
}

// The field's bytes with the trailing blanks and zero bytes that pad it
// taken off.
std::string_view PaddedText(const std::string& bytes) {
  std::string_view text(bytes);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// A stored number ("  -12.50", "+3", ".5", "1.5E3") in the JSON number
// form ("-12.50", "3", "0.5", "1.5E3"); false for anything else.
bool JsonNumber(std::string_view stored, std::string& number) {
  while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
  while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
  size_t at = 0;
  number.clear();
  if (at < stored.size() && (stored[at] == '-' || stored[at] == '+')) {
    if (stored[at] == '-') number += '-';
    ++at;
  }
  std::string whole;
  while (at < stored.size() && IsDigit(stored[at])) whole += stored[at++];
  std::string fraction;
  if (at < stored.size() && stored[at] == '.') {
    ++at;
    while (at < stored.size() && IsDigit(stored[at])) fraction += stored[at++];
  }
  if (whole.empty() && fraction.empty()) return false;
  const size_t firstDigit = whole.find_first_not_of('0');
  whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
  number += whole;
  if (!fraction.empty()) number += "." + fraction;
  if (at < stored.size() && (stored[at] == 'e' || stored[at] == 'E')) {
    std::string exponent = "e";
    ++at;
    if (at < stored.size() && (stored[at] == '-' || stored[at] == '+')) exponent += stored[at++];
    const size_t digitsFrom = at;
    while (at < stored.size() && IsDigit(stored[at])) exponent += stored[at++];
    if (at == digitsFrom) return false;
    number += exponent;
  }
  return at == stored.size();
}

FieldValue StoredNumber(const std::string& bytes, ValueFaults& faults) {
  std::string number;
  if (JsonNumber(bytes, number)) return NumberValue(number);
  ++faults.NotNumbers;
  return NoValue();
}

FieldValue StoredDate(const std::string& bytes, ValueFaults& faults) {
  const std::string_view text = PaddedText(bytes);
  if (text.empty() || text.find_first_not_of("0 ") == std::string_view::npos) return NoValue();
  if (!IsCalendarDate(Text(text))) {
    ++faults.BadDates;
    return NoValue();
  }
  return StringValue(std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) + "-" +
                     std::string(text.substr(6, 2)));
}

FieldValue StoredLogical(const std::string& bytes) {
  switch (bytes.empty() ? ' ' : bytes[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return FieldValue{ValueType::Boolean, "true"};
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      return FieldValue{ValueType::Boolean, "false"};
    default:
      return NoValue();
  }
}

// A date-time as shown (MM/DD/YYYY HH:MM:SS[.mmm]) in ISO 8601
// (YYYY-MM-DDTHH:MM:SS[.mmm]).
FieldValue DateTimeValue(const Text& shown, ValueFaults& faults) {
  if (shown.empty()) return NoValue();
  if (shown.size() < 19 || !IsDigit(shown[0])) {
    ++faults.BadDates;
    return NoValue();
  }
  return StringValue(shown.substr(6, 4) + "-" + shown.substr(0, 2) + "-" + shown.substr(3, 2) + "T" +
                     shown.substr(11));
}

FieldValue BinaryValue(BinaryKind kind, const std::string& bytes, ValueFaults& faults) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  switch (kind) {
    case BinaryKind::Integer:
      return NumberValue(BinaryValueText(kind, data));
    case BinaryKind::Currency:
      return StoredNumber(BinaryEditText(kind, data), faults);
    case BinaryKind::Double:
      return StoredNumber(BinaryValueText(kind, data), faults);
    case BinaryKind::DateTime:
      return DateTimeValue(BinaryValueText(kind, data), faults);
    case BinaryKind::None:
      break;
  }
  return NoValue();
}

FieldValue MemoValue(const Base& base, uint16_t n, const TableEncoding& encoding, ValueFaults& faults,
                     int32_t record, bool text) {
  const std::string bytes = FieldBytes(base, n);
  uint32_t block = 0;
  if (ParseMemoPointer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), block) && block == 0)
    return NoValue();  // no memo
  if (!text) {
    ++faults.LeftOut;
    return NoValue();
  }
  const MemoRead memo = ReadFieldMemo(base, n);
  if (memo.Fault != MemoFault::None) {
    if (faults.BadMemos++ == 0) faults.FirstBadMemo = record;
    return NoValue();
  }
  return StringValue(Utf8Of(memo.Bytes, encoding, faults));
}

// SHIM until the field-kind table lands.
enum class ExportValueForm : uint8_t { Text, StoredNumber, StoredDate, StoredLogical, BinaryValue, MemoText, BinaryMemo, LeftOut };
ExportValueForm ExportFormOf(const FieldDesc& field) {
  if (BinaryKindOf(field) != BinaryKind::None) return ExportValueForm::BinaryValue;
  switch (field.FieldType) {
    case 'N': case 'F': return ExportValueForm::StoredNumber;
    case 'D': return ExportValueForm::StoredDate;
    case 'L': return ExportValueForm::StoredLogical;
    case 'M': return ExportValueForm::MemoText;
    case 'G': case 'P': return ExportValueForm::BinaryMemo;
    case 'W': case '@': case '0': return ExportValueForm::LeftOut;
    default: return ExportValueForm::Text;
  }
}

}  // namespace

FieldValue ValueOfField(const Base& base, uint16_t n, const TableEncoding& encoding, ValueFaults& faults,
                        int32_t record) {
  if (n < 1 || n > base.Fields.size()) return NoValue();
  if (FieldIsNull(base, n)) return NoValue();
  const FieldDesc& field = base.Field(n);
  const std::string bytes = FieldBytes(base, n);
  switch (ExportFormOf(field)) {
    case ExportValueForm::Text:
      return StringValue(Utf8Of(PaddedText(bytes), encoding, faults));
    case ExportValueForm::StoredNumber:
      return StoredNumber(bytes, faults);
    case ExportValueForm::StoredDate:
      return StoredDate(bytes, faults);
    case ExportValueForm::StoredLogical:
      return StoredLogical(bytes);
    case ExportValueForm::BinaryValue:
      if (bytes.size() < field.Length) return NoValue();
      return BinaryValue(BinaryKindOf(field), bytes, faults);
    case ExportValueForm::MemoText:
      return MemoValue(base, n, encoding, faults, record, true);
    case ExportValueForm::BinaryMemo:
      return MemoValue(base, n, encoding, faults, record, false);
    case ExportValueForm::LeftOut:
      break;
  }
  ++faults.LeftOut;
  return NoValue();
}
