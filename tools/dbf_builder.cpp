// Building dBASE III tables byte by byte, checked or as given.
#include "tools/dbf_builder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Lays out a dBASE III file as a header, fixed-width records and an optional end marker. The
// builder takes its specs as given, while CheckedDbfTable validates names, types, widths and
// values first and then returns a filled builder. HeaderBytes and RecordBytes make the pieces;
// Bytes joins them, then applies the overrides and finally the cut. WriteTo and WriteSparse go
// through Bytes, whereas WriteStreamed uses the pieces directly so that it need not hold the
// table. Sizes are computed anew from Fields at each call, so offsets worked out earlier go stale
// when Fields or AfterTerminator change.
constexpr size_t MaxCheckedNameLength = 10;  // the 11th byte always stays zero
// A threshold for writing, not a limit: the chunk may pass it by part of the last record added.
constexpr size_t StreamChunkBytes = size_t{1} << 20;

void PutLittleEndian(std::string& bytes, size_t offset, uint32_t value, size_t width) {
  // The lowest byte goes first, so 0161h in two bytes becomes 61h 01h. The string must already
  // reach to offset + width.
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string FittedValue(const std::string& value, size_t length) {
  std::string fitted = value.substr(0, length);
  fitted.resize(length, ' ');
  return fitted;
}

void CheckField(const DbfFieldSpec& field) {
  if (field.Name.empty() || field.Name.size() > MaxCheckedNameLength)
    throw std::invalid_argument("field name must have 1 to 10 characters: " + field.Name);
  const bool knownType = field.Type == 'C' || field.Type == 'N' || field.Type == 'D' || field.Type == 'L';
  if (!knownType) throw std::invalid_argument("unsupported field type in " + field.Name);
  // Up to 255 the length fits its single descriptor byte. HeaderBytes would put the high byte of a
  // longer one where the decimals belong.
  if (field.Length == 0 || field.Length > 255)
    throw std::invalid_argument("field length must be 1 to 255 in " + field.Name);
  if (field.Type == 'D' && field.Length != 8) throw std::invalid_argument("date field not 8 long: " + field.Name);
  if (field.Type == 'L' && field.Length != 1) throw std::invalid_argument("logical field not 1 long: " + field.Name);
  if (field.Type != 'N' && field.Decimals != 0) throw std::invalid_argument("decimals on a non-number: " + field.Name);
  // The 2 stands for the point and at least one digit before it: two decimals need a length of 4,
  // as in "0.00".
  if (field.Type == 'N' && field.Decimals != 0 && field.Decimals + 2 > field.Length)
    throw std::invalid_argument("no room for the decimals of " + field.Name);
}

bool IsDigits(const std::string& text) {
  // all_of is true for an empty text, so emptiness is tested separately. This is what refuses "-",
  // ".5" and "5." as numbers.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// A number as dBASE writes it: an optional minus, digits, and exactly the
// field's count of decimals after a point (no point when there are none).
void CheckNumber(const DbfFieldSpec& field, const std::string& value) {
  const std::string magnitude = !value.empty() && value[0] == '-' ? value.substr(1) : value;
  const size_t point = magnitude.find('.');
  // With 2 decimals, "-12.50" leaves "12.50": the point is at 2, and 5 - 2 - 1 = 2 digits follow
  // it. A second point fails the digit test of the last part. An empty value is refused too.
  const bool wellFormed = field.Decimals == 0 ? IsDigits(magnitude)
                                              : point != std::string::npos && IsDigits(magnitude.substr(0, point)) &&
                                                    magnitude.size() - point - 1 == field.Decimals &&
                                                    IsDigits(magnitude.substr(point + 1));
  if (!wellFormed) throw std::invalid_argument("malformed number for " + field.Name + ": " + value);
}

void CheckValue(const DbfFieldSpec& field, const std::string& value) {
  // CheckedDbfTable relies on this when it subtracts the value's size from the field length, which
  // would wrap round for a wider value.
  if (value.size() > field.Length) throw std::invalid_argument("value too wide for " + field.Name + ": " + value);
  switch (field.Type) {
    case 'N':
      CheckNumber(field, value);
      break;
    case 'D':
      // An empty date passes here and is filled with eight blanks when RecordBytes fits it to the
      // field.
      if (!value.empty() && (value.size() != 8 || !IsDigits(value)))
        throw std::invalid_argument("date must be YYYYMMDD or empty: " + value);
      break;
    case 'L':
      // The size is tested first, so that value[0] exists when it is looked up.
      if (value.size() != 1 || std::string("TtFfYyNn?").find(value[0]) == std::string::npos)
        throw std::invalid_argument("logical must be one of TtFfYyNn?: " + value);
      break;
    default:
      break;
  }
}

}  // namespace

uint16_t DbfBuilder::HeaderSize() const {
  // 32 bytes of fixed header, 32 for each field and 1 for the terminator: two fields give 97, or
  // 360 with 263 bytes after the terminator.
  return static_cast<uint16_t>(32 + 32 * Fields.size() + 1 + AfterTerminator.size());
}

uint16_t DbfBuilder::RecordSize() const {
  // Starts at 1 for the deletion flag, so fields of 10 and 5 bytes make a record of 16.
  size_t size = 1;
  for (const DbfFieldSpec& field : Fields) size += field.Length;
  return static_cast<uint16_t>(size);
}

// The product is formed in size_t, not in 32-bit int. With a 97-byte header and 16-byte records,
// record 3 starts at 97 + 2 * 16 = 129.
size_t DbfBuilder::RecordOffset(int32_t n) const { return HeaderSize() + static_cast<size_t>(n - 1) * RecordSize(); }

void DbfBuilder::OverrideWord(size_t offset, uint16_t value) {
  // Nothing is written yet; Bytes applies these entries. A later override of the same offset
  // replaces the earlier one.
  ByteOverrides[offset] = static_cast<uint8_t>(value & 0xFF);
  ByteOverrides[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void DbfBuilder::OverrideLong(size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) ByteOverrides[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

std::string DbfBuilder::HeaderBytes(uint32_t recordCount) const {
  // Starting from zeros leaves every header byte that is not set below at zero; the descriptors
  // work the same way.
  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(FileType);
  bytes[1] = static_cast<char>(Year);
  bytes[2] = static_cast<char>(Month);
  bytes[3] = static_cast<char>(Day);
  PutLittleEndian(bytes, 4, recordCount, 4);
  PutLittleEndian(bytes, 8, HeaderSize(), 2);
  PutLittleEndian(bytes, 10, RecordSize(), 2);

  for (const DbfFieldSpec& field : Fields) {
    std::string descriptor(32, '\0');
    // The count replaced equals the count inserted, so the descriptor stays 32 bytes long. A name
    // of 11 bytes fills the area and leaves no zero after it.
    descriptor.replace(0, std::min<size_t>(field.Name.size(), 11), field.Name.substr(0, 11));
    descriptor[11] = field.Type;
    descriptor[16] = static_cast<char>(field.Length & 0xFF);
    // A length of 300 is 012Ch: 2Ch goes to byte 16 and 01h here, in which case Decimals is not
    // stored.
    descriptor[17] = static_cast<char>(field.Length > 255 ? field.Length >> 8 : field.Decimals);
    bytes += descriptor;
  }
  bytes += '\x0D';
  bytes += AfterTerminator;
  return bytes;
}

std::string DbfBuilder::RecordBytes(const DbfRecordSpec& record) const {
  std::string bytes(1, record.Flag);
  for (size_t i = 0; i < Fields.size(); ++i) {
    // Missing values become blanks and surplus ones are ignored, so the record has the length the
    // fields call for whatever the spec holds.
    const std::string value = i < record.Values.size() ? record.Values[i] : std::string();
    bytes += FittedValue(value, Fields[i].Length);
  }
  return bytes;
}

std::string DbfBuilder::Bytes() const {
  std::string bytes = HeaderBytes(static_cast<uint32_t>(Records.size()));
  for (const DbfRecordSpec& record : Records) bytes += RecordBytes(record);
  if (EndMarker) bytes += '\x1A';

  // Applied to the assembled file, so an override can reach header, records and end marker alike,
  // and is not overwritten by the computed sizes.
  for (const auto& [offset, value] : ByteOverrides)
    if (offset < bytes.size()) bytes[offset] = static_cast<char>(value);
  // The test is whether a cut is set, so a cut at 0 gives an empty file. A cut beyond the end does
  // not lengthen it.
  if (CutTo && *CutTo < bytes.size()) bytes.resize(*CutTo);
  return bytes;
}

std::string DbfBuilder::WriteTo(const std::string& path) const {
  WriteFileBytes(path, Bytes());
  return path;
}

bool DbfBuilder::WriteStreamed(const std::string& path, uint32_t count,
                               const std::function<DbfRecordSpec(uint32_t)>& recordAt) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The count goes into the header before any record is made, so recordAt has to deliver a record
  // for each number; it is called in ascending order.
  std::string chunk = HeaderBytes(count);
  for (uint32_t n = 1; n <= count; ++n) {
    chunk += RecordBytes(recordAt(n));
    if (chunk.size() >= StreamChunkBytes) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
  }
  if (EndMarker) chunk += '\x1A';
  // Writes what is left below the threshold, which for a small or empty table includes the header.
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  // Closing flushes the stream's buffer, so an error at that point still shows in the result. A
  // failed write earlier leaves the stream failed as well.
  out.close();
  return static_cast<bool>(out);
}

uint64_t DbfBuilder::WriteSparse(const std::string& path, uint32_t count, uint16_t recordSize) const {
  // The changes are made on a copy, so this builder keeps its own overrides and end marker.
  DbfBuilder declared = *this;
  // The marker would follow the given Records directly and so lie inside the area of the records
  // still to come.
  declared.EndMarker = false;
  declared.OverrideLong(4, count);
  if (recordSize != 0) declared.OverrideWord(10, recordSize);
  declared.WriteTo(path);
  // Computed in 64 bits, as the size can pass 4 GB: a 97-byte header and 1000000 records of 16
  // bytes give 16000097. The given Records are still laid out at RecordSize(), even when another
  // size is declared.
  const uint64_t size = HeaderSize() + uint64_t{count} * (recordSize != 0 ? recordSize : RecordSize());
  std::error_code error;
  // Growing the file this way makes the added part read as zeros. The error argument turns a
  // failure into the 0 returned below instead of an exception.
  std::filesystem::resize_file(path, size, error);
  return error ? 0 : size;
}

DbfBuilder CheckedDbfTable(const std::vector<DbfFieldSpec>& fields, DbfDate lastUpdate,
                           const std::vector<DbfRecordSpec>& records) {
  if (fields.empty() || fields.size() > 255) throw std::invalid_argument("a table needs 1 to 255 fields");
  // The year is stored as one byte counted from 1900, and 2155 - 1900 = 255 is the most it holds.
  if (lastUpdate.Year < 1900 || lastUpdate.Year > 2155 || lastUpdate.Month < 1 || lastUpdate.Month > 12 ||
      lastUpdate.Day < 1 || lastUpdate.Day > 31)
    throw std::invalid_argument("last-update date out of range");
  size_t recordSize = 1;  // the deletion flag
  for (const DbfFieldSpec& field : fields) {
    CheckField(field);
    recordSize += field.Length;
  }
  // Checked on the size_t sum, because RecordSize() returns only 16 bits and could no longer show
  // the excess.
  if (recordSize > 0xFFFF) throw std::invalid_argument("record longer than 65535 bytes");

  DbfBuilder table;
  table.Fields = fields;
  table.Year = static_cast<uint8_t>(lastUpdate.Year - 1900);
  table.Month = lastUpdate.Month;
  table.Day = lastUpdate.Day;
  for (size_t r = 0; r < records.size(); ++r) {
    const DbfRecordSpec& record = records[r];
    if (record.Flag != ' ' && record.Flag != '*')
      throw std::invalid_argument("record " + std::to_string(r + 1) + " has a flag other than ' ' or '*'");
    if (record.Values.size() != fields.size())
      throw std::invalid_argument("record " + std::to_string(r + 1) + " has the wrong count of values");
    DbfRecordSpec placed{record.Flag, {}};
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string& value = record.Values[i];
      CheckValue(fields[i], value);
      const bool rightAligned = fields[i].Type == 'N';
      // RecordBytes pads on the right, so numbers get their blanks in front here: "42" in a field
      // of 5 becomes three blanks and "42", which then fits exactly.
      placed.Values.push_back(rightAligned ? std::string(fields[i].Length - value.size(), ' ') + value : value);
    }
    table.Records.push_back(std::move(placed));
  }
  return table;
}

DbfBuilder NumberedTable(int records) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}};
  for (int n = 1; n <= records; ++n) {
    const std::string qty = std::to_string(n);
    // The blanks are added by hand because this table does not pass through CheckedDbfTable. The
    // subtraction needs a number of at most 5 digits, so records may go up to 99999.
    table.Records.push_back({' ', {"R" + std::to_string(n), std::string(5 - qty.size(), ' ') + qty}});
  }
  return table;
}

std::string ReadFileStart(const std::string& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  // gcount tells how many bytes really arrived, so a short file gives a shorter string and one
  // that did not open gives an empty one.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Binary mode matters on Windows, where text mode would turn each 0Ah byte into two and shift
  // all that follows.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteBytesAt(const std::string& path, uint64_t offset, const std::string& bytes) {
  // Opening for both reading and writing keeps the contents; output alone would empty the file.
  // This mode does not create a missing file.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
