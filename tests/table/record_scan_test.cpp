// The block reader of the search and of the redraw: it hands out exactly
// the records, codes and current record that ReadRecord gives, across
// 4 GiB as well.
#include "table/record_scan.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/table/table_fixture.h"

namespace {

using RecordScanTest = TableTest;

// Records of 1,000 bytes behind a header of 65: record 4,294,968 is the last
// that begins below 4 GiB (at 4,294,967,065) and ends past it; the blocks
// that hold it and the records behind it hand them out from their own
// places, as ReadRecord reads them.
TEST_F(RecordScanTest, RecordsAcross4GiBAreHeldFromTheirOwnPlaces) {
  constexpr uint32_t RecordSize = 1000;
  constexpr int32_t Across = 4294968;
  constexpr int32_t Count = Across + 10;
  DbfBuilder table;
  table.Fields = {{"TEXT", 'C', 10, 0}};
  table.Records = {{' ', {"first"}}};
  const std::string path = PathOf("table.dbf");
  if (table.WriteSparse(path, Count, RecordSize) == 0) GTEST_SKIP() << "no sparse file past 4 GiB here";
  const uint64_t acrossStart = table.HeaderSize() + uint64_t{Across - 1} * RecordSize;
  ASSERT_LE(acrossStart, 0xFFFFFFFFu);
  ASSERT_GT(acrossStart + RecordSize, 0xFFFFFFFFu);
  WriteBytesAt(path, acrossStart, "*ACROSS");
  WriteBytesAt(path, acrossStart + RecordSize, " BEHIND");
  WriteBytesAt(path, acrossStart + 10 * RecordSize, " LAST");

  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  RecordScan scan;
  const auto held = [&](int32_t n, size_t count) {
    EXPECT_EQ(ScanRecord(base, scan, n), BaseError::Ok);
    EXPECT_EQ(base.CurrentRecord, n);
    return std::string(base.RecordBuffer.begin(), base.RecordBuffer.begin() + static_cast<std::ptrdiff_t>(count));
  };
  EXPECT_EQ(held(Across - 5, 1), std::string(1, '\0'));
  EXPECT_TRUE(ScanHolds(scan, Across + 1));  // one block over the 4 GiB point
  EXPECT_EQ(held(Across, 7), "*ACROSS");
  EXPECT_EQ(held(Across + 1, 7), " BEHIND");
  EXPECT_EQ(held(Count, 5), " LAST");
  EXPECT_EQ(ScanRecord(base, scan, Count + 1), BaseError::NotFound);
  ASSERT_EQ(ReadRecord(base, Across + 1), BaseError::Ok);
  EXPECT_EQ(std::string(base.RecordBuffer.begin(), base.RecordBuffer.begin() + 7), " BEHIND");
  CloseBase(base);
  std::filesystem::remove(path);
}

// The redraw's reads: records first..last read at once, then taken one by
// one (and the records around them, which the range does not hold), leave
// the same code, LastError, current record and buffer as ReadRecord of each
// in turn: over one transfer and several, past the table's end, and in a
// file that ends inside a record.
TEST_F(RecordScanTest, RangeReadsLeaveEverythingAsReadRecordDoes) {
  struct RangeCase {
    const char* Name;
    uint16_t FieldLength;  // records of FieldLength + 1 bytes
    int Records;
    int32_t First;
    int32_t Last;
    int32_t CutInside;  // record the file ends inside, 0 for none
  };
  const RangeCase cases[] = {
      {"the first page", 27, 60, 1, 20, 0},
      {"a page inside the table", 27, 60, 15, 34, 0},
      {"a page running past the end", 27, 60, 50, 69, 0},
      {"one record", 27, 60, 7, 7, 0},
      {"no record", 27, 60, 9, 8, 0},
      {"two transfers of 4,000-byte records", 3999, 40, 5, 25, 0},
      {"cut inside a record of the page", 27, 30, 11, 30, 25},
      {"cut inside the second transfer", 3999, 40, 5, 25, 22},
      {"cut inside the first record", 27, 30, 11, 30, 11},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DbfBuilder table;
    table.Fields = {{"TEXT", 'C', c.FieldLength, 0}};
    for (int i = 1; i <= c.Records; ++i)
      table.Records.push_back({i % 3 == 0 ? '*' : ' ', {std::string(i % 40 + 1, static_cast<char>('a' + i % 26))}});
    if (c.CutInside != 0) table.CutTo = table.RecordOffset(c.CutInside) + 5;
    const std::string path = Write(table);
    Base reference;
    ASSERT_EQ(OpenBase(reference, path), BaseError::Ok);
    ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
    // Counted as the header says, as when the file was cut after opening.
    reference.RecordCount = base.RecordCount = c.Records;
    RecordScan range;
    ReadRecordRange(base, range, c.First, c.Last);
    for (int32_t n = c.First - 1; n <= c.Last + 1; ++n) {
      const BaseError expected = ReadRecord(reference, n);
      const BaseError expectedLast = TableEngine.LastError;
      const BaseError got = ReadHeldRecord(base, range, n);
      ASSERT_EQ(got, expected) << "record " << n;
      ASSERT_EQ(TableEngine.LastError, expectedLast) << "record " << n;
      ASSERT_EQ(base.CurrentRecord, reference.CurrentRecord) << "record " << n;
      ASSERT_EQ(base.RecordBuffer, reference.RecordBuffer) << "record " << n;
    }
    CloseBase(reference);
    CloseBase(base);
  }
}

}  // namespace
