// Field texts in the record buffer, field descriptions and closing the
// table.
#include <string>

#include "platform/dos_file.h"
#include "tests/table/table_fixture.h"

namespace {

// Copying by iterators keeps zero bytes, which the tests below compare like any other byte.
std::string BufferText(const Base& base) { return std::string(base.RecordBuffer.begin(), base.RecordBuffer.end()); }

// One field of 5 bytes between two others, holding VWXYZ.
class FieldTextTest : public TableTest {
 protected:
  // A record is 10 bytes: the deletion mark at 0, A at 1 and 2, MIDDLE at 3 to 7, B at 8 and 9.
  // Record 1 is left in the buffer, so each test starts from a blank followed by aaVWXYZbb.
  void SetUp() override {
    TableTest::SetUp();
    DbfBuilder builder;
    builder.Fields = {{"A", 'C', 2, 0}, {"MIDDLE", 'C', 5, 0}, {"B", 'C', 2, 0}};
    builder.Records = {{' ', {"aa", "VWXYZ", "bb"}}, {' ', {"cc", "ABC", "dd"}}};
    ASSERT_EQ(OpenBase(base, Write(builder)), BaseError::Ok);
    ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  }
};

struct PutCase {
  const char* Label;
  std::string Put;
  std::string Bytes;  // the whole record afterwards
  std::string Got;
};

class PutThenGet : public FieldTextTest, public ::testing::WithParamInterface<PutCase> {};

TEST_P(PutThenGet, ShorterTextsEndInOneZeroByte) {
  EXPECT_EQ(PutFieldText(base, 2, GetParam().Put), BaseError::Ok);
  EXPECT_EQ(BufferText(base), GetParam().Bytes);
  // The starting text shows that the call really replaces it, above all in the Empty case.
  Text got = "unchanged";
  EXPECT_EQ(GetFieldText(base, 2, got), BaseError::Ok);
  EXPECT_EQ(got, GetParam().Got);
}

// Putting AB writes A, B and a zero over VWX and leaves YZ behind, and reading stops at that zero.
// A text that fills all five bytes gets no zero, since it would land in field B. The expected
// bytes are given with their length of 10 because a plain literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(Texts, PutThenGet,
                         ::testing::Values(PutCase{"TwoLetters", "AB", std::string(" aaAB\0YZbb", 10), "AB"},
                                           PutCase{"SevenLetters", "ABCDEFG", " aaABCDEbb", "ABCDE"},
                                           PutCase{"FiveLetters", "abcde", " aaabcdebb", "abcde"},
                                           PutCase{"FourLetters", "abcd", std::string(" aaabcd\0bb", 10), "abcd"},
                                           PutCase{"Empty", "", std::string(" aa\0WXYZbb", 10), ""},
                                           PutCase{"TrailingBlanks", "A  ", std::string(" aaA  \0Zbb", 10), "A  "},
                                           PutCase{"LongerThanAText", std::string(300, 'L'), " aaLLLLLbb", "LLLLL"}),
                         [](const auto& tested) { return std::string(tested.param.Label); });

TEST_F(FieldTextTest, TrailingBlanksAreKept) {
  // Here ABC is padded with blanks by the table itself and has no zero byte, so reading runs to
  // the end of the field and does not trim.
  ASSERT_EQ(ReadRecord(base, 2), BaseError::Ok);
  Text got;
  EXPECT_EQ(GetFieldText(base, 2, got), BaseError::Ok);
  EXPECT_EQ(got, "ABC  ");
  EXPECT_EQ(GetFieldText(base, 3, got), BaseError::Ok);
  EXPECT_EQ(got, "dd");
}

TEST_F(FieldTextTest, FieldNumbersOutsideTheTableAreNotFound) {
  const std::string before = BufferText(base);
  // Fields are numbered from 1, so 0 and 4 lie just outside the three fields. A refused call must
  // leave the text, the buffer and the description as they were, which is why each gets a known
  // value first.
  for (uint16_t n : {uint16_t{0}, uint16_t{4}, uint16_t{65535}}) {
    Text text = "kept";
    EXPECT_EQ(GetFieldText(base, n, text), BaseError::NotFound) << n;
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(PutFieldText(base, n, "XX"), BaseError::NotFound) << n;
    EXPECT_EQ(BufferText(base), before);
    FieldDesc desc;
    desc.Length = 77;
    EXPECT_EQ(GetFieldDesc(base, desc, n), BaseError::NotFound) << n;
    EXPECT_EQ(desc.Length, 77);
    EXPECT_EQ(TableEngine.LastError, BaseError::NotFound);
  }
}

TEST_F(FieldTextTest, GetFieldDescCopiesTheEntry) {
  // An old error is set first, so the Ok below proves that a successful call clears it.
  TableEngine.LastError = BaseError::ReadError;
  FieldDesc desc;
  ASSERT_EQ(GetFieldDesc(base, desc, 2), BaseError::Ok);
  EXPECT_EQ(TableEngine.LastError, BaseError::Ok);
  EXPECT_EQ(TextFromBytes(desc.Name, FieldNameBytes), "MIDDLE");
  EXPECT_EQ(desc.FieldType, 'C');
  EXPECT_EQ(desc.Length, 5);
  EXPECT_EQ(desc.Decimals, 0);
  // One byte for the deletion mark plus the two bytes of A.
  EXPECT_EQ(desc.Offset, 3);
}

using OddFieldTest = TableTest;

// The header's record size need not cover the fields: a field reaching past
// the buffer is cut at its end, a field wholly past it reads as empty and
// takes nothing; fields of no bytes read and take nothing either.
TEST_F(OddFieldTest, FieldsPastTheRecordBufferAreCut) {
  DbfBuilder builder;
  builder.Fields = {{"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}, {"WHEN", 'D', 8, 0}, {"NONE", 'C', 0, 0}};
  builder.Records = {{' ', {"abcdefghij", "12345", "19930507"}}};
  // Bytes 10 and 11 of the header hold the record size. The fields need 1 + 10 + 5 + 8 = 24 bytes,
  // but 14 leaves QTY only the bytes 11 to 13, and WHEN would start at 16, behind the buffer.
  builder.OverrideWord(10, 14);
  ASSERT_EQ(OpenBase(base, Write(builder)), BaseError::Ok);
  ASSERT_EQ(base.RecordSize, 14);
  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);

  Text got;
  EXPECT_EQ(GetFieldText(base, 2, got), BaseError::Ok);
  EXPECT_EQ(got, "123");
  EXPECT_EQ(GetFieldText(base, 3, got), BaseError::Ok);
  EXPECT_EQ(got, "");
  EXPECT_EQ(GetFieldText(base, 4, got), BaseError::Ok);
  EXPECT_EQ(got, "");

  EXPECT_EQ(PutFieldText(base, 2, "ABCDEFG"), BaseError::Ok);
  EXPECT_EQ(PutFieldText(base, 3, "ABCDEFG"), BaseError::Ok);
  EXPECT_EQ(PutFieldText(base, 4, "ABCDEFG"), BaseError::Ok);
  // The puts must not make the buffer grow to fit the fields.
  EXPECT_EQ(base.RecordBuffer.size(), 14u);
  EXPECT_EQ(BufferText(base), " abcdefghijABC");

  // A short text whose zero byte would fall just behind the buffer.
  EXPECT_EQ(PutFieldText(base, 2, "xyz"), BaseError::Ok);
  EXPECT_EQ(BufferText(base), " abcdefghijxyz");
  // This zero byte still fits at byte 12, and the z at byte 13 is left from the put before.
  EXPECT_EQ(PutFieldText(base, 2, "x"), BaseError::Ok);
  EXPECT_EQ(BufferText(base), std::string(" abcdefghijx\0z", 14));
}

TEST_F(OddFieldTest, ZeroLengthFieldTakesNothing) {
  DbfBuilder builder;
  builder.Fields = {{"NONE", 'C', 0, 0}, {"NAME", 'C', 3, 0}};
  builder.Records = {{' ', {"", "abc"}}};
  ASSERT_EQ(OpenBase(base, Write(builder)), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  // A field of no bytes takes no room, so both fields start at offset 1. Even a lone ending zero
  // written for field 1 would destroy the a of abc, which the empty put below checks.
  EXPECT_EQ(base.Field(2).Offset, 1);
  EXPECT_EQ(PutFieldText(base, 1, "Z"), BaseError::Ok);
  EXPECT_EQ(PutFieldText(base, 1, ""), BaseError::Ok);
  EXPECT_EQ(BufferText(base), " abc");
}

using CloseBaseTest = TableTest;

TEST_F(CloseBaseTest, ReleasesEverythingAndClearsTheError) {
  ASSERT_EQ(OpenBase(base, Write(ThreeFieldTable(2))), BaseError::Ok);
  // The table has two records, so this read fails and leaves an error for the close to clear.
  EXPECT_EQ(ReadRecord(base, 9), BaseError::NotFound);
  EXPECT_EQ(CloseBase(base), BaseError::Ok);
  EXPECT_EQ(TableEngine.LastError, BaseError::Ok);
  EXPECT_FALSE(base.IsOpen);
  EXPECT_TRUE(base.Fields.empty());
  EXPECT_TRUE(base.RecordBuffer.empty());
  // Closing again, with nothing open, still answers 0.
  TableEngine.LastError = BaseError::ReadError;
  EXPECT_EQ(CloseBase(base), BaseError::Ok);
  EXPECT_EQ(TableEngine.LastError, BaseError::Ok);
}

// A Base that never opened does not close the handle number it happens to
// hold: that handle belongs to someone else.
TEST_F(CloseBaseTest, LeavesHandlesItDidNotOpen) {
  const std::string path = Write(ThreeFieldTable(1));
  uint16_t handle = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), DosAccessReadWrite, handle));
  Base never;
  // Only the number is copied and IsOpen is not set, so closing must go by IsOpen and not by the
  // handle.
  never.Handle = handle;
  EXPECT_EQ(CloseBase(never), BaseError::Ok);
  // Seeking and reading work only while the handle is open. The test opened it, so the test also
  // closes it.
  EXPECT_TRUE(DosSeek(handle, 0));
  uint8_t first = 0;
  EXPECT_EQ(DosRead(handle, &first, 1), 1);
  EXPECT_TRUE(DosClose(handle));
}

}  // namespace
