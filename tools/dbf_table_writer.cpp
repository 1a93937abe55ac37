// Builds the bytes of a dBASE III table, checking every field and value
// against the layout before it is placed.
#include "tools/dbf_table_writer.h"

#include <stdexcept>

namespace {

// Builds a whole dBASE III table in one byte vector: header, field descriptors, terminator, rows
// and end marker. BuildDbfTable checks the date and all fields first, since the vector's size and
// all offsets follow from the field lengths. Each value is then checked just before PlaceValue
// writes it, because placing relies on the value fitting its field. A mistake throws
// std::invalid_argument, and as the vector is local, the caller gets either a finished table or
// nothing.
constexpr uint8_t DbaseThreeVersion = 0x03;
constexpr uint8_t HeaderTerminator = 0x0D;
constexpr uint8_t EndOfFileMarker = 0x1A;
constexpr size_t HeaderBytes = 32;
constexpr size_t DescriptorBytes = 32;
constexpr size_t MaxNameLength = 10;  // the 11th byte always stays zero

void PutLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, size_t width) {
  // Overwrites bytes in place, lowest first, so the vector must already have its full size. Bits
  // above the given width are dropped.
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void CheckField(const DbfFieldSpec& field) {
  if (field.Name.empty() || field.Name.size() > MaxNameLength)
    throw std::invalid_argument("field name must have 1 to 10 characters: " + field.Name);
  const bool knownType = field.Type == 'C' || field.Type == 'N' || field.Type == 'D' || field.Type == 'L';
  if (!knownType) throw std::invalid_argument("unsupported field type in " + field.Name);
  if (field.Length == 0) throw std::invalid_argument("field length 0 in " + field.Name);
  if (field.Type == 'D' && field.Length != 8) throw std::invalid_argument("date field not 8 long: " + field.Name);
  if (field.Type == 'L' && field.Length != 1) throw std::invalid_argument("logical field not 1 long: " + field.Name);
  if (field.Type != 'N' && field.Decimals != 0) throw std::invalid_argument("decimals on a non-number: " + field.Name);
  // One place for the point and one for a digit before it: with 3 decimals the shortest field is
  // 5, as in "0.125".
  if (field.Type == 'N' && field.Decimals != 0 && field.Decimals + 2 > field.Length)
    throw std::invalid_argument("no room for the decimals of " + field.Name);
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool IsDigits(const std::string& text) {
  for (char ch : text)
    if (!IsDigit(ch)) return false;
  // An empty text does not count as digits, so a number needs a digit on both sides of its point.
  return !text.empty();
}

// A number as dBASE writes it: an optional minus, digits, and exactly the
// field's count of decimals after a point (no point when there are none).
void CheckNumber(const DbfFieldSpec& field, const std::string& value) {
  // One minus is removed at most, so "--5" fails the digit test, as do a plus sign and blanks in
  // the value.
  const std::string magnitude = !value.empty() && value[0] == '-' ? value.substr(1) : value;
  const size_t point = magnitude.find('.');
  // For 1 decimal, "-7.5" leaves "7.5" with the point at 1, and 3 - 1 - 1 = 1 matches. Without
  // decimals the whole magnitude must be digits, so "7.0" is refused.
  const bool wellFormed = field.Decimals == 0 ? IsDigits(magnitude)
                                              : point != std::string::npos && IsDigits(magnitude.substr(0, point)) &&
                                                    magnitude.size() - point - 1 == field.Decimals &&
                                                    IsDigits(magnitude.substr(point + 1));
  if (!wellFormed) throw std::invalid_argument("malformed number for " + field.Name + ": " + value);
}

void CheckValue(const DbfFieldSpec& field, const std::string& value) {
  // Has to pass before PlaceValue, whose count of blanks would wrap round for a value wider than
  // the field.
  if (value.size() > field.Length) throw std::invalid_argument("value too wide for " + field.Name + ": " + value);
  switch (field.Type) {
    case 'N':
      CheckNumber(field, value);
      break;
    case 'D':
      if (!value.empty() && (value.size() != 8 || !IsDigits(value)))
        throw std::invalid_argument("date must be YYYYMMDD or empty: " + value);
      break;
    case 'L':
      // A logical field cannot be left empty; '?' is the accepted letter for a value not set.
      if (value.size() != 1 || std::string("TtFfYyNn?").find(value[0]) == std::string::npos)
        throw std::invalid_argument("logical must be one of TtFfYyNn?: " + value);
      break;
    default:
      break;
  }
}

// The value placed in its field: numbers right-aligned, everything else
// left-aligned, the rest of the field blank.
void PlaceValue(std::vector<uint8_t>& bytes, size_t at, const DbfFieldSpec& field, const std::string& value) {
  const size_t blanks = field.Length - value.size();
  // "-1.5" in a number field of 6 leaves 2 blanks and starts at at + 2, ending on the field's last
  // byte.
  const size_t start = field.Type == 'N' ? at + blanks : at;
  // The vector starts out as zeros, so the blanks have to be written; an empty date becomes eight
  // of them.
  for (size_t i = 0; i < field.Length; ++i) bytes[at + i] = ' ';
  for (size_t i = 0; i < value.size(); ++i) bytes[start + i] = static_cast<uint8_t>(value[i]);
}

}  // namespace

std::vector<uint8_t> BuildDbfTable(const std::vector<DbfFieldSpec>& fields, DbfDate lastUpdate,
                                   const std::vector<DbfRow>& rows) {
  if (fields.empty() || fields.size() > 255) throw std::invalid_argument("a table needs 1 to 255 fields");
  if (lastUpdate.Year < 1900 || lastUpdate.Year > 2155 || lastUpdate.Month < 1 || lastUpdate.Month > 12 ||
      lastUpdate.Day < 1 || lastUpdate.Day > 31)
    throw std::invalid_argument("last-update date out of range");
  // Summed in size_t, so that a record too long for its 16-bit header entry is noticed below
  // rather than cut.
  size_t recordSize = 1;  // the deletion flag
  for (const DbfFieldSpec& field : fields) {
    CheckField(field);
    recordSize += field.Length;
  }
  if (recordSize > 0xFFFF) throw std::invalid_argument("record longer than 65535 bytes");
  // The final 1 is the terminator: three fields give 32 + 96 + 1 = 129. With the limit of 255
  // fields the size is at most 8193, which fits the two bytes it gets.
  const size_t headerSize = HeaderBytes + DescriptorBytes * fields.size() + 1;

  // Allocated once at full size, the last 1 being the end marker. Header and descriptor bytes not
  // set below keep their zeros.
  std::vector<uint8_t> bytes(headerSize + recordSize * rows.size() + 1, 0);
  bytes[0] = DbaseThreeVersion;
  bytes[1] = static_cast<uint8_t>(lastUpdate.Year - 1900);
  bytes[2] = lastUpdate.Month;
  bytes[3] = lastUpdate.Day;
  PutLittleEndian(bytes, 4, static_cast<uint32_t>(rows.size()), 4);
  PutLittleEndian(bytes, 8, static_cast<uint32_t>(headerSize), 2);
  PutLittleEndian(bytes, 10, static_cast<uint32_t>(recordSize), 2);

  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t at = HeaderBytes + DescriptorBytes * i;
    // CheckField has limited the name to 10 bytes, so it ends before the type at byte 11 and is
    // followed by at least one zero.
    for (size_t c = 0; c < fields[i].Name.size(); ++c) bytes[at + c] = static_cast<uint8_t>(fields[i].Name[c]);
    bytes[at + 11] = static_cast<uint8_t>(fields[i].Type);
    bytes[at + 16] = fields[i].Length;
    bytes[at + 17] = fields[i].Decimals;
  }
  bytes[headerSize - 1] = HeaderTerminator;

  for (size_t r = 0; r < rows.size(); ++r) {
    // Checked before the values are indexed by field number. The message counts records from 1,
    // while r counts from 0.
    if (rows[r].Values.size() != fields.size())
      throw std::invalid_argument("record " + std::to_string(r + 1) + " has the wrong count of values");
    // Each row's start is computed from its index. The flag takes the first byte, and at then
    // moves field by field.
    size_t at = headerSize + recordSize * r;
    bytes[at++] = rows[r].Deleted ? '*' : ' ';
    for (size_t i = 0; i < fields.size(); ++i) {
      CheckValue(fields[i], rows[r].Values[i]);
      PlaceValue(bytes, at, fields[i], rows[r].Values[i]);
      // Advances by the field's full length, not the value's, so short values do not shift the
      // fields after them.
      at += fields[i].Length;
    }
  }
  // This byte was reserved at allocation and lies just past the last row, or straight after the
  // header when there are no rows.
  bytes.back() = EndOfFileMarker;
  return bytes;
}
