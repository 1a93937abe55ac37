// The block reader of the search and of the redraw: it hands out exactly
// the records, codes and current record that ReadRecord gives, near the
// 4 GiB a file position can name as well.
#include "table/record_scan.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/table/table_fixture.h"

namespace {

using RecordScanTest = TableTest;

// Records of 1,000 bytes behind a header of 65: record 4,294,968 is the last
// that begins below 4 GiB (at 4,294,967,065); the next begins past them, and
// ReadRecord refuses it. A block read from a few records before must stop
// with the last reachable one rather than hand out the ones behind it.
TEST_F(RecordScanTest, RecordsBeginningPast4GiBAreRefusedAsReadRecordRefusesThem) {
  constexpr uint32_t RecordSize = 1000;
  constexpr int32_t LastReachable = 4294968;
  constexpr int32_t Count = LastReachable + 10;
  DbfBuilder table;
  table.Fields = {{"TEXT", 'C', 10, 0}};
  table.Records = {{' ', {"first"}}};
  const std::string path = PathOf("table.dbf");
  if (table.WriteSparse(path, Count, RecordSize) == 0) GTEST_SKIP() << "no sparse file past 4 GiB here";
  const uint64_t lastStart = table.HeaderSize() + uint64_t{LastReachable - 1} * RecordSize;
  ASSERT_LE(lastStart, 0xFFFFFFFFu);
  ASSERT_GT(lastStart + RecordSize, 0xFFFFFFFFu);  // where the next one begins
  WriteBytesAt(path, lastStart, "*LAST");

  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  RecordScan scan;
  ASSERT_EQ(ScanRecord(base, scan, LastReachable - 5), BaseError::Ok);
  ASSERT_EQ(ScanRecord(base, scan, LastReachable), BaseError::Ok);
  EXPECT_EQ(std::string(base.RecordBuffer.begin(), base.RecordBuffer.begin() + 5), "*LAST");
  EXPECT_FALSE(ScanHolds(scan, LastReachable + 1));

  EXPECT_EQ(ScanRecord(base, scan, LastReachable + 1), BaseError::ReadError);
  EXPECT_EQ(TableEngine.LastError, BaseError::ReadError);
  EXPECT_EQ(base.CurrentRecord, LastReachable + 1);
  EXPECT_EQ(ReadRecord(base, LastReachable + 1), BaseError::ReadError);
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
