// Where a record lies in the table file, and the 4 GiB bound of the file
// positions and sizes the file functions can name.
#pragma once

#include <cstdint>
#include <limits>

#include "table/dbf_layout.h"

// The largest file position (and file size) a 32-bit file position names.
constexpr uint64_t MaxFilePosition = std::numeric_limits<uint32_t>::max();

// The file position of record n's first byte: HeaderSize + (n - 1) x
// RecordSize, in 64 bits so that it never wraps. n = RecordCount + 1 is the
// place behind the last record, and the position of record n + 1 is where
// record n ends.
// REQUIRES: n >= 1.
inline uint64_t RecordPosition(uint16_t headerSize, uint16_t recordSize, int64_t n) {
  return headerSize + static_cast<uint64_t>(n - 1) * recordSize;
}
inline uint64_t RecordPosition(const Base& base, int64_t n) {
  return RecordPosition(base.HeaderSize, base.RecordSize, n);
}

// True when record n begins at a position the file functions can name; one
// beyond would wrap onto the header and the records before it.
// REQUIRES: n >= 1.
inline bool RecordInReach(const Base& base, int64_t n) { return RecordPosition(base, n) <= MaxFilePosition; }
