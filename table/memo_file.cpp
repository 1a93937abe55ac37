// Reading memo text from .dbt and .fpt files, read-only.
#include "table/memo_file.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/dos_file.h"
#include "table/byte_order.h"
#include "table/companion_files.h"

namespace {

constexpr uint32_t DbaseIIIBlockBytes = 512;
constexpr char DbaseIIIEnd = 0x1A;
constexpr uint8_t DbaseIVSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr uint32_t DbaseIVBlockHeader = 8;
constexpr uint32_t FoxProBlockHeader = 8;

// The memo file, open read-only for one read; closed on every way out.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) { open_ = DosOpen(path.c_str(), DosAccessRead, handle_); }
  ~ReadOnlyFile() {
    if (open_) DosClose(handle_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  bool IsOpen() const { return open_; }

  // Up to count bytes from position on; fewer where the file ends, none
  // past its end or beyond 4 GiB.
  std::string Read(uint64_t position, size_t count) {
    std::string bytes;
    if (position > std::numeric_limits<uint32_t>::max() || !DosSeek(handle_, static_cast<uint32_t>(position)))
      return bytes;
    while (bytes.size() < count) {
      const uint16_t chunk = static_cast<uint16_t>(std::min<size_t>(count - bytes.size(), 0xFFFF));
      std::string piece(chunk, '\0');
      const uint16_t got = DosRead(handle_, piece.data(), chunk);
      bytes.append(piece, 0, got);
      if (got < chunk) break;
      if (position + bytes.size() > std::numeric_limits<uint32_t>::max()) break;
    }
    return bytes;
  }

 private:
  uint16_t handle_ = 0;
  bool open_ = false;
};

MemoRead Fault(MemoFault fault) { return MemoRead{fault, {}}; }

// A text that a block holds `length` bytes of, from position on.
MemoRead TextAt(ReadOnlyFile& file, uint64_t position, uint32_t length) {
  const size_t wanted = std::min<size_t>(length, MaxMemoBytes);
  MemoRead memo;
  memo.Bytes = file.Read(position, wanted);
  if (memo.Bytes.size() < wanted) return Fault(MemoFault::BadBlock);
  return memo;
}

MemoRead ReadFoxProBlock(ReadOnlyFile& file, uint32_t block) {
  const std::string header = file.Read(0, 8);
  if (header.size() < 8) return Fault(MemoFault::BadBlock);
  const auto* h = reinterpret_cast<const uint8_t*>(header.data());
  const uint32_t blockBytes = BigEndianWord(h + 6);
  if (blockBytes == 0) return Fault(MemoFault::BadBlock);
  const uint64_t position = uint64_t{block} * blockBytes;
  const std::string start = file.Read(position, FoxProBlockHeader);
  if (start.empty()) return Fault(MemoFault::PastEnd);
  if (start.size() < FoxProBlockHeader) return Fault(MemoFault::BadBlock);
  const uint32_t length = BigEndianLong(reinterpret_cast<const uint8_t*>(start.data()) + 4);
  return TextAt(file, position + FoxProBlockHeader, length);
}

MemoRead ReadDbaseBlock(ReadOnlyFile& file, uint32_t block) {
  const std::string header = file.Read(0, 22);
  if (header.size() < 22) return Fault(MemoFault::BadBlock);
  const auto* h = reinterpret_cast<const uint8_t*>(header.data());
  // dBASE IV keeps its block size in bytes 20-21; dBASE III leaves them 0
  // and always has 512-byte blocks.
  const uint32_t dbaseIVBlockBytes = Word(h + 20);
  const uint32_t blockBytes = dbaseIVBlockBytes != 0 ? dbaseIVBlockBytes : DbaseIIIBlockBytes;
  uint64_t position = uint64_t{block} * blockBytes;
  const std::string start = file.Read(position, DbaseIVBlockHeader);
  if (start.empty()) {
    // A dBASE III file with bytes in 20-21 still has 512-byte blocks.
    position = uint64_t{block} * DbaseIIIBlockBytes;
    if (file.Read(position, 1).empty()) return Fault(MemoFault::PastEnd);
  } else if (start.size() == DbaseIVBlockHeader && std::equal(start.begin(), start.begin() + 4, DbaseIVSignature,
                                                              [](char a, uint8_t b) { return uint8_t(a) == b; })) {
    // The length counts the block's own 8 header bytes.
    const uint32_t length = Long(reinterpret_cast<const uint8_t*>(start.data()) + 4);
    if (length < DbaseIVBlockHeader) return Fault(MemoFault::BadBlock);
    return TextAt(file, position + DbaseIVBlockHeader, length - DbaseIVBlockHeader);
  } else if (blockBytes != DbaseIIIBlockBytes) {
    position = uint64_t{block} * DbaseIIIBlockBytes;
  }
  // dBASE III: the text runs to the first 1Ah or the end of the file.
  MemoRead memo;
  while (memo.Bytes.size() < MaxMemoBytes) {
    const std::string piece = file.Read(position + memo.Bytes.size(), DbaseIIIBlockBytes);
    const size_t end = piece.find(DbaseIIIEnd);
    memo.Bytes.append(piece, 0, end);
    if (end != std::string::npos || piece.size() < DbaseIIIBlockBytes) break;
  }
  if (memo.Bytes.size() > MaxMemoBytes) memo.Bytes.resize(MaxMemoBytes);
  return memo;
}

// The first memo file beside tableName that opens (see FindMemoFile), left
// open in file for the read that follows; its path, or empty (file then
// empty) when none does.
std::string OpenMemoBeside(const Text& tableName, std::optional<ReadOnlyFile>& file) {
  for (const char* extension : {"fpt", "dbt"}) {
    for (const std::string& candidate : FindCompanions(tableName, extension)) {
      file.emplace(candidate);
      if (file->IsOpen()) return candidate;
    }
  }
  file.reset();
  return std::string();
}

// Block `block` of the open memo file at path.
MemoRead ReadBlock(ReadOnlyFile& file, const std::string& path, uint32_t block) {
  if (block == 0) return MemoRead{};
  return IsFoxProMemoFile(path) ? ReadFoxProBlock(file, block) : ReadDbaseBlock(file, block);
}

}  // namespace

Text MemoFaultText(MemoFault fault) {
  switch (fault) {
    case MemoFault::None:
      return Text();
    case MemoFault::NoMemoFile:
      return "No memo file beside the table";
    case MemoFault::BadPointer:
      return "The memo pointer is no number";
    case MemoFault::PastEnd:
      return "The memo lies past the file's end";
    case MemoFault::BadBlock:
      return "The memo block does not parse";
  }
  return Text();
}

bool ParseMemoPointer(const uint8_t* bytes, size_t length, uint32_t& block) {
  if (length == 4) {
    block = Long(bytes);
    return true;
  }
  size_t at = 0;
  while (at < length && (bytes[at] == ' ' || bytes[at] == 0)) ++at;
  uint64_t value = 0;
  while (at < length && bytes[at] >= '0' && bytes[at] <= '9') {
    value = value * 10 + (bytes[at] - '0');
    if (value > std::numeric_limits<uint32_t>::max()) return false;
    ++at;
  }
  while (at < length && (bytes[at] == ' ' || bytes[at] == 0)) ++at;
  if (at != length) return false;
  block = static_cast<uint32_t>(value);
  return true;
}

bool IsFoxProMemoFile(const std::string& path) {
  const std::string ending = ".fpt";
  if (path.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i)
    if (LowerCase(path[path.size() - ending.size() + i]) != ending[i]) return false;
  return true;
}

std::string FindMemoFile(const Text& tableName) {
  std::optional<ReadOnlyFile> file;
  return OpenMemoBeside(tableName, file);
}

MemoRead ReadMemoBlock(const std::string& path, uint32_t block) {
  ReadOnlyFile file(path);
  if (!file.IsOpen()) return Fault(MemoFault::NoMemoFile);
  return ReadBlock(file, path, block);
}

MemoRead ReadFieldMemo(const Base& base, uint16_t n) {
  if (n < 1 || n > base.Fields.size()) return Fault(MemoFault::BadPointer);
  const FieldDesc& field = base.Field(n);
  if (field.Offset + size_t{field.Length} > base.RecordBuffer.size()) return Fault(MemoFault::BadPointer);
  uint32_t block = 0;
  if (!ParseMemoPointer(base.RecordBuffer.data() + field.Offset, field.Length, block))
    return Fault(MemoFault::BadPointer);
  // The memo file found stays open for the read: one open per memo.
  std::optional<ReadOnlyFile> file;
  const std::string path = OpenMemoBeside(base.FileName, file);
  if (path.empty()) return Fault(MemoFault::NoMemoFile);
  return ReadBlock(*file, path, block);
}
