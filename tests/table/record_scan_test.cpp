// The block reader of the search: it hands out exactly the records, codes
// and current record that ReadRecord gives, near the 4 GiB a file position
// can name as well.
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

}  // namespace
