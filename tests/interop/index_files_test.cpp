// The index reader against the index files other programs wrote: every tag
// of the xsharp fixtures read in key order, entry for entry as the engine's
// own dumps (.DMP) and Perl's XBase::Index read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "table/base.h"
#include "table/engine_state.h"
#include "table/index/index_file.h"
#include "tests/interop/index_entries.h"
#include "tests/interop/tool_run.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

std::string Xsharp(const std::string& relative) { return FixturesDir() + "/peers/xsharp/" + relative; }

// The key (in hex) with zero bytes made blanks and trailing blanks dropped.
std::string BlanksForZeros(std::string hex) {
  for (size_t at = 0; at + 1 < hex.size(); at += 2) {
    if (hex.compare(at, 2, "00") == 0) hex.replace(at, 2, "20");
  }
  while (hex.size() >= 2 && hex.compare(hex.size() - 2, 2, "20") == 0) hex.resize(hex.size() - 2);
  return hex;
}

// The entries XBase::Index reads from one tag (every tag of a one-tag file
// when tag is empty), keys without their trailing filler. XBase::Index
// fills the dropped tail of a compact key with zero bytes whatever the key's
// type, and a next key that shares those bytes inherits them: for character
// keys (blanks) they are made blanks again here (TEST10K's "Devon Park" reads
// as "Devon\0Park" otherwise); the keys read here are compared the same
// way (the empty REGION keys of customers.cdx are zero bytes).
std::vector<Entry> XBaseEntries(const std::string& path, const std::string& tag, bool blankFiller) {
  const ToolResult run = RunTool("perl " + ShellQuoted(SourcePath("tests/interop/read_index.pl")) + " " +
                                 ShellQuoted(path) + (tag.empty() ? "" : " " + ShellQuoted(tag)));
  EXPECT_TRUE(run.Succeeded) << path << " " << tag << ": " << run.Errors;
  std::vector<Entry> entries;
  std::istringstream lines(run.Output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t blank = line.find(' ');
    std::string hex = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (blankFiller) hex = BlanksForZeros(hex);
    entries.push_back({hex, static_cast<uint32_t>(std::stoul(line.substr(0, blank)))});
  }
  return entries;
}

// Sets each tag's key type the way the index's engine chose it: a tag on a
// bare field that is not a character field has binary keys. The table is
// the index's namesake in its folder, in any case.
void TakeKeyTypes(IndexFile& file) {
  const std::filesystem::path path(file.Path);
  std::string stem = path.stem().string();
  for (char& ch : stem) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string table;
  for (const auto& item : std::filesystem::directory_iterator(path.parent_path())) {
    std::string name = item.path().filename().string();
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == stem + ".dbf") table = item.path().string();
  }
  ASSERT_FALSE(table.empty()) << file.Path;
  Base base;
  ASSERT_EQ(OpenBase(base, table, BaseAccess::ReadOnly), BaseError::Ok);
  for (IndexTag& tag : file.Tags) {
    std::string expression = tag.KeyExpression.substr(0, 10);
    for (char& ch : expression) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (uint16_t n = 1; n <= base.FieldCount; ++n) {
      FieldDesc field;
      GetFieldDesc(base, field, n);
      std::string name(reinterpret_cast<const char*>(field.Name));
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (name == expression && field.FieldType != 'C') {
        tag.KeyType = IndexKeyType::Binary;
        tag.TrailByte = 0;
      }
    }
  }
  CloseBase(base);
}

bool XBaseInstalled() { return RunTool("perl -MXBase::Index -e 1").Succeeded; }

TEST(IndexFixtures, EveryTagReadsAsXBaseIndexReadsIt) {
  REQUIRE_FIXTURES();
  if (!XBaseInstalled()) GTEST_SKIP() << "libdbd-xbase-perl is not installed";
  const char* const files[] = {
      "vfp-northwind/Categories.CDX",
      "vfp-northwind/Customers.CDX",
      "vfp-northwind/customercustomerdemo.cdx",
      "vfp-northwind/customerdemographics.cdx",
      "vfp-northwind/employees.cdx",
      "vfp-northwind/employeeterritories.cdx",
      "vfp-northwind/orderdetails.cdx",
      "vfp-northwind/orders.cdx",
      "vfp-northwind/products.cdx",
      "vfp-northwind/region.cdx",
      "vfp-northwind/shippers.cdx",
      "vfp-northwind/suppliers.cdx",
      "vfp-northwind/territories.cdx",
      "rdd-10k/TEST10K.CDX",
      "rdd-10k/10kDate.ntx",
      "rdd-10k/10kSalary.ntx",
      "rdd-10k/10kState.ntx",
      "byor/CUSTNAME.NTX",
      "byor/CUSTNUM.NTX",
  };
  size_t tagsCompared = 0;
  for (const char* relative : files) {
    SCOPED_TRACE(relative);
    IndexFile file;
    Text why;
    ASSERT_TRUE(OpenIndexFile(Xsharp(relative), file, why)) << why;
    ASSERT_EQ(file.NotUnderstood, "");
    ASSERT_FALSE(file.Tags.empty());
    const bool compact = file.Format == IndexFormat::Cdx;
    if (compact) TakeKeyTypes(file);
    for (size_t tag = 0; tag < file.Tags.size(); ++tag) {
      SCOPED_TRACE(file.Tags[tag].Name);
      EXPECT_EQ(file.Tags[tag].NotUnderstood, "");
      TagEntries ours = ReadTagEntries(file, tag, compact);
      if (compact && file.Tags[tag].TrailByte == ' ') {
        for (Entry& entry : ours.Entries) entry.KeyHex = BlanksForZeros(entry.KeyHex);
      }
      EXPECT_EQ(ours.Faults, 0u);
      const std::vector<Entry> theirs = XBaseEntries(Xsharp(relative), compact ? file.Tags[tag].Name : "",
                                                     compact && file.Tags[tag].TrailByte == ' ');
      EXPECT_EQ(ours.Entries, theirs);
      ++tagsCompared;
    }
    CloseIndexFile(file);
  }
  EXPECT_EQ(tagsCompared, 48u);
}

// The engine's dumps (.DMP) begin with the header they read. Their pages are
// of other builds of these files (10kState's dump lists TEST10K.DBF's
// records, the .ntx beside it keys another table; 10kSalary's was built on
// "Salary", the file on "-Salary"), so only the headers that describe these
// files are compared; the entries are compared with XBase::Index above.
TEST(IndexFixtures, ClipperHeadersReadAsTheirEnginesDumpsShowThem) {
  REQUIRE_FIXTURES();
  struct Case {
    const char* File;
    const char* HeaderLines;  // the dump's lines 3 to 5
  };
  const Case cases[] = {
      {"rdd-10k/10kState.ntx",
       "Signature Default, Version 1, First page 123904, Unused Page 0\n"
       "Item size 10, Key Size 2, Decimals 0, Max Items 84, HalfPage 42\n"
       "Key Expression: State, Unique False, Descending False\n"},
      {"rdd-10k/10kDate.ntx",
       "Signature Default, Version 1, First page 193536, Unused Page 0\n"
       "Item size 16, Key Size 8, Decimals 0, Max Items 54, HalfPage 27\n"
       "Key Expression: Hiredate, Unique False, Descending False\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    std::ifstream dump(Xsharp(c.File) + ".DMP");
    std::string line;
    std::string lines;
    for (int n = 1; n <= 5 && std::getline(dump, line); ++n) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (n >= 3) lines += line + "\n";
    }
    ASSERT_EQ(lines, c.HeaderLines);
    IndexFile file;
    Text why;
    ASSERT_TRUE(OpenIndexFile(Xsharp(c.File), file, why)) << why;
    ASSERT_EQ(file.Tags.size(), 1u);
    const IndexTag& tag = file.Tags[0];
    const std::string ours =
        "Signature Default, Version 1, First page " + std::to_string(tag.RootOffset) + ", Unused Page 0\nItem size " +
        std::to_string(tag.ItemLength) + ", Key Size " + std::to_string(tag.KeyLength) + ", Decimals " +
        std::to_string(tag.KeyDecimals) + ", Max Items " + std::to_string(tag.KeysPerPage) + ", HalfPage " +
        std::to_string(tag.KeysPerPage / 2) + "\nKey Expression: " + tag.KeyExpression + ", Unique " +
        (tag.Unique ? "True" : "False") + ", Descending " + (tag.Descending ? "True" : "False") + "\n";
    EXPECT_EQ(ours, c.HeaderLines);
    EXPECT_EQ(tag.OptionBits, 6u);
    CloseIndexFile(file);
  }
}

TEST(IndexFixtures, TagsDescribeWhatTheHeadersSay) {
  REQUIRE_FIXTURES();
  IndexFile file;
  Text why;
  ASSERT_TRUE(OpenIndexFile(Xsharp("vfp-northwind/Customers.CDX"), file, why)) << why;
  EXPECT_EQ(file.Format, IndexFormat::Cdx);
  ASSERT_EQ(file.Tags.size(), 5u);
  EXPECT_EQ(file.Tags[0].Name, "CITY");
  EXPECT_EQ(file.Tags[0].KeyExpression, "UPPER(city)");
  EXPECT_EQ(file.Tags[0].KeyLength, 15);
  EXPECT_EQ(file.Tags[2].Name, "CUSTOMERID");
  EXPECT_TRUE(file.Tags[2].Candidate);
  EXPECT_EQ(file.Tags[2].Options, "candidate, compact, compound");
  // The candidate key of this real file holds no entry: 0 of 91 records.
  EXPECT_EQ(ReadTagEntries(file, 2, true).Entries.size(), 0u);
  EXPECT_EQ(ReadTagEntries(file, 0, true).Entries.size(), 91u);
  CloseIndexFile(file);

  ASSERT_TRUE(OpenIndexFile(Xsharp("byor/CUSTNAME.NTX"), file, why)) << why;
  EXPECT_EQ(file.Format, IndexFormat::Ntx);
  ASSERT_EQ(file.Tags.size(), 1u);
  EXPECT_EQ(file.Tags[0].KeyExpression, "lastname + firstname");
  EXPECT_EQ(file.Tags[0].ForExpression, "!Deleted()");
  EXPECT_EQ(file.Tags[0].KeyLength, 20);
  CloseIndexFile(file);

  ASSERT_TRUE(OpenIndexFile(Xsharp("vfp-northwind/orders.cdx"), file, why)) << why;
  ASSERT_EQ(file.Tags.size(), 6u);
  EXPECT_EQ(file.Tags[2].Name, "ORDERDATE");
  EXPECT_EQ(file.Tags[2].KeyLength, 9);  // the null flag byte and the 8 of the date
  EXPECT_EQ(file.Tags[2].Options, "null flag byte, compact, compound");
  CloseIndexFile(file);
}

// A compact .idx holds one tag as a .cdx holds each: Customers.CDX with its
// CITY tag's header copied to the front (options 20h, compact only) is a
// compact .idx over the same nodes, read entry for entry as the tag is.
TEST(IndexFixtures, CompactIdxReadsAsTheSameTagOfACdx) {
  REQUIRE_FIXTURES();
  const std::string cdxPath = Xsharp("vfp-northwind/Customers.CDX");
  std::string bytes = ReadFileBytes(cdxPath);
  ASSERT_GT(bytes.size(), 0x1e00u);
  IndexFile cdx;
  Text why;
  ASSERT_TRUE(OpenIndexFile(cdxPath, cdx, why)) << why;
  ASSERT_EQ(cdx.Tags[0].Name, "CITY");
  const size_t header = cdx.Tags[0].HeaderOffset;
  const TagEntries expected = ReadTagEntries(cdx, 0, false);
  CloseIndexFile(cdx);
  bytes.replace(0, 1024, bytes.substr(header, 1024));
  bytes[14] = 0x20;
  const std::string idxPath = ScratchDir("compact_idx") + "/city.idx";
  WriteFileBytes(idxPath, bytes);
  IndexFile idx;
  ASSERT_TRUE(OpenIndexFile(idxPath, idx, why)) << why;
  EXPECT_EQ(idx.Format, IndexFormat::CompactIdx);
  ASSERT_EQ(idx.Tags.size(), 1u);
  EXPECT_EQ(idx.Tags[0].Name, "city");
  EXPECT_EQ(idx.Tags[0].KeyExpression, "UPPER(city)");
  EXPECT_EQ(idx.Tags[0].NotUnderstood, "");
  const TagEntries read = ReadTagEntries(idx, 0, false);
  EXPECT_EQ(read.Faults, 0u);
  EXPECT_EQ(read.Entries.size(), 91u);
  EXPECT_EQ(read.Entries, expected.Entries);
  CloseIndexFile(idx);
  // Named .cdx, the same single tag is not taken for a compound file.
  const std::string misnamed = ScratchDir("compact_idx_misnamed") + "/city.cdx";
  WriteFileBytes(misnamed, bytes);
  ASSERT_TRUE(OpenIndexFile(misnamed, idx, why)) << why;
  EXPECT_EQ(idx.NotUnderstood, "a single index in a file named .cdx");
  EXPECT_TRUE(idx.Tags.empty());
  CloseIndexFile(idx);
}

}  // namespace
