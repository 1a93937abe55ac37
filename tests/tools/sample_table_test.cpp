// The committed sample table: it must be exactly what the generator writes
// now, laid out as a dBASE III file, and readable by a DBF reader that is not
// ours with the same records.
#include "tools/sample_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace {

// Byte comparison, header decoding and an outside reader each look at the same stored table, while
// the refusal tests call CheckedDbfTable directly and touch no file. The first test runs the
// generator as a separate program; the other two take their expectations from SampleTableFields
// and SampleTableRows plus literal numbers, so a change to the sample data has to be made in those
// numbers too. The helpers at the top read files, decode integers and quote paths for the shell
// commands that two of the tests run.
const char* const SampleFile = "sample/SAMPLE.DBF";

// Binary mode and stream buffer iterators keep every byte, including whitespace and line ends. A
// file that cannot be opened gives an empty vector, so callers check for that themselves.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Byte i is shifted up by 8 * i bits, so 24 00 00 00 (hex) gives 36 and 01 01 gives 257. The width
// may be at most 4, and the caller must know that at + width lies inside the bytes.
uint32_t LittleEndian(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// A newline at the very end adds no empty last line, so line counts match the number of printed
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keeps a path with spaces as one shell argument. The path itself must hold no single quote, as
// that would end the quoting.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

TEST(SampleTable, CommittedFileIsWhatTheGeneratorWrites) {
  const std::string output = ScratchDir("sample_table_generated") + "/SAMPLE.DBF";
  ASSERT_EQ(std::system((Quoted(MAKE_SAMPLE_TABLE_PATH) + " " + Quoted(output)).c_str()), 0);
  const std::vector<uint8_t> generated = ReadBytes(output);
  const std::vector<uint8_t> committed = ReadBytes(SourcePath(SampleFile));
  // Checked before the sizes, so that an unreadable table is reported as missing and not as a size
  // difference.
  ASSERT_FALSE(committed.empty()) << SampleFile << " is missing";
  ASSERT_EQ(generated.size(), committed.size()) << "regenerate it with make_sample_table " << SampleFile;
  for (size_t i = 0; i < generated.size(); ++i)
    ASSERT_EQ(generated[i], committed[i]) << "first difference at byte " << i;
}

TEST(SampleTable, CommittedFileHasTheDbaseThreeLayout) {
  const std::vector<uint8_t> file = ReadBytes(SourcePath(SampleFile));
  const std::vector<DbfFieldSpec> fields = SampleTableFields();
  // The fixed part of the header is 32 bytes; stopping here keeps the reads below inside the file.
  ASSERT_GE(file.size(), 32u);

  EXPECT_EQ(file[0], 0x03);
  // The year is stored as an offset from 1900, so 1900 + 124 is 2024.
  EXPECT_EQ(file[1], 124);  // 2024
  EXPECT_EQ(file[2], 3);
  EXPECT_EQ(file[3], 15);
  const uint32_t recordCount = LittleEndian(file, 4, 4);
  const uint32_t headerSize = LittleEndian(file, 8, 2);
  const uint32_t recordSize = LittleEndian(file, 10, 2);
  EXPECT_EQ(recordCount, 36u);
  EXPECT_EQ(headerSize, 32u + 32u * 7u + 1u);
  EXPECT_EQ(recordSize, 1u + 20u + 15u + 5u + 9u + 8u + 1u + 40u);
  // Without the terminator byte the header is 256 bytes, or 8 blocks of 32. One is the fixed part,
  // which leaves 7 field descriptors.
  EXPECT_EQ((headerSize - 1) / 32 - 1, fields.size());
  // 257 + 36 * 99 + 1 makes 3822 bytes, the last being the end mark. This has to stop the test on
  // failure, because the descriptor and record loops index the file by these sizes.
  ASSERT_EQ(file.size(), headerSize + recordCount * recordSize + 1);
  EXPECT_EQ(file[headerSize - 1], 0x0D);
  EXPECT_EQ(file.back(), 0x1A);

  // Starts at 1 for the flag byte in front of each record; adding the seven field lengths must
  // then reach 99.
  uint32_t offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(fields[i].Name);
    const size_t at = 32 + 32 * i;
    const std::string storedName(file.begin() + at, file.begin() + at + 11);
    // The name takes 11 bytes, filled up with zeros, so "QTY" would be followed by eight of them.
    // Comparing all 11 also catches stray bytes after the name.
    EXPECT_EQ(storedName, fields[i].Name + std::string(11 - fields[i].Name.size(), '\0'));
    EXPECT_EQ(file[at + 11], fields[i].Type);
    EXPECT_EQ(file[at + 16], fields[i].Length);
    EXPECT_EQ(file[at + 17], fields[i].Decimals);
    offset += fields[i].Length;
  }
  EXPECT_EQ(offset, recordSize);

  size_t deletedCount = 0;
  for (uint32_t r = 0; r < recordCount; ++r) {
    // Records follow the header without gaps: the first flag is at 257, the second at 257 + 99 =
    // 356.
    const uint8_t flag = file[headerSize + r * recordSize];
    EXPECT_TRUE(flag == ' ' || flag == '*') << "record " << r + 1;
    if (flag == '*') ++deletedCount;
  }
  EXPECT_EQ(deletedCount, 1u);
}

// What python3-dbfread makes of the table: the header facts, then every
// record as "flag|value|value...", present records first, then the deleted
// ones, each value in the form the generator was given.
const char* const DbfreadListing = R"(import sys
from dbfread import DBF
table = DBF(sys.argv[1], load=True, char_decode_errors='strict')
print(table.header.dbversion, table.header.numrecords, table.date.isoformat())
print(' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in table.fields))
def shown(field, value):
    if value is None: return ''
    if field.type == 'N': return '%.*f' % (field.decimal_count, value)
    if field.type == 'D': return value.strftime('%Y%m%d')
    if field.type == 'L': return 'T' if value else 'F'
    return value
for flag, records in ((' ', table.records), ('*', table.deleted)):
    for record in records:
        print('|'.join([flag] + [shown(f, record[f.name]) for f in table.fields]))
)";

// Builds the text the script should print. The field line has the form name:type:length:decimals,
// and the values are joined as given, so the script's formatting must reproduce them exactly.
std::string ExpectedListing() {
  std::string listing = "3 36 2024-03-15\n";
  const std::vector<DbfFieldSpec> fields = SampleTableFields();
  for (size_t i = 0; i < fields.size(); ++i)
    listing += (i ? " " : "") + fields[i].Name + ":" + fields[i].Type + ":" + std::to_string(fields[i].Length) + ":" +
               std::to_string(fields[i].Decimals);
  listing += "\n";
  // Two passes over the rows, present ones first, because the script prints table.records before
  // table.deleted. Within each pass the rows keep their order.
  for (bool deleted : {false, true})
    for (const DbfRecordSpec& row : SampleTableRows()) {
      if ((row.Flag == '*') != deleted) continue;
      listing += deleted ? "*" : " ";
      for (const std::string& value : row.Values) listing += "|" + value;
      listing += "\n";
    }
  return listing;
}

TEST(SampleTable, DbfreadReadsTheSameRecords) {
  // Probes the same interpreter that runs the script later, so a machine without the module skips
  // the test instead of failing it.
  if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string dir = ScratchDir("sample_table_dbfread");
  const std::string script = dir + "/listing.py";
  const std::string listing = dir + "/listing.txt";
  // The temporary stream is closed at the end of this statement, so the script is completely on
  // disk before Python starts.
  std::ofstream(script) << DbfreadListing;
  const std::string command =
      "/usr/bin/python3 " + Quoted(script) + " " + Quoted(SourcePath(SampleFile)) + " >" + Quoted(listing) + " 2>&1";
  // Error output goes into the listing as well, so a Python traceback appears in the failure
  // message.
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(listing);
  const std::vector<std::string> seen = Lines(ReadText(listing));
  const std::vector<std::string> expected = Lines(ExpectedListing());
  ASSERT_EQ(seen.size(), expected.size()) << ReadText(listing);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << "line " << i + 1;
}

// The generator refuses data that would not fit the layout instead of
// writing a damaged table.
struct RejectedCase {
  const char* What;
  DbfFieldSpec Field;
  std::string Value;
};

// Each case builds a table of one field and one record under a valid date, so that What names the
// thing that is wrong. A new case should likewise break just one rule where it can.
TEST(CheckedDbfTable, RefusesDataThatDoesNotFit) {
  const RejectedCase cases[] = {
      {"character value wider than its field", {"NAME", 'C', 4, 0}, "ABCDE"},
      {"number wider than its field", {"QTY", 'N', 3, 0}, "1234"},
      {"number with a point in a field without decimals", {"QTY", 'N', 5, 0}, "1.5"},
      {"number with too few decimals", {"PRICE", 'N', 9, 2}, "12.5"},
      {"number without its decimals", {"PRICE", 'N', 9, 2}, "12"},
      {"number with letters", {"QTY", 'N', 5, 0}, "12a"},
      {"empty number", {"QTY", 'N', 5, 0}, ""},
      {"date with seven digits", {"BORN", 'D', 8, 0}, "1984031"},
      {"date with a separator", {"BORN", 'D', 8, 0}, "1984-3-1"},
      {"logical that is no logical letter", {"ACTIVE", 'L', 1, 0}, "X"},
      {"field name of 11 characters", {"ELEVENCHARS", 'C', 5, 0}, "A"},
      {"memo field", {"MEMO", 'M', 10, 0}, "1"},
      {"date field of the wrong length", {"BORN", 'D', 6, 0}, "840317"},
      {"decimals without room for a point", {"PRICE", 'N', 3, 2}, "1.00"},
      {"character field longer than 255", {"LONG", 'C', 256, 0}, "A"},
  };
  for (const RejectedCase& rejected : cases) {
    SCOPED_TRACE(rejected.What);
    EXPECT_THROW(CheckedDbfTable({rejected.Field}, {2024, 3, 15}, {{' ', {rejected.Value}}}), std::invalid_argument);
  }
  EXPECT_THROW(CheckedDbfTable({{"A", 'C', 1, 0}, {"B", 'C', 1, 0}}, {2024, 3, 15}, {{' ', {"x"}}}),
               std::invalid_argument)
      << "a record with fewer values than fields";
  EXPECT_THROW(CheckedDbfTable({{"A", 'C', 1, 0}}, {2024, 13, 1}, {}), std::invalid_argument) << "month 13";
  // An accepted table shows that the checks do not simply refuse everything: "-12.50" has its two
  // decimals and takes 6 of the 9 characters, sign and point included.
  EXPECT_NO_THROW(CheckedDbfTable({{"PRICE", 'N', 9, 2}}, {2024, 3, 15}, {{' ', {"-12.50"}}}));
}

}  // namespace
