// The whole-text block search against the field-by-field rule: for every
// case, from every record and field it starts at, the record and field the
// block search finds equal those of reading each record and testing its
// fields one by one as shown (ShownAsValue, else GetFieldText): FoxPro's
// binary fields by their values, null fields as .NULL.
#include "app/block_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/program.h"
#include "table/base.h"
#include "table/binary_fields.h"
#include "table/record_scan.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

// The simple rule: each record from `from` read alone, its fields tested in
// order (from fromField in the first record), memo fields passed over.
RecordMatch FieldByField(Base& base, const Text& searched, int32_t from, uint16_t fromField) {
  Text text;
  for (int32_t r = from; r <= base.RecordCount; ++r) {
    if (ReadRecord(base, r) != BaseError::Ok) return {r, 0};
    for (uint16_t j = r == from ? fromField : 1; j <= base.FieldCount; ++j) {
      if (base.Field(j).FieldType == 'M') continue;
      if (!ShownAsValue(base, j, text)) GetFieldText(base, j, text);
      if (!searched.empty() && text.find(searched) != Text::npos) return {r, j};
    }
  }
  return {base.RecordCount + 1, 0};
}

// The block search over the scan's blocks, as the search runs it.
RecordMatch ByBlocks(Base& base, const Text& searched, int32_t from, uint16_t fromField) {
  RecordScan scan;
  BlockSearch search(base, searched);
  for (int32_t r = from; r <= base.RecordCount; fromField = 1) {
    if (!ScanReach(base, scan, r)) return {r, 0};
    const RecordMatch match = search.FirstMatch(scan, r, fromField);
    if (match.Field != 0) return match;
    r = match.Record;
  }
  return {base.RecordCount + 1, 0};
}

// A record's bytes: the flag, then each value padded with blanks or cut to
// its field's length.
std::string Pack(const std::vector<DbfFieldSpec>& fields, char flag, const std::vector<std::string>& values) {
  std::string bytes(1, flag);
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string value = i < values.size() ? values[i] : "";
    value.resize(fields[i].Length, ' ');
    bytes += value;
  }
  return bytes;
}

struct BlockCase {
  const char* Name;
  std::vector<DbfFieldSpec> Fields;
  std::vector<std::string> Records;  // raw bytes, the record size each
  std::string Searched;
  RecordMatch FromTheStart;              // expected from record 1, field 1
  std::vector<int32_t> Starts = {};      // records to start from; empty: every record
  std::vector<uint8_t> FieldFlags = {};  // each field's flags byte (FoxPro: 2 may be null)
};

std::vector<std::string> Numbered(const std::vector<DbfFieldSpec>& fields, int count,
                                  const std::vector<std::pair<int, std::string>>& replaced) {
  std::vector<std::string> records;
  for (int i = 1; i <= count; ++i) records.push_back(Pack(fields, ' ', {"row " + std::to_string(i)}));
  for (const auto& [number, bytes] : replaced) records[number - 1].replace(0, bytes.size(), bytes);
  return records;
}

class BlockSearchTest : public testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }

  std::string Write(const BlockCase& c, uint16_t recordSize) {
    DbfBuilder table;
    table.Fields = c.Fields;
    table.OverrideWord(10, recordSize);
    table.OverrideLong(4, static_cast<uint32_t>(c.Records.size()));
    table.EndMarker = false;
    for (size_t i = 0; i < c.FieldFlags.size(); ++i) table.ByteOverrides[32 + 32 * i + 18] = c.FieldFlags[i];
    std::string bytes = table.Bytes();
    for (const std::string& record : c.Records) bytes += record;
    const std::string path = ScratchDir("block_search") + "/T.DBF";
    WriteFileBytes(path, bytes);
    return path;
  }
};

TEST_F(BlockSearchTest, FindsWhatTheFieldByFieldRuleFinds) {
  const std::vector<DbfFieldSpec> two = {{"A", 'C', 5}, {"B", 'C', 5}};
  const std::vector<DbfFieldSpec> memo = {{"A", 'C', 6}, {"NOTES", 'M', 10}, {"B", 'C', 6}};
  const std::vector<DbfFieldSpec> dated = {{"BORN", 'D', 8}, {"PRICE", 'N', 8, 2}, {"OK", 'L', 1}};
  const std::vector<DbfFieldSpec> row = {{"NAME", 'C', 19}};
  const std::string full(28, 'q');
  std::vector<std::string> zeroed = {Pack(two, ' ', {"a?b", "cd"}), Pack(two, ' ', {"ab", "xcd"})};
  zeroed[0][2] = '\0';  // field A holds "a", then a zero byte before "b"
  const BlockCase cases[] = {
      {"a hit spanning two fields is no match",
       two,
       {Pack(two, ' ', {"abcde", "fgh"}), Pack(two, ' ', {"xx", "defg"})},
       "def",
       {2, 2}},
      {"the first of two matching fields, whatever the start",
       two,
       {Pack(two, ' ', {"ab", "ab"}), Pack(two, ' ', {"zz", "zz"}), Pack(two, ' ', {"", "ab"})},
       "ab",
       {1, 1}},
      {"the deletion flag is in no field",
       two,
       {Pack(two, '*', {"xyz", ""}), Pack(two, ' ', {"*xyz", ""}), Pack(two, '*', {"", "*x"})},
       "*x",
       {2, 1}},
      {"memo fields are passed over",
       memo,
       {Pack(memo, ' ', {"", "secret", ""}), Pack(memo, ' ', {"", "secret", "secret"})},
       "secret",
       {2, 3}},
      {"dates, numbers and logicals are tested as stored",
       dated,
       {Pack(dated, ' ', {"19931224", "   12.50", "T"}), Pack(dated, ' ', {"20010101", "    1.00", "F"})},
       "0101",
       {2, 1}},
      {"a text of one byte", dated, {Pack(dated, ' ', {"19931224", "   12.50", "T"})}, "T", {1, 3}},
      {"a text of the prompt's full length",
       {{"A", 'C', 30}, {"B", 'C', 30}},
       {Pack({{"A", 'C', 30}, {"B", 'C', 30}}, ' ', {std::string(27, 'q'), "q" + full}),
        Pack({{"A", 'C', 30}, {"B", 'C', 30}}, ' ', {full})},
       full,
       {1, 2}},
      {"a text longer than every field", two, {Pack(two, ' ', {"abcde", "fghij"})}, "abcdefghij", {2, 0}},
      {"the text ends at a zero byte", two, zeroed, "b", {2, 1}},
      {"an empty text is found nowhere", two, {Pack(two, ' ', {"ab", "cd"})}, "", {2, 0}},
      {"a hit at the end of a block's last record",
       row,
       Numbered(row, 7000, {{3276, " row 3276    needle"}}),
       "needle",
       {3276, 1},
       {1, 3000, 3276, 3277}},
      {"a hit at the start of a block's first record",
       row,
       Numbered(row, 7000, {{3277, " needle"}}),
       "needle",
       {3277, 1},
       {1, 3276, 3277, 3278}},
      {"a hit across the edge of two blocks is no match",
       row,
       Numbered(row, 7000, {{3276, " row 3276       nee"}, {3277, "dle"}, {6999, " needle"}}),
       "needle",
       {6999, 1},
       {1, 3276, 3277}},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write(c, static_cast<uint16_t>(c.Records[0].size()));
    Base base;
    ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
    const RecordMatch first = ByBlocks(base, c.Searched, 1, 1);
    EXPECT_EQ(first.Record, c.FromTheStart.Record);
    EXPECT_EQ(first.Field, c.FromTheStart.Field);
    std::vector<int32_t> starts = c.Starts;
    for (int32_t r = 1; starts.empty() && r <= base.RecordCount; ++r) starts.push_back(r);
    if (c.Starts.empty()) {
      starts.clear();
      for (int32_t r = 1; r <= base.RecordCount; ++r) starts.push_back(r);
    }
    for (int32_t start : starts) {
      for (uint16_t field = 1; field <= base.FieldCount + 1; ++field) {
        const RecordMatch expected = FieldByField(base, c.Searched, start, field);
        const RecordMatch got = ByBlocks(base, c.Searched, start, field);
        ASSERT_EQ(got.Record, expected.Record) << "from record " << start << ", field " << field;
        ASSERT_EQ(got.Field, expected.Field) << "from record " << start << ", field " << field;
      }
    }
    CloseBase(base);
  }
}

// Records whose size does not cover the fields: the bytes past the last
// field, and the part of a field past the record's end, are in no field.
TEST_F(BlockSearchTest, BytesPastTheLastFieldAndTheRecordEndAreInNoField) {
  struct CutCase {
    const char* Name;
    uint16_t RecordSize;
    std::vector<std::string> Records;
    std::string Searched;
    RecordMatch Expected;
  };
  const std::vector<DbfFieldSpec> fields = {{"A", 'C', 3}, {"B", 'C', 4}};  // 8 bytes declared
  const CutCase cases[] = {
      {"padding past the last field", 12, {" abcdefgPAD!", " PADdefg    "}, "PAD", {2, 1}},
      {"a field cut by the record's end", 6, {" abcXY", " abcZW"}, "XYZ", {3, 0}},
      {"the cut field keeps its bytes within the record", 6, {" abcXY", " abcZW"}, "ZW", {2, 2}},
      {"records of one byte hold only the flag", 1, {" ", "*", " "}, " ", {4, 0}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    BlockCase table{c.Name, fields, c.Records, c.Searched, c.Expected};
    const std::string path = Write(table, c.RecordSize);
    Base base;
    ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
    for (int32_t start = 1; start <= base.RecordCount; ++start) {
      for (uint16_t field = 1; field <= 3; ++field) {
        const RecordMatch expected = FieldByField(base, c.Searched, start, field);
        const RecordMatch got = ByBlocks(base, c.Searched, start, field);
        ASSERT_EQ(got.Record, expected.Record) << "from record " << start << ", field " << field;
        ASSERT_EQ(got.Field, expected.Field) << "from record " << start << ", field " << field;
      }
    }
    const RecordMatch first = ByBlocks(base, c.Searched, 1, 1);
    EXPECT_EQ(first.Record, c.Expected.Record);
    EXPECT_EQ(first.Field, c.Expected.Field);
    CloseBase(base);
  }
}

// A FoxPro value's stored bytes, from its edited text.
std::string Stored(BinaryKind kind, const std::string& text) {
  std::string bytes;
  EXPECT_EQ(BinaryBytesOf(kind, text, bytes), BinaryParse::Ok) << text;
  return bytes;
}

// A Visual FoxPro table: binary fields searched by their shown values, their
// bytes never; nullable fields (N and NOTE) shown as .NULL. when their bit
// in _NullFlags is set, whatever they store. Texts no value can show run
// through the whole-record block search; the others have the values turned
// into text.
TEST_F(BlockSearchTest, FoxProFieldsAreSearchedAsShown) {
  const std::vector<DbfFieldSpec> fields = {{"NAME", 'C', 6}, {"N", 'I', 4},    {"P", 'Y', 8},         {"D", 'B', 8},
                                            {"T", 'T', 8},    {"NOTE", 'C', 5}, {"_NullFlags", '0', 1}};
  const std::vector<uint8_t> flags = {0, 2, 0, 0, 0, 2, 5};
  struct Values {
    std::string Name, N, P, D, T, Note;
    char Nulls = 0;  // bit 0: N, bit 1: NOTE
  };
  const auto record = [&](const Values& v) {
    return Pack(fields, ' ',
                {v.Name, Stored(BinaryKind::Integer, v.N), Stored(BinaryKind::Currency, v.P),
                 Stored(BinaryKind::Double, v.D), Stored(BinaryKind::DateTime, v.T), v.Note, std::string(1, v.Nulls)});
  };
  std::vector<std::string> records = {
      record({"zz", "123", "1.5", "2.5", "12/25/2026 10:30:00", "hello", 2}),
      record({"abc", "-77", "-0.25", "0", "", "NULL", 1}),
      record({"77", "77", "0", "-3", "01/01/1900 00:00:00", "hello", 0}),
      record({"xy", "5", "100", "0.1", "02/03/2004 05:06:07", "77", 0}),
  };
  // Binary bytes that read as text: N of record 1 stored as "abc", 0.
  records[0].replace(7, 4, std::string("abc\0", 4));
  // A double beyond the editor's fixed notation.
  const double large = 1e300;
  std::memcpy(records[1].data() + 19, &large, sizeof large);
  // A date-time of the year 10000 and more: shown as the bad-value text.
  records[3].replace(27, 8, std::string("\xff\xff\xff\x7f\0\0\0\0", 8));
  const auto foxCase = [&](const char* name, const std::string& searched, RecordMatch expected) {
    return BlockCase{name, fields, records, searched, expected, {}, flags};
  };
  const BlockCase cases[] = {
      foxCase("binary bytes never match a text no value shows", "abc", {2, 1}),
      foxCase("a null field's stored text is not shown", "hello", {3, 6}),
      foxCase("a null field shows .NULL.", "NULL", {1, 6}),
      foxCase("binary bytes never match a text a value could show", "123", {5, 0}),
      foxCase("a null integer is not shown by its value", "-77", {5, 0}),
      foxCase("binary bytes read as their value", "5", {1, 2}),
      foxCase("a double by its value", "-3", {3, 4}),
      foxCase("a sign with a point after it", "-0.2", {2, 3}),
      foxCase("a double's exponent is no sign", "e+3", {2, 4}),
      foxCase("stored text before a value in field order", "77", {3, 1}),
      foxCase("currency with its four decimals", "1.5000", {1, 3}),
      foxCase("one digit, a value's only one or its first", "0", {1, 3}),
      foxCase("a sign and the first digit of a currency", "-0", {2, 3}),
      foxCase("digits of currency before its point", "100", {4, 3}),
      foxCase("more digits than any value has", "12345678901234567890", {5, 0}),
      foxCase("a double in its shortest form", "e+300", {2, 4}),
      foxCase("a date-time as shown", "12/25/2026 10:30", {1, 5}),
      foxCase("date-times by their separators", "/", {1, 5}),
      foxCase("the bad-value text", "(bad", {4, 5}),
      foxCase("characters of values and of stored texts", "0.1", {4, 4}),
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write(c, static_cast<uint16_t>(c.Records[0].size()));
    Base base;
    ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
    const RecordMatch first = ByBlocks(base, c.Searched, 1, 1);
    EXPECT_EQ(first.Record, c.FromTheStart.Record);
    EXPECT_EQ(first.Field, c.FromTheStart.Field);
    for (int32_t start = 1; start <= base.RecordCount; ++start) {
      for (uint16_t field = 1; field <= base.FieldCount + 1; ++field) {
        const RecordMatch expected = FieldByField(base, c.Searched, start, field);
        const RecordMatch got = ByBlocks(base, c.Searched, start, field);
        ASSERT_EQ(got.Record, expected.Record) << "from record " << start << ", field " << field;
        ASSERT_EQ(got.Field, expected.Field) << "from record " << start << ", field " << field;
      }
    }
    CloseBase(base);
  }
}

// Fields whose offsets overlap (no table file gives them, but a Base can
// hold them): every field of a record holding the text is tested in order.
TEST_F(BlockSearchTest, OverlappingFieldsAreTestedOneByOne) {
  Base base;
  base.RecordSize = 9;
  base.FieldCount = 2;
  base.Fields.resize(2);
  base.Fields[0] = {{'A'}, 'C', 8, 0, 1};  // bytes 1 to 8
  base.Fields[1] = {{'B'}, 'C', 3, 0, 2};  // bytes 2 to 4, inside A
  RecordScan scan;
  scan.FirstRecord = 1;
  scan.RecordsHeld = 2;
  const std::string records = std::string(" xxxxxbcd") + " abcxxxxx";
  scan.Block.assign(records.begin(), records.end());
  struct OverlapCase {
    const char* Searched;
    uint16_t FromField;
    RecordMatch Expected;
  };
  for (const OverlapCase& c :
       {OverlapCase{"bcd", 1, {1, 1}}, OverlapCase{"abc", 2, {2, 1}}, OverlapCase{"bcx", 1, {2, 1}},
        OverlapCase{"bcx", 2, {2, 1}}, OverlapCase{"bx", 1, {3, 0}}}) {
    SCOPED_TRACE(c.Searched);
    BlockSearch search(base, c.Searched);
    const RecordMatch got = search.FirstMatch(scan, 1, c.FromField);
    EXPECT_EQ(got.Record, c.Expected.Record);
    EXPECT_EQ(got.Field, c.Expected.Field);
  }
}

}  // namespace
