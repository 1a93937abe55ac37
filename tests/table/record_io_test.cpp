// Reading, writing and appending records: which numbers are records, what
// lands where in the file, and nothing else in the file changes.
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "tests/table/table_fixture.h"

namespace {

using RecordIoTest = TableTest;

std::string BufferText(const Base& base) { return std::string(base.RecordBuffer.begin(), base.RecordBuffer.end()); }

class RecordNumbers : public TableTest, public ::testing::WithParamInterface<int32_t> {};

// Outside 1..RecordCount nothing is read or written and the record last
// positioned to stays current.
TEST_P(RecordNumbers, OutsideTheTableIsNotFound) {
  const std::string path = Write(ThreeFieldTable(3));
  const std::string before = ReadFileBytes(path);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 2), BaseError::Ok);
  const std::string record2 = BufferText(base);
  const int32_t n = GetParam() == -9 ? base.RecordCount + 1 : GetParam();

  EXPECT_EQ(ReadRecord(base, n), BaseError::NotFound);
  EXPECT_EQ(TableEngine.LastError, BaseError::NotFound);
  EXPECT_EQ(base.CurrentRecord, 2);
  EXPECT_EQ(BufferText(base), record2);

  const std::vector<uint8_t> seen = base.RecordBuffer;
  base.RecordBuffer.assign(base.RecordSize, 'Q');
  EXPECT_EQ(WriteRecord(base, n, seen), BaseError::NotFound);
  EXPECT_EQ(base.CurrentRecord, 2);
  EXPECT_EQ(ReadFileBytes(path), before);
}

// -9 stands for RecordCount + 1.
INSTANTIATE_TEST_SUITE_P(Numbers, RecordNumbers,
                         ::testing::Values(0, -1, std::numeric_limits<int32_t>::min(), -9, 4,
                                           std::numeric_limits<int32_t>::max()));

TEST_F(RecordIoTest, ReadsEachRecordFromItsPlace) {
  const DbfBuilder builder = ThreeFieldTable(3);
  const std::string bytes = ReadFileBytes(Write(builder));
  ASSERT_EQ(OpenBase(base, PathOf("table.dbf")), BaseError::Ok);
  ASSERT_EQ(builder.RecordOffset(3), 177u);
  for (int32_t n = 3; n >= 1; --n) {
    ASSERT_EQ(ReadRecord(base, n), BaseError::Ok);
    EXPECT_EQ(base.CurrentRecord, n);
    EXPECT_EQ(BufferText(base), bytes.substr(builder.RecordOffset(n), 24));
  }
}

// A header that counts more records than the file holds whole (what a
// program that crashed in an append leaves): only the whole ones are there.
TEST_F(RecordIoTest, ACountAboveTheWholeRecordsShowsOnlyTheWholeOnes) {
  DbfBuilder builder = ThreeFieldTable(3);
  builder.EndMarker = false;
  builder.CutTo = builder.RecordOffset(3) + 23;
  ASSERT_EQ(OpenBase(base, Write(builder)), BaseError::Ok);
  EXPECT_EQ(base.RecordCount, 2);
  EXPECT_EQ(base.CountInHeader, 3u);
  EXPECT_EQ(base.RecordsInFile, 2);
  EXPECT_EQ(ReadRecord(base, 2), BaseError::Ok);
  EXPECT_EQ(ReadRecord(base, 3), BaseError::NotFound);
  EXPECT_EQ(base.CurrentRecord, 2);
}

// Another program cuts the file inside record 2 and leaves the count: the
// record reads as a blank one, and the next look at the count follows the
// file.
TEST_F(RecordIoTest, FileCutWhileOpenReadsBlankUntilTheCountFollows) {
  const std::string path = Write(ThreeFieldTable(3));
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 3), BaseError::Ok);
  std::filesystem::resize_file(path, 129 + 24 + 5);
  EXPECT_EQ(ReadRecord(base, 1), BaseError::Ok);
  EXPECT_EQ(ReadRecord(base, 2), BaseError::Ok);
  EXPECT_EQ(BufferText(base), std::string(24, ' '));
  EXPECT_EQ(base.CurrentRecord, 2);
  EXPECT_EQ(base.RecordCount, 3) << "this look's count stands until the next";
  ASSERT_EQ(RefreshRecordCount(base), BaseError::Ok);
  EXPECT_EQ(base.RecordCount, 1);
  EXPECT_EQ(ReadRecord(base, 2), BaseError::NotFound);
}

TEST_F(RecordIoTest, WriteRecordPutsTheBufferInPlace) {
  const DbfBuilder builder = ThreeFieldTable(3);
  const std::string path = Write(builder);
  std::string expected = ReadFileBytes(path);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 2), BaseError::Ok);
  const std::vector<uint8_t> seen = base.RecordBuffer;
  base.RecordBuffer[0] = DeletedFlag;
  ASSERT_EQ(PutFieldText(base, 1, "CHANGED   "), BaseError::Ok);
  ASSERT_EQ(WriteRecord(base, 2, seen), BaseError::Ok);
  EXPECT_EQ(base.CurrentRecord, 2);
  expected.replace(builder.RecordOffset(2), 24, BufferText(base));
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// Records of the largest size a 16-bit count moves in one transfer.
TEST_F(RecordIoTest, RecordsOf65535Bytes) {
  DbfBuilder builder;
  builder.Fields = {{"WIDE", 'C', 254, 0}};
  builder.Records = {{' ', {"x"}}};
  builder.EndMarker = false;
  builder.OverrideWord(10, 65535);
  std::string bytes = builder.Bytes();
  bytes += std::string(65535 - 255, 'w');
  bytes += std::string(65535, 'v');
  bytes[4] = 2;
  WriteFileBytes(PathOf("wide.dbf"), bytes);
  ASSERT_EQ(OpenBase(base, PathOf("wide.dbf")), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 2), BaseError::Ok);
  EXPECT_EQ(BufferText(base), std::string(65535, 'v'));
  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  EXPECT_EQ(BufferText(base), bytes.substr(65, 65535));
  base.RecordBuffer.assign(65535, 'z');
  EXPECT_EQ(WriteRecord(base, 2, std::vector<uint8_t>(65535, 'v')), BaseError::Ok);
  EXPECT_EQ(ReadFileBytes(PathOf("wide.dbf")).substr(65 + 65535), std::string(65535, 'z'));
}

// Records whose place lies beyond 4 GiB are read and written at their own
// place: the 64-bit position never wraps onto the header and the first
// records.
TEST_F(RecordIoTest, PlacesBeyondFourGigabytesAreReachedWhereTheyLie) {
  DbfBuilder builder = ThreeFieldTable(3);
  builder.OverrideLong(4, 0x7FFFFFFF);
  builder.OverrideWord(10, 65535);
  const std::string path = Write(builder);
  // A sparse file of 65,540 records.
  std::error_code error;
  std::filesystem::resize_file(path, 129 + uint64_t{65540} * 65535, error);
  if (error) GTEST_SKIP() << "no sparse file over 4 GiB here: " << error.message();
  const std::string before = ReadFileStart(path, 4096);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(base.RecordCount, 65540);
  // Record 65,538 starts at 129 + 65,537 * 65,535 = 2^32 + 128: wrapped to
  // 32 bits, that would be byte 128 of this file, its terminator.
  for (const int32_t far : {65538, 65540}) {
    SCOPED_TRACE(far);
    const uint64_t place = 129 + uint64_t(far - 1) * 65535;
    ASSERT_EQ(ReadRecord(base, far), BaseError::Ok);
    EXPECT_EQ(base.CurrentRecord, far);
    EXPECT_EQ(base.RecordBuffer, std::vector<uint8_t>(65535, 0));  // the sparse file's zeros
    const std::vector<uint8_t> seen = base.RecordBuffer;
    base.RecordBuffer.assign(65535, 'X');
    EXPECT_EQ(WriteRecord(base, far, seen), BaseError::Ok);
    std::ifstream file(path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(place));
    std::string written(65535, '\0');
    file.read(written.data(), 65535);
    EXPECT_EQ(written, std::string(65535, 'X'));
    base.RecordBuffer.assign(65535, 0);
    ASSERT_EQ(ReadRecord(base, far), BaseError::Ok);
    EXPECT_EQ(base.RecordBuffer, std::vector<uint8_t>(65535, 'X'));
  }
  EXPECT_EQ(ReadFileStart(path, 4096), before);
  EXPECT_EQ(std::filesystem::file_size(path), 129 + uint64_t{65540} * 65535);
  std::filesystem::remove(path);
}

TEST_F(RecordIoTest, AppendToAFullCountIsRefused) {
  DbfBuilder builder = ThreeFieldTable(3);
  builder.OverrideLong(4, 0x7FFFFFFF);
  builder.OverrideWord(10, 1);
  const std::string path = Write(builder);
  // 2^31 - 1 records of one byte, in a sparse file.
  const uint64_t size = 129 + uint64_t{0x7FFFFFFF};
  std::error_code error;
  std::filesystem::resize_file(path, size, error);
  if (error) GTEST_SKIP() << "no sparse file of 2 GiB here: " << error.message();
  const std::string before = ReadFileStart(path, 4096);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  EXPECT_EQ(AppendRecord(base), BaseError::WriteError);
  EXPECT_EQ(base.RecordCount, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ReadFileStart(path, 4096), before);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  std::filesystem::remove(path);
}

// A Base whose open failed has neither file nor buffer; using it anyway
// fails without touching memory or the program's standard handles.
TEST_F(RecordIoTest, ABaseThatFailedToOpenTransfersNothing) {
  DbfBuilder builder = ThreeFieldTable(3);
  builder.CutTo = 100;
  ASSERT_EQ(OpenBase(base, Write(builder)), BaseError::ReadError);
  base.RecordCount = 3;
  EXPECT_EQ(ReadRecord(base, 1), BaseError::ReadError);
  EXPECT_EQ(WriteRecord(base, 1, base.RecordBuffer), BaseError::WriteError);
  EXPECT_EQ(AppendRecord(base), BaseError::WriteError);
}

struct AppendCase {
  const char* Label;
  int Records;
  bool EndMarker;
};

class Appends : public TableTest, public ::testing::WithParamInterface<AppendCase> {};

// The blank record goes right behind the last one, over an end marker if
// there is one; only the count changes in the header.
TEST_P(Appends, BlankRecordBehindTheLast) {
  DbfBuilder builder = ThreeFieldTable(GetParam().Records);
  builder.EndMarker = GetParam().EndMarker;
  const std::string path = Write(builder);
  const std::string before = ReadFileBytes(path);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(AppendRecord(base), BaseError::Ok);

  const size_t place = 129 + 24 * static_cast<size_t>(GetParam().Records);
  std::string expected = before.substr(0, place) + std::string(24, ' ');
  expected[4] = static_cast<char>(GetParam().Records + 1);
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(expected.size() - before.size(), GetParam().EndMarker ? 23u : 24u);
  EXPECT_EQ(base.RecordCount, GetParam().Records + 1);
  EXPECT_EQ(base.CurrentRecord, GetParam().Records);
  EXPECT_EQ(BufferText(base), std::string(24, ' '));
}

INSTANTIATE_TEST_SUITE_P(Tables, Appends,
                         ::testing::Values(AppendCase{"ThreeWithMarker", 3, true},
                                           AppendCase{"ThreeWithoutMarker", 3, false},
                                           AppendCase{"EmptyWithMarker", 0, true},
                                           AppendCase{"EmptyWithoutMarker", 0, false}),
                         [](const auto& tested) { return std::string(tested.param.Label); });

TEST_F(RecordIoTest, AppendAtOffset201) {
  const std::string path = Write(ThreeFieldTable(3));
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(AppendRecord(base), BaseError::Ok);
  const std::string after = ReadFileBytes(path);
  EXPECT_EQ(after.substr(201), std::string(24, ' '));
  EXPECT_EQ(after.substr(4, 4), std::string("\x04\0\0\0", 4));
  EXPECT_EQ(after.substr(1, 3), "\x5D\x05\x07");
  EXPECT_EQ(base.CurrentRecord, 3);
  ASSERT_EQ(ReadRecord(base, 4), BaseError::Ok);
  EXPECT_EQ(BufferText(base), std::string(24, ' '));
}

TEST_F(RecordIoTest, AppendToAnEmptyTableOf97And151) {
  DbfBuilder builder;
  builder.Fields = {{"TEXT", 'C', 100, 0}, {"MORE", 'C', 50, 0}};
  ASSERT_EQ(builder.HeaderSize(), 97);
  ASSERT_EQ(builder.RecordSize(), 151);
  const std::string path = Write(builder);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(AppendRecord(base), BaseError::Ok);
  const std::string after = ReadFileBytes(path);
  ASSERT_EQ(after.size(), 248u);
  EXPECT_EQ(after.substr(97), std::string(151, ' '));
  EXPECT_EQ(after.substr(4, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(base.RecordCount, 1);
  EXPECT_EQ(base.CurrentRecord, 0);
}

// The append reads the header and the size again: another program's count
// (here 7, for 3 records in the file) is replaced by the one that matches
// the records, and the new record goes behind the last whole one.
TEST_F(RecordIoTest, AppendCountsTheRecordsTheFileHolds) {
  const std::string path = Write(ThreeFieldTable(3));
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  std::string changed = ReadFileBytes(path);
  changed[4] = 7;
  WriteFileBytes(path, changed);
  ASSERT_EQ(AppendRecord(base), BaseError::Ok);
  const std::string after = ReadFileBytes(path);
  EXPECT_EQ(after[4], 4);
  EXPECT_EQ(after.substr(201), std::string(24, ' '));
  EXPECT_EQ(base.RecordCount, 4);
  EXPECT_EQ(base.Refused, WriteRefusal::None);
}

// Another program appended two records since the open: the new one goes
// behind them, whatever count the Base was opened with.
TEST_F(RecordIoTest, AppendGoesBehindRecordsAnotherProgramAppended) {
  const std::string path = Write(ThreeFieldTable(3));
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  const std::string five = ThreeFieldTable(5).Bytes();
  WriteFileBytes(path, five);
  ASSERT_EQ(AppendRecord(base), BaseError::Ok);
  std::string expected = five.substr(0, 129 + 5 * 24) + std::string(24, ' ');
  expected[4] = 6;
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(base.RecordCount, 6);
  EXPECT_EQ(base.CurrentRecord, 5);
}

// A count above the whole records: the new record is written over the
// fragment of the unfinished one, and the count then matches the file.
TEST_F(RecordIoTest, AppendWritesOverAnUnfinishedRecord) {
  DbfBuilder builder = ThreeFieldTable(3);
  builder.EndMarker = false;
  builder.CutTo = builder.RecordOffset(3) + 5;
  const std::string path = Write(builder);
  const std::string before = ReadFileBytes(path);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(base.RecordCount, 2);
  ASSERT_EQ(AppendRecord(base), BaseError::Ok);
  EXPECT_EQ(ReadFileBytes(path), before.substr(0, builder.RecordOffset(3)) + std::string(24, ' '));
  EXPECT_EQ(base.RecordCount, 3);
  EXPECT_EQ(base.CountInHeader, 3u);
}

// Whole records past the header's count are records other readers do not
// list, but records all the same: the append refuses to write over them.
TEST_F(RecordIoTest, AppendRefusesToWriteOverRecordsPastTheCount) {
  DbfBuilder builder = ThreeFieldTable(3);
  builder.OverrideLong(4, 2);
  const std::string path = Write(builder);
  const std::string before = ReadFileBytes(path);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  EXPECT_EQ(base.RecordCount, 2);
  EXPECT_EQ(base.RecordsInFile, 3);
  EXPECT_EQ(AppendRecord(base), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::RecordsPastCount);
  EXPECT_EQ(base.RecordCount, 2);
  EXPECT_EQ(ReadFileBytes(path), before);
}

// A record changed in the file since it was read is not written over: the
// Base gets the file's bytes instead.
TEST_F(RecordIoTest, ARecordChangedMeanwhileIsNotWrittenOver) {
  const DbfBuilder builder = ThreeFieldTable(3);
  const std::string path = Write(builder);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 2), BaseError::Ok);
  const std::vector<uint8_t> seen = base.RecordBuffer;
  std::string changed = ReadFileBytes(path);
  changed.replace(builder.RecordOffset(2) + 1, 6, "OTHERS");
  WriteFileBytes(path, changed);

  ASSERT_EQ(PutFieldText(base, 1, "MINE      "), BaseError::Ok);
  EXPECT_EQ(WriteRecord(base, 2, seen), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::ChangedMeanwhile);
  EXPECT_EQ(ReadFileBytes(path), changed);
  EXPECT_EQ(BufferText(base), changed.substr(builder.RecordOffset(2), 24));
  // Made from the bytes now seen, the change goes in.
  const std::vector<uint8_t> seenNow = base.RecordBuffer;
  ASSERT_EQ(PutFieldText(base, 1, "MINE      "), BaseError::Ok);
  EXPECT_EQ(WriteRecord(base, 2, seenNow), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::None);
  EXPECT_EQ(ReadFileBytes(path).substr(builder.RecordOffset(2) + 1, 10), "MINE      ");
}

// A record the file no longer holds whole (another program cut the table
// behind the editor's back) is not written back either.
TEST_F(RecordIoTest, ARecordCutAwayMeanwhileIsNotWritten) {
  const DbfBuilder builder = ThreeFieldTable(3);
  const std::string path = Write(builder);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 3), BaseError::Ok);
  const std::vector<uint8_t> seen = base.RecordBuffer;
  std::filesystem::resize_file(path, builder.RecordOffset(3) + 10);
  const std::string cut = ReadFileBytes(path);
  base.RecordBuffer[0] = DeletedFlag;
  EXPECT_EQ(WriteRecord(base, 3, seen), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::ChangedMeanwhile);
  EXPECT_EQ(base.RecordBuffer, seen);
  EXPECT_EQ(ReadFileBytes(path), cut);
}

// The locks other programs take: the header byte blocks an append, record
// 2's byte blocks a change of record 2 but not of record 1. Each waits its
// time, then writes nothing.
TEST_F(RecordIoTest, LocksHeldElsewhereBlockTheWritesTheyGuard) {
  const std::string path = Write(ThreeFieldTable(3));
  const std::string before = ReadFileBytes(path);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  base.LockWaitMilliseconds = 50;
  uint16_t other = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), DosAccessReadWrite, other));
  ASSERT_EQ(DosLock(other, 1000000000, 1, 0), DosLockResult::Locked);
  ASSERT_EQ(DosLock(other, 1000000002, 1, 0), DosLockResult::Locked);

  EXPECT_EQ(AppendRecord(base), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::Busy);
  ASSERT_EQ(ReadRecord(base, 2), BaseError::Ok);
  std::vector<uint8_t> seen = base.RecordBuffer;
  base.RecordBuffer[0] = DeletedFlag;
  EXPECT_EQ(WriteRecord(base, 2, seen), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::Busy);
  EXPECT_EQ(base.RecordBuffer, seen) << "the refused change is not kept as if made";
  EXPECT_EQ(ReadFileBytes(path), before);

  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  seen = base.RecordBuffer;
  base.RecordBuffer[0] = DeletedFlag;
  EXPECT_EQ(WriteRecord(base, 1, seen), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::None);
  // Let go, the append goes through, and holds no lock afterwards.
  ASSERT_TRUE(DosUnlock(other, 1000000000, 1));
  EXPECT_EQ(AppendRecord(base), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::None);
  EXPECT_EQ(DosLock(other, 1000000000, 1, 0), DosLockResult::Locked);
  DosClose(other);
}

struct CountChange {
  const char* Label;
  int Records;     // whole records in the file afterwards
  uint32_t Count;  // the header's count afterwards
  int32_t Shown;   // RecordCount after the refresh
};

class RecordCountRefresh : public TableTest, public ::testing::WithParamInterface<CountChange> {};

// Another program changed the table after the open: the refresh follows its
// count, never past the records the file holds whole.
TEST_P(RecordCountRefresh, FollowsTheHeaderWithinTheFile) {
  const std::string path = Write(ThreeFieldTable(3));
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  DbfBuilder changed = ThreeFieldTable(GetParam().Records);
  changed.OverrideLong(4, GetParam().Count);
  WriteFileBytes(path, changed.Bytes());
  EXPECT_EQ(RefreshRecordCount(base), BaseError::Ok);
  EXPECT_EQ(base.RecordCount, GetParam().Shown);
  EXPECT_EQ(base.CountInHeader, GetParam().Count);
}

INSTANTIATE_TEST_SUITE_P(Changes, RecordCountRefresh,
                         ::testing::Values(CountChange{"Appended", 5, 5, 5}, CountChange{"Packed", 1, 1, 1},
                                           CountChange{"PackedToNothing", 0, 0, 0},
                                           CountChange{"CountedBeforeWritten", 3, 4, 3},
                                           CountChange{"Unchanged", 3, 3, 3}),
                         [](const auto& tested) { return std::string(tested.param.Label); });

// A count written before its record (some programs do): the record shows as
// soon as it is whole, although the count does not change again.
TEST_F(RecordIoTest, ARecordCountedBeforeItIsWrittenShowsOnceItIsThere) {
  const std::string path = Write(ThreeFieldTable(3));
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  DbfBuilder early = ThreeFieldTable(3);
  early.OverrideLong(4, 4);
  WriteFileBytes(path, early.Bytes());
  ASSERT_EQ(RefreshRecordCount(base), BaseError::Ok);
  EXPECT_EQ(base.RecordCount, 3);
  WriteFileBytes(path, ThreeFieldTable(4).Bytes());
  ASSERT_EQ(RefreshRecordCount(base), BaseError::Ok);
  EXPECT_EQ(base.RecordCount, 4);
}

TEST_F(RecordIoTest, ACountThatCannotBeReadIsAReadError) {
  const std::string path = Write(ThreeFieldTable(3));
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  std::filesystem::resize_file(path, 6);
  EXPECT_EQ(RefreshRecordCount(base), BaseError::ReadError);
}

// After edits and appends the file differs from the original exactly in the
// bytes the operations name: the records written, the records appended and
// header bytes 4 to 7.
TEST_F(RecordIoTest, OnlyTheNamedBytesChange) {
  DbfBuilder builder = ThreeFieldTable(3);
  builder.AfterTerminator = "tail";  // header bytes the engine must not touch
  builder.ByteOverrides[12] = 0x5A;
  builder.ByteOverrides[31] = 0xA5;
  const std::string path = Write(builder);
  std::string expected = ReadFileBytes(path);
  expected.pop_back();  // the end marker, overwritten by the first append
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  const size_t header = builder.HeaderSize();

  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  const std::vector<uint8_t> record1 = base.RecordBuffer;
  ASSERT_EQ(PutFieldText(base, 2, "42"), BaseError::Ok);
  ASSERT_EQ(WriteRecord(base, 1, record1), BaseError::Ok);
  expected.replace(header + 11, 3, std::string("42\0", 3));

  ASSERT_EQ(AppendRecord(base), BaseError::Ok);
  ASSERT_EQ(AppendRecord(base), BaseError::Ok);
  expected += std::string(48, ' ');

  ASSERT_EQ(ReadRecord(base, 5), BaseError::Ok);
  const std::vector<uint8_t> record5 = base.RecordBuffer;
  base.RecordBuffer[0] = DeletedFlag;
  ASSERT_EQ(PutFieldText(base, 3, "19930507"), BaseError::Ok);
  ASSERT_EQ(WriteRecord(base, 5, record5), BaseError::Ok);
  expected[header + 4 * 24] = DeletedFlag;
  expected.replace(header + 4 * 24 + 16, 8, "19930507");
  expected[4] = 5;

  CloseBase(base);
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// A file's identity follows the file, not the name: renamed over or deleted,
// the path no longer names the open file.
TEST_F(RecordIoTest, FileIdentityTellsAReplacedOrDeletedFile) {
  const std::string path = Write(ThreeFieldTable(1));
  uint16_t handle = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), DosAccessRead, handle));
  DosFileIdentity open, named;
  ASSERT_TRUE(DosIdentityOfHandle(handle, open));
  ASSERT_TRUE(DosIdentityOfPath(path.c_str(), named));
  EXPECT_EQ(open, named);

  const std::string fresh = Write(ThreeFieldTable(2), "fresh.dbf");
  std::filesystem::rename(fresh, path);
  ASSERT_TRUE(DosIdentityOfPath(path.c_str(), named));
  EXPECT_FALSE(open == named);
  DosFileIdentity still;
  ASSERT_TRUE(DosIdentityOfHandle(handle, still));
  EXPECT_EQ(still, open);

  std::filesystem::remove(path);
  EXPECT_FALSE(DosIdentityOfPath(path.c_str(), named));
  DosClose(handle);
}

}  // namespace
