// Building test tables byte by byte.
#include "tests/support/dbf_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// Bytes() lays a table out in file order in one string: a 32-byte header, a 32-byte descriptor for
// each field, the terminator with its extra bytes, then the records. The sizes in the header come
// from HeaderSize() and RecordSize(), so a change to the layout has to be made in both places.
// ByteOverrides act on the finished string, and the cut comes last.
void PutLittleEndian(std::string& bytes, size_t offset, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Cuts first, then pads: at length 4, "ABCDE" gives "ABCD" and "AB" gives "AB" with two blanks.
std::string FittedValue(const std::string& value, size_t length) {
  std::string fitted = value.substr(0, length);
  fitted.resize(length, ' ');
  return fitted;
}

}  // namespace

uint16_t DbfBuilder::HeaderSize() const {
  // Two fields and no extra bytes give 32 + 64 + 1 = 97.
  return static_cast<uint16_t>(32 + 32 * Fields.size() + 1 + AfterTerminator.size());
}

uint16_t DbfBuilder::RecordSize() const {
  // Starts at 1 for the deletion flag that precedes the fields.
  size_t size = 1;
  for (const DbfFieldSpec& field : Fields) size += field.Length;
  return static_cast<uint16_t>(size);
}

// n must be at least 1, as n - 1 is made unsigned. With a 97-byte header and 16-byte records,
// record 3 starts at 97 + 2 * 16 = 129.
size_t DbfBuilder::RecordOffset(int32_t n) const { return HeaderSize() + static_cast<size_t>(n - 1) * RecordSize(); }

void DbfBuilder::OverrideWord(size_t offset, uint16_t value) {
  ByteOverrides[offset] = static_cast<uint8_t>(value & 0xFF);
  ByteOverrides[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void DbfBuilder::OverrideLong(size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) ByteOverrides[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

std::string DbfBuilder::Bytes() const {
  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(FileType);
  bytes[1] = static_cast<char>(Year);
  bytes[2] = static_cast<char>(Month);
  bytes[3] = static_cast<char>(Day);
  PutLittleEndian(bytes, 4, static_cast<uint32_t>(Records.size()), 4);
  PutLittleEndian(bytes, 8, HeaderSize(), 2);
  PutLittleEndian(bytes, 10, RecordSize(), 2);

  for (const DbfFieldSpec& field : Fields) {
    std::string descriptor(32, '\0');
    // Both counts stop at 11, so as many bytes go in as come out and the descriptor stays 32 bytes
    // long.
    descriptor.replace(0, std::min<size_t>(field.Name.size(), 11), field.Name.substr(0, 11));
    descriptor[11] = field.Type;
    descriptor[16] = static_cast<char>(field.Length & 0xFF);
    // A length of 300 (0x012C) puts 0x2C in byte 16 and 1 here, and Decimals is then not written.
    descriptor[17] = static_cast<char>(field.Length > 255 ? field.Length >> 8 : field.Decimals);
    bytes += descriptor;
  }
  bytes += '\x0D';
  bytes += AfterTerminator;

  for (const DbfRecordSpec& record : Records) {
    bytes += record.Flag;
    for (size_t i = 0; i < Fields.size(); ++i) {
      // A record with fewer values than fields gets blanks for the rest, which keeps its size
      // right.
      const std::string value = i < record.Values.size() ? record.Values[i] : std::string();
      bytes += FittedValue(value, Fields[i].Length);
    }
  }
  if (EndMarker) bytes += '\x1A';

  for (const auto& [offset, value] : ByteOverrides)
    if (offset < bytes.size()) bytes[offset] = static_cast<char>(value);
  // A CutTo at or past the end changes nothing; the file is not lengthened.
  if (CutTo && *CutTo < bytes.size()) bytes.resize(*CutTo);
  return bytes;
}

std::string DbfBuilder::WriteTo(const std::string& path) const {
  WriteFileBytes(path, Bytes());
  return path;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
