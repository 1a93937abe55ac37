// Key bytes per index format. Clipper's NTX keeps every key as text (numbers
// as STR() with zeros for the leading blanks); dBASE III's NDX keeps numbers
// and dates as doubles; dBASE IV's MDX keeps numbers in its own decimal form
// and dates as doubles; FoxPro's IDX and CDX keep numbers and dates as
// big-endian doubles and integers as big-endian words, their sign bit turned
// over so that the bytes sort as the values.
#include "table/index/index_keys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr size_t DoubleKeyBytes = 8;
constexpr size_t IntegerKeyBytes = 4;
constexpr size_t DecimalKeyBytes = 12;  // MDX numbers
constexpr uint8_t NullKeyPrefix = 0x00;
constexpr uint8_t ValueKeyPrefix = 0x80;

std::string PaddedText(const std::string& text, size_t length) {
  std::string key = text.substr(0, length);
  key.resize(length, ' ');
  return key;
}

uint64_t BitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string LittleEndianDouble(double value) {
  const uint64_t bits = BitsOf(value);
  std::string key;
  for (int i = 0; i < 8; ++i) key += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return key;
}

// FoxPro: positive doubles get their sign bit set, negative ones every bit
// turned over; big-endian.
std::string OrderedDouble(double value) {
  if (value == 0) value = 0;  // -0 sorts as 0
  uint64_t bits = BitsOf(value);
  bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  std::string key;
  for (int i = 7; i >= 0; --i) key += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return key;
}

std::string OrderedInteger(double value) {
  const auto bits = static_cast<uint32_t>(static_cast<int32_t>(value)) ^ 0x80000000u;
  std::string key;
  for (int i = 3; i >= 0; --i) key += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return key;
}

// Clipper: STR() of the key's width and decimals, leading blanks as zeros;
// a negative number has its digits turned over ('0' - digit - 4), so that
// greater magnitudes sort first.
std::string NtxNumber(double value, size_t width, size_t decimals) {
  std::string text = NumberText(value, width, decimals);
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') text[at++] = '0';
  if (at < text.size() && text[at] == '-') {
    text[at] = '0';
    for (char& ch : text)
      if (ch >= '0' && ch <= '9') ch = static_cast<char>('0' - (ch - '0') - 4);
  }
  return text;
}

// dBASE IV's decimal numbers: byte 0 is 34h plus the digits before the
// point (less for the zeros right after it), byte 1 the count of digits
// kept, shifted left twice, with bit 0 set and 80h for a negative number;
// then the digits, two to a byte, the first in the high half.
std::string DecimalNumber(double value) {
  std::string digits = NumberText(std::fabs(value), 40, 10);
  digits.erase(0, digits.find_first_not_of(' '));
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  whole.erase(0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  int exponent = static_cast<int>(whole.size());
  std::string significant = whole + fraction;
  if (whole.empty()) {
    const size_t firstDigit = fraction.find_first_not_of('0');
    if (firstDigit == std::string::npos) {
      significant.clear();
    } else {
      exponent = -static_cast<int>(firstDigit);
      significant = fraction.substr(firstDigit);
    }
  }
  const size_t count = std::min<size_t>(significant.size(), 31);
  std::string key(DecimalKeyBytes, '\0');
  key[0] = static_cast<char>(0x34 + exponent);
  key[1] = static_cast<char>((count << 2) | 0x01 | (value < 0 && count > 0 ? 0x80 : 0));
  for (size_t i = 0; i < count && i < 20; ++i) {
    const auto digit = static_cast<uint8_t>(significant[i] - '0');
    key[2 + i / 2] = static_cast<char>(static_cast<uint8_t>(key[2 + i / 2]) | (i % 2 == 0 ? digit << 4 : digit));
  }
  return key;
}

// The kind of key a tag holds: its stored type where the file keeps one,
// otherwise the kind of its key expression.
enum class KeyForm : uint8_t { Text, NtxNumber, LittleDouble, Decimal, OrderedDouble, OrderedInteger, Logical };

bool ChooseForm(const TagKeys& tag, KeyForm& form, std::string& reason) {
  const ValueKind kind = tag.Key.Result;
  const KeyLayout& layout = tag.Layout;
  const size_t length = layout.KeyLength - (layout.NullPrefix ? 1u : 0u);
  const bool number = kind == ValueKind::Numeric || kind == ValueKind::Integer;
  auto fixed = [&](KeyForm chosen, size_t bytes) {
    if (length != bytes) {
      reason = "a key of " + std::to_string(length) + " bytes where this kind of key has " + std::to_string(bytes);
      return false;
    }
    form = chosen;
    return true;
  };
  if (kind == ValueKind::Character) {
    if (layout.StoredKeyType != 0 && layout.StoredKeyType != 'C') {
      reason = std::string("a text expression in a tag of key type ") + layout.StoredKeyType;
      return false;
    }
    form = KeyForm::Text;
    return true;
  }
  switch (layout.Format) {
    case IndexFormat::Ntx:
      form = kind == ValueKind::Logical ? KeyForm::Logical : (number ? KeyForm::NtxNumber : KeyForm::Text);
      return true;
    case IndexFormat::Ndx:
      if (kind == ValueKind::Logical) break;
      return fixed(KeyForm::LittleDouble, DoubleKeyBytes);
    case IndexFormat::Mdx:
      if (kind == ValueKind::Logical) break;
      if (kind == ValueKind::Date) return fixed(KeyForm::LittleDouble, DoubleKeyBytes);
      return fixed(KeyForm::Decimal, DecimalKeyBytes);
    case IndexFormat::Idx:
    case IndexFormat::CompactIdx:
    case IndexFormat::Cdx:
      if (kind == ValueKind::Logical) return fixed(KeyForm::Logical, 1);
      if (kind == ValueKind::Integer && length == IntegerKeyBytes)
        return fixed(KeyForm::OrderedInteger, IntegerKeyBytes);
      return fixed(KeyForm::OrderedDouble, DoubleKeyBytes);
    case IndexFormat::Unknown:
      reason = "an index format not understood";
      return false;
  }
  reason = "a logical key in this format";
  return false;
}

bool IsFoxPro(IndexFormat format) {
  return format == IndexFormat::Idx || format == IndexFormat::CompactIdx || format == IndexFormat::Cdx;
}

bool IsMachineCollation(const std::string& collation) {
  std::string name;
  for (const char ch : collation)
    if (ch != ' ' && ch != '\0') name += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  return name.empty() || name == "MACHINE";
}

}  // namespace

ExpressionDialect DialectOf(IndexFormat format) {
  switch (format) {
    case IndexFormat::Ntx:
      return ExpressionDialect::Clipper;
    case IndexFormat::Ndx:
    case IndexFormat::Mdx:
      return ExpressionDialect::Dbase;
    default:
      break;
  }
  return ExpressionDialect::FoxPro;
}

TagKeys PrepareTagKeys(const std::string& keyText, const std::string& forText, const KeyLayout& layout,
                       const std::vector<FieldDesc>& fields, const TableEncoding& encoding) {
  TagKeys tag;
  tag.Layout = layout;
  const ExpressionDialect dialect = DialectOf(layout.Format);
  tag.Key = ParseIndexExpression(keyText, fields, dialect, encoding);
  tag.For = ParseIndexExpression(forText, fields, dialect, encoding);
  if (keyText.find_first_not_of(" \t") == std::string::npos) {
    tag.Reason = "no key expression";
    return tag;
  }
  if (!tag.Key.Understood) {
    tag.Reason = tag.Key.Problem;
    return tag;
  }
  if (!tag.For.Understood) {
    tag.Reason = "FOR " + tag.For.Problem;
    return tag;
  }
  if (tag.For.Result != ValueKind::Logical) {
    tag.Reason = "not understood: a FOR expression that is not logical";
    return tag;
  }
  if (layout.KeyLength == 0 || (layout.NullPrefix && layout.KeyLength < 2)) {
    tag.Reason = "a key length of " + std::to_string(layout.KeyLength);
    return tag;
  }
  const bool foxPro = IsFoxPro(layout.Format);
  if (foxPro && tag.Key.Result == ValueKind::Character && !IsMachineCollation(layout.Collation)) {
    tag.Reason = "collation " + layout.Collation + " is not reproduced byte for byte";
    return tag;
  }
  KeyForm form = KeyForm::Text;
  if (!ChooseForm(tag, form, tag.Reason)) return tag;
  tag.Reproducible = true;
  return tag;
}

KeyOutcome RecordKey(const TagKeys& tag, const RecordView& record, std::string& key, std::string& problem) {
  if (!tag.Reproducible) {
    problem = tag.Reason;
    return KeyOutcome::Failed;
  }
  ExpressionValue value;
  if (!EvaluateIndexExpression(tag.For, record, value, problem)) return KeyOutcome::Failed;
  if (!value.Logical || value.IsNull) return KeyOutcome::NotInTag;
  if (!EvaluateIndexExpression(tag.Key, record, value, problem)) return KeyOutcome::Failed;
  KeyForm form = KeyForm::Text;
  if (!ChooseForm(tag, form, problem)) return KeyOutcome::Failed;
  const KeyLayout& layout = tag.Layout;
  const size_t length = layout.KeyLength - (layout.NullPrefix ? 1u : 0u);
  if (value.IsNull && (IsFoxPro(layout.Format))) {
    key.assign(layout.KeyLength, static_cast<char>(NullKeyPrefix));  // FoxPro keeps a null as zero bytes
    return KeyOutcome::Key;
  }
  const double number = value.Kind == ValueKind::Date ? static_cast<double>(value.Day) : value.Number;
  switch (form) {
    case KeyForm::Text:
      key = PaddedText(value.Kind == ValueKind::Date ? DateDigits(value.Day) : value.Chars, length);
      break;
    case KeyForm::NtxNumber:
      key = NtxNumber(number, length, layout.KeyDecimals);
      break;
    case KeyForm::LittleDouble:
      key = LittleEndianDouble(number);
      break;
    case KeyForm::Decimal:
      key = DecimalNumber(number);
      break;
    case KeyForm::OrderedDouble:
      key = OrderedDouble(number);
      break;
    case KeyForm::OrderedInteger:
      key = OrderedInteger(number);
      break;
    case KeyForm::Logical:
      key = PaddedText(value.Logical ? "T" : "F", length);
      break;
  }
  if (layout.NullPrefix) key.insert(key.begin(), static_cast<char>(ValueKeyPrefix));
  return KeyOutcome::Key;
}

bool TagUsesField(const TagKeys& tag, uint16_t fieldNo) {
  // Keys that cannot be reproduced (a collation) still come from the
  // fields their expressions name.
  if (!tag.Key.Understood || !tag.For.Understood) return true;
  const auto uses = [fieldNo](const IndexExpression& expression) {
    return std::find(expression.FieldsUsed.begin(), expression.FieldsUsed.end(), fieldNo) !=
           expression.FieldsUsed.end();
  };
  return uses(tag.Key) || uses(tag.For);
}

KeyLayout KeyLayoutOf(const IndexFile& file, const IndexTag& tag) {
  KeyLayout layout;
  layout.Format = file.Format;
  layout.KeyLength = tag.KeyLength;
  layout.KeyDecimals = tag.KeyDecimals;
  layout.Descending = tag.Descending;
  layout.Collation = tag.Collation;
  switch (tag.KeyType) {
    case IndexKeyType::Character:
    case IndexKeyType::Numeric:
    case IndexKeyType::Date:
      if (file.Format == IndexFormat::Ndx || file.Format == IndexFormat::Mdx)
        layout.StoredKeyType = static_cast<char>(tag.KeyType);
      break;
    default:
      break;
  }
  // FoxPro's option 02h: the tag's keys begin with a byte telling null from not null.
  layout.NullPrefix = IsFoxPro(file.Format) && (tag.OptionBits & 0x02) != 0;
  return layout;
}

void SetKeyTypeFromExpression(const IndexFile& file, IndexTag& tag, const TagKeys& keys) {
  if (!IsFoxPro(file.Format) || !keys.Key.Understood) return;
  const bool text = keys.Key.Result == ValueKind::Character;
  tag.KeyType = text ? IndexKeyType::Character : IndexKeyType::Binary;
  tag.TrailByte = text ? ' ' : 0;
}
