// A tag's entries read whole into memory, for the index tests to compare
// with what other readers read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/index/index_file.h"

struct Entry {
  std::string KeyHex;  // the key's bytes in lower-case hex
  uint32_t Record = 0;
  bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << entry.KeyHex << " " << entry.Record;
}

struct TagEntries {
  std::vector<Entry> Entries;
  uint64_t Faults = 0;
};

// Every entry of file.Tags[tag] in the walk's order; withoutFiller: the
// trailing filler bytes (the tag's TrailByte) of each key dropped, as
// XBase::Index reads compact keys.
inline TagEntries ReadTagEntries(const IndexFile& file, size_t tag, bool withoutFiller) {
  TagEntries result;
  const uint8_t filler = file.Tags[tag].TrailByte;
  const TagWalkResult walk = WalkTag(file, tag, [&](const IndexEntry& entry) {
    uint16_t length = entry.KeyLength;
    if (withoutFiller) {
      while (length > 0 && entry.Key[length - 1] == filler) --length;
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint16_t i = 0; i < length; ++i) {
      hex += digits[entry.Key[i] >> 4];
      hex += digits[entry.Key[i] & 15];
    }
    result.Entries.push_back({hex, entry.RecordNumber});
    return true;
  });
  result.Faults = walk.FaultCount;
  return result;
}
