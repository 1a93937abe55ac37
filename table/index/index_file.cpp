// Opening an index file read-only, telling its format from its name's
// extension (in any case) and its header, and the walks and key order of
// each format.
#include "table/index/index_file.h"

#include <cmath>
#include <cstring>

#include "platform/dos_file.h"
#include "table/byte_order.h"
#include "table/index/index_pages.h"

namespace {

Text LowerExtension(const Text& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == Text::npos || (slash != Text::npos && dot < slash)) return "";
  Text extension = path.substr(dot + 1);
  for (char& ch : extension) ch = LowerCase(ch);
  return extension;
}

double LittleEndianDouble(const uint8_t* bytes) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A dBASE IV BCD key: the exponent plus 34h, the sign (bit 7) with the digit
// count, then packed decimal digits: 0.d1d2... times ten to the exponent.
long double BcdValue(const uint8_t* bytes) {
  long double mantissa = 0;
  long double scale = 0.1L;
  for (int i = 2; i < 12; ++i) {
    mantissa += scale * (bytes[i] >> 4);
    scale /= 10;
    mantissa += scale * (bytes[i] & 0x0f);
    scale /= 10;
  }
  const int exponent = static_cast<int>(bytes[0]) - 0x34;
  const long double value = mantissa * std::pow(10.0L, exponent);
  return (bytes[1] & 0x80) ? -value : value;
}

template <typename Number>
int Order(Number left, Number right) {
  if (left < right) return -1;
  return right < left ? 1 : 0;
}

}  // namespace

const char* IndexFormatName(IndexFormat format) {
  switch (format) {
    case IndexFormat::Ntx:
      return "NTX";
    case IndexFormat::Ndx:
      return "NDX";
    case IndexFormat::Idx:
      return "IDX";
    case IndexFormat::CompactIdx:
      return "compact IDX";
    case IndexFormat::Cdx:
      return "compound CDX";
    case IndexFormat::Mdx:
      return "MDX";
    case IndexFormat::Unknown:
      break;
  }
  return "unknown";
}

bool OpenIndexFile(const Text& path, IndexFile& file, Text& why) {
  file = IndexFile{};
  file.Path = path;
  if (!DosOpen(path.c_str(), DosAccessRead, file.Handle)) {
    why = "cannot be opened for reading";
    return false;
  }
  file.Open = true;
  if (!DosFileSize(file.Handle, file.Size)) {
    CloseIndexFile(file);
    why = "its size cannot be read";
    return false;
  }
  const Text extension = LowerExtension(path);
  if (extension == "ntx") {
    file.Format = IndexFormat::Ntx;
    ReadNtxHeader(file);
  } else if (extension == "ndx") {
    file.Format = IndexFormat::Ndx;
    ReadNdxHeader(file);
  } else if (extension == "mdx") {
    file.Format = IndexFormat::Mdx;
    ReadMdxHeader(file);
  } else if (extension == "idx" || extension == "cdx") {
    ReadFoxHeader(file);
    const bool compound = file.Format == IndexFormat::Cdx;
    if (file.NotUnderstood.empty() && compound != (extension == "cdx")) {
      file.NotUnderstood = compound ? "a compound index in a file named .idx" : "a single index in a file named .cdx";
      file.Tags.clear();
    }
  } else {
    file.NotUnderstood = "the name does not end in .ntx, .ndx, .idx, .cdx or .mdx";
  }
  if (!file.NotUnderstood.empty()) file.Tags.clear();
  return true;
}

void CloseIndexFile(IndexFile& file) {
  if (file.Open) DosClose(file.Handle);
  file.Open = false;
}

TagWalkResult WalkTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit) {
  TagWalkResult none;
  if (!file.Open || tag >= file.Tags.size() || !file.Tags[tag].NotUnderstood.empty()) {
    none.Faults.push_back({0, "the tag is not one this reader understands"});
    none.FaultCount = 1;
    return none;
  }
  switch (file.Format) {
    case IndexFormat::Ntx:
      return WalkNtxTag(file, tag, visit, entryLimit);
    case IndexFormat::Ndx:
      return WalkNdxTag(file, tag, visit, entryLimit);
    case IndexFormat::Mdx:
      return WalkMdxTag(file, tag, visit, entryLimit);
    case IndexFormat::Idx:
    case IndexFormat::CompactIdx:
    case IndexFormat::Cdx:
      return WalkFoxTag(file, tag, visit, entryLimit);
    case IndexFormat::Unknown:
      break;
  }
  return none;
}

int CompareIndexKeys(const IndexFile& file, const IndexTag& tag, const uint8_t* left, const uint8_t* right) {
  if (file.Format == IndexFormat::Ndx && tag.KeyType == IndexKeyType::Numeric && tag.KeyLength == 8) {
    return Order(LittleEndianDouble(left), LittleEndianDouble(right));
  }
  if (file.Format == IndexFormat::Mdx && tag.KeyType == IndexKeyType::Date && tag.KeyLength == 8) {
    return Order(LittleEndianDouble(left), LittleEndianDouble(right));
  }
  if (file.Format == IndexFormat::Mdx && tag.KeyType == IndexKeyType::Numeric && tag.KeyLength == 12) {
    return Order(BcdValue(left), BcdValue(right));
  }
  return std::memcmp(left, right, tag.KeyLength);
}
