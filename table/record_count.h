// The record count the table shows: the header's count, but never more
// records than the file holds whole, so nothing is read past its end.
#pragma once

#include <cstdint>

#include "table/dbf_layout.h"

// Whole records of recordSize bytes in a file of fileSize bytes behind a
// header of headerSize bytes (recordSize above 0).
int64_t WholeRecordsIn(uint64_t fileSize, uint16_t headerSize, uint16_t recordSize);
// Takes the header's count and the whole records the file holds:
// CountInHeader, RecordsInFile, and RecordCount the smaller of the two.
void TakeCounts(Base& base, uint32_t countInHeader, int64_t recordsInFile);
// The header's count and the file's whole records read afresh (one read of
// the count and one look at the size); false when either fails.
bool ReadCounts(const Base& base, uint32_t& countInHeader, int64_t& recordsInFile);
