// Hostile table files: headers and records no ordinary program writes. Each
// either ends the program at once with the right "Base Error : " text and
// exit code 4, or opens and shows safely through both views, the last
// record, the fields list and the file facts. None of them changes a byte.
#include <gtest/gtest.h>

#include <functional>

#include "tests/hardening/hardening_support.h"

namespace {

// Three records of a C(10) and an N(5) field; header 97, records of 16.
DbfBuilder SmallTable() {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}};
  for (int n = 1; n <= 3; ++n) table.Records.push_back({' ', {"R" + std::to_string(n), "    " + std::to_string(n)}});
  return table;
}

// Twenty records of one C(255) field: records of 256 bytes from offset 65,
// so record 2^24 + 1 would start at 2^32 + 65 - in 32 bits, on record 1.
DbfBuilder WideRecordTable() {
  DbfBuilder table;
  table.Fields = {{"TEXT", 'C', 255, 0}};
  for (int n = 1; n <= 20; ++n) table.Records.push_back({' ', {std::string(255, static_cast<char>('a' + n))}});
  return table;
}

DbfBuilder WithWord(DbfBuilder table, size_t offset, uint16_t value) {
  table.OverrideWord(offset, value);
  return table;
}

DbfBuilder WithLong(DbfBuilder table, size_t offset, uint32_t value) {
  table.OverrideLong(offset, value);
  return table;
}

DbfBuilder ManyFields(int count) {
  DbfBuilder table;
  for (int i = 1; i <= count; ++i) table.Fields.push_back({"F" + std::to_string(i), "CNDLMP"[i % 6], 1, 0});
  table.Records.push_back({' ', std::vector<std::string>(static_cast<size_t>(count), "7")});
  return table;
}

// Every byte of every record, deletion flag included, set to fill.
DbfBuilder FilledRecords(uint8_t fill) {
  DbfBuilder table = SmallTable();
  table.Fields = {{"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}, {"WHEN", 'D', 8, 0}, {"OK", 'L', 1, 0}};
  table.Records.assign(3, {' ', {"", "", "", ""}});
  for (int n = 1; n <= 3; ++n)
    for (size_t i = 0; i < table.RecordSize(); ++i) table.ByteOverrides[table.RecordOffset(n) + i] = fill;
  return table;
}

struct HostileCase {
  const char* Case;
  std::function<std::string()> Bytes;
  int Code;           // 0: opens and shows; 4: ends with Error
  const char* Error;  // the text after "Base Error : "
  std::vector<uint16_t> Keys = LookingKeys();
};

std::string BytesOf(const DbfBuilder& table) { return table.Bytes(); }

// A table whose header counts more records than the file holds opens with
// a message box over the first screen; Esc closes it, then the looking keys.
std::vector<uint16_t> AfterCountMessage(std::vector<uint16_t> keys = LookingKeys()) {
  keys.insert(keys.begin(), KeyEsc);
  return keys;
}

const HostileCase HostileCases[] = {
    // Header sizes: no fields, more than 255, and counts that wrap.
    {"header_size_ffff", [] { return BytesOf(WithWord(SmallTable(), 8, 0xFFFF)); }, 4, "File is not DBF"},
    {"header_size_8225_is_256_fields", [] { return BytesOf(WithWord(SmallTable(), 8, 8225)); }, 4, "File is not DBF"},
    {"header_size_8224_records_beyond_file", [] { return BytesOf(WithWord(SmallTable(), 8, 8224)); }, 0, "",
     AfterCountMessage()},
    {"header_size_32_wraps", [] { return BytesOf(WithWord(SmallTable(), 8, 32)); }, 4, "File is not DBF"},
    {"header_size_0_wraps", [] { return BytesOf(WithWord(SmallTable(), 8, 0)); }, 4, "File is not DBF"},
    {"header_size_40_no_fields", [] { return BytesOf(WithWord(SmallTable(), 8, 40)); }, 4, "not Memory"},
    {"header_size_65_records_over_descriptors", [] { return BytesOf(WithWord(SmallTable(), 8, 65)); }, 0, ""},
    // Record sizes.
    {"record_size_ffff", [] { return BytesOf(WithWord(SmallTable(), 10, 0xFFFF)); }, 0, "", AfterCountMessage()},
    {"record_size_0", [] { return BytesOf(WithWord(SmallTable(), 10, 0)); }, 4, "File is not DBF"},
    {"record_size_1_fields_overrun", [] { return BytesOf(WithWord(SmallTable(), 10, 1)); }, 0, ""},
    {"field_lengths_overrun_record",
     [] {
       DbfBuilder table = SmallTable();
       table.ByteOverrides[32 + 16] = 200;
       table.ByteOverrides[64 + 16] = 250;
       return table.Bytes();
     },
     0, ""},
    // Record counts. A count beyond the file shows the records it holds
    // whole and reads nothing past them.
    {"count_far_beyond_file", [] { return BytesOf(WithLong(SmallTable(), 4, 0x7FFFFFFF)); }, 0, "",
     AfterCountMessage()},
    {"count_negative", [] { return BytesOf(WithLong(SmallTable(), 4, 0x80000000u)); }, 4, "File is not DBF"},
    {"count_ffffffff", [] { return BytesOf(WithLong(SmallTable(), 4, 0xFFFFFFFFu)); }, 4, "File is not DBF"},
    {"count_zero_with_records", [] { return BytesOf(WithLong(SmallTable(), 4, 0)); }, 0, ""},
    // Counts that reach past 4 GiB: record 2^24 + 1 (which would start at
    // offset 65 in 32 bits) is not in the file, so going to it is refused and
    // the last record is the file's last whole one. (Records that are really
    // there past 4 GiB: the sparse-file tests of the table engine.)
    {"offset_past_4gib_go_to",
     [] { return BytesOf(WithLong(WideRecordTable(), 4, (1u << 24) + 1)); },
     0,
     "",
     {KeyEsc, KeyF4, KeyF5, KeyWordForCharacter('1'), KeyWordForCharacter('6'), KeyWordForCharacter('7'),
      KeyWordForCharacter('7'), KeyWordForCharacter('7'), KeyWordForCharacter('2'), KeyWordForCharacter('1'),
      KeyWordForCharacter('7'), KeyEnter, KeyF10}},
    {"offset_past_4gib_last_record",
     [] { return BytesOf(WithLong(WideRecordTable(), 4, 0x7FFFFFFF)); },
     0,
     "",
     {KeyEsc, KeyF4, KeyCtrlEnd, KeyF10}},
    // Names, field counts, record contents.
    {"names_without_zero_bytes",
     [] {
       DbfBuilder table = SmallTable();
       for (size_t i = 0; i < 11; ++i) {  // the whole name area
         table.ByteOverrides[32 + i] = static_cast<uint8_t>('A' + i);
         table.ByteOverrides[64 + i] = 0xDB;
       }
       return table.Bytes();
     },
     0, ""},
    {"all_255_fields", [] { return ManyFields(255).Bytes(); }, 0, ""},
    {"256_fields", [] { return ManyFields(256).Bytes(); }, 4, "File is not DBF"},
    {"records_of_00", [] { return FilledRecords(0x00).Bytes(); }, 0, ""},
    {"records_of_ff", [] { return FilledRecords(0xFF).Bytes(); }, 0, ""},
    // Files that end early.
    {"shorter_than_header", [] { return SmallTable().Bytes().substr(0, 20); }, 4, "Read Error"},
    {"ends_inside_descriptors", [] { return SmallTable().Bytes().substr(0, 72); }, 4, "Read Error"},
    {"ends_inside_first_record", [] { return SmallTable().Bytes().substr(0, 100); }, 0, "", AfterCountMessage()},
    {"empty_file", [] { return std::string(); }, 4, "Read Error"},
};

class HostileFileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, EndsWithTheRightErrorOrShowsSafely) {
  const HostileCase& param = GetParam();
  const std::string path = ScratchDir(std::string("hostile_") + param.Case) + "/T.DBF";
  const std::string before = param.Bytes();
  WriteFileBytes(path, before);
  const RunResult result = RunWithKeys(path, param.Keys);
  EXPECT_EQ(result.Code, param.Code) << result.Screen;
  if (param.Code == 4) {
    EXPECT_NE(result.Screen.find(std::string("Base Error : ") + param.Error), std::string::npos) << result.Screen;
  } else {
    EXPECT_EQ(result.Screen.find("Base Error"), std::string::npos) << result.Screen;
  }
  EXPECT_EQ(result.File, before) << "no byte may change";
}

INSTANTIATE_TEST_SUITE_P(Headers, HostileFileTest, testing::ValuesIn(HostileCases),
                         [](const auto& named) { return std::string(named.param.Case); });

// A field of every type letter: both views, Enter and Esc on it in each
// (a dialog or a refusal, never a store), the fields list.
class TypeLetterTest : public testing::TestWithParam<int> {};

TEST_P(TypeLetterTest, ShowsAndEditsSafely) {
  const char type = static_cast<char>(GetParam());
  DbfBuilder table;
  table.Fields = {{"K", 'C', 3, 0}, {"X", type, 8, 2}};
  table.Records = {{' ', {"key", "12345678"}}, {'*', {"two", "\xFF\xFF\xFF\xFF"}}};
  const std::string path = table.WriteTo(ScratchDir("type_" + std::to_string(GetParam())) + "/T.DBF");
  const std::string before = ReadFileBytes(path);
  const RunResult result = RunWithKeys(path, {KeyRight, KeyEnter, KeyEsc, KeyDown, KeyEnter, KeyEsc, KeyF4, KeyEnter,
                                              KeyEsc, KeyF2, KeyEnd, KeyEsc, KeyF10});
  EXPECT_EQ(result.Code, 0) << result.Screen;
  EXPECT_EQ(result.File, before);
}

INSTANTIATE_TEST_SUITE_P(EveryByte, TypeLetterTest, testing::Range(0, 256));

// A field whose length runs past the record: an edit stores only the bytes
// inside the record, and the next record keeps every byte.
TEST(FieldPastRecordEnd, EditWritesOnlyInsideTheRecord) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 10, 0}, {"LONG", 'C', 5, 0}};
  table.Records = {{' ', {"first", "vwxyz"}}, {' ', {"second", "12345"}}};
  table.ByteOverrides[64 + 16] = 50;  // LONG claims 50 bytes of a 16-byte record
  const std::string path = table.WriteTo(ScratchDir("field_past_record") + "/T.DBF");
  std::string expected = ReadFileBytes(path);
  expected.replace(table.RecordOffset(1) + 11, 5, "abvwx");
  const RunResult result =
      RunWithKeys(path, {KeyRight, KeyEnter, KeyWordForCharacter('a'), KeyWordForCharacter('b'), KeyEnter, KeyF10});
  EXPECT_EQ(result.Code, 0) << result.Screen;
  EXPECT_EQ(result.File, expected);
}

}  // namespace
