// Where a record lies in the table file. Positions are 64-bit: the
// format's 32-bit count (of which the editor takes up to 2^31 - 1 records)
// and 16-bit record size reach past 4 GiB, to about 128 TiB.
#pragma once

#include <cstdint>

#include "table/dbf_layout.h"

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
