// The keys of real index files, made by Visual FoxPro and by X#'s Clipper
// and FoxPro engines: for every record of the table, the key the evaluator
// computes is the entry the tag holds for it. Where the fixture's tag does
// not match its table (changed after indexing, or built wrongly), the cases
// name the records that differ, each checked by hand against the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "table/base.h"
#include "table/index/index_file.h"
#include "table/index/index_keys.h"
#include "table/table_code_page.h"
#include "tests/support/test_paths.h"

namespace {

struct FixtureTag {
  const char* Table;  // under peers/xsharp/
  const char* Index;
  const char* Tag;
  std::vector<int32_t> Differing;  // records whose entry is not their key (or is missing)
  int32_t DifferingCount = -1;     // when not -1: how many records differ (too many to list)
};

std::ostream& operator<<(std::ostream& out, const FixtureTag& c) { return out << c.Index << " " << c.Tag; }

std::string Hex(const std::string& bytes) {
  static const char* const Digits = "0123456789abcdef";
  std::string hex;
  for (const char ch : bytes) {
    hex += Digits[static_cast<uint8_t>(ch) >> 4];
    hex += Digits[static_cast<uint8_t>(ch) & 15];
  }
  return hex;
}

std::vector<int32_t> AllRecords(int32_t count) {
  std::vector<int32_t> records;
  for (int32_t n = 1; n <= count; ++n) records.push_back(n);
  return records;
}

// Opens a fixture's table and index, prepares the tag's keys and reads its
// entries by record number; skips when the files are absent.
class FixtureTagTest {
 protected:
  ~FixtureTagTest() {
    CloseIndexFile(index);
    CloseBase(base);
  }
  void OpenTag(const FixtureTag& c) {
    REQUIRE_FIXTURES();
    const std::string folder = FixturesDir() + "/peers/xsharp/";
    if (!std::filesystem::exists(folder + c.Table) || !std::filesystem::exists(folder + c.Index))
      GTEST_SKIP() << c.Table << " or " << c.Index << " is absent";
    TableEngine.StopOnError = false;
    ASSERT_EQ(OpenBase(base, folder + c.Table, BaseAccess::ReadOnly), BaseError::Ok);
    Text why;
    ASSERT_TRUE(OpenIndexFile(folder + c.Index, index, why)) << why;
    size_t tagNo = 0;
    while (tagNo < index.Tags.size() && index.Tags[tagNo].Name != c.Tag) ++tagNo;
    ASSERT_LT(tagNo, index.Tags.size()) << "no tag " << c.Tag;
    IndexTag& tag = index.Tags[tagNo];
    const TableCodePage codePage = FindTableCodePage(nullptr, base.FileName, base.LanguageDriver);
    const TableEncoding& encoding =
        codePage.Encoding != nullptr ? *codePage.Encoding : *EncodingOfNumber(DefaultCodePage());
    keys = PrepareTagKeys(tag.KeyExpression, tag.ForExpression, KeyLayoutOf(index, tag), base.Fields, encoding);
    ASSERT_TRUE(keys.Reproducible) << keys.Reason;
    SetKeyTypeFromExpression(index, tag, keys);
    const TagWalkResult walk = WalkTag(index, tagNo, [&](const IndexEntry& entry) {
      entries[entry.RecordNumber] = std::string(reinterpret_cast<const char*>(entry.Key), entry.KeyLength);
      return true;
    });
    EXPECT_EQ(walk.FaultCount, 0u);
    opened = true;
  }
  Base base;
  IndexFile index;
  TagKeys keys;
  std::map<uint32_t, std::string> entries;
  bool opened = false;
};

class FixtureKeysTest : public ::testing::TestWithParam<FixtureTag>, protected FixtureTagTest {};

TEST_P(FixtureKeysTest, EveryRecordsKeyIsItsEntry) {
  const FixtureTag& c = GetParam();
  OpenTag(c);
  if (!opened) return;

  std::vector<int32_t> differing;
  for (int32_t n = 1; n <= base.RecordCount; ++n) {
    ASSERT_EQ(ReadRecord(base, n), BaseError::Ok);
    const RecordView record{base.RecordBuffer.data(), base.RecordBuffer.size(), &base.Fields};
    std::string key, problem;
    const KeyOutcome outcome = RecordKey(keys, record, key, problem);
    ASSERT_NE(outcome, KeyOutcome::Failed) << "record " << n << ": " << problem;
    const auto entry = entries.find(static_cast<uint32_t>(n));
    const bool matches =
        outcome == KeyOutcome::Key ? entry != entries.end() && entry->second == key : entry == entries.end();
    if (!matches) {
      differing.push_back(n);
      if (differing.size() <= 3)
        std::cout << c.Tag << " record " << n << ": key " << Hex(key) << ", entry "
                  << (entry == entries.end() ? "none" : Hex(entry->second)) << "\n";
    }
  }
  if (c.DifferingCount >= 0)
    EXPECT_EQ(static_cast<int32_t>(differing.size()), c.DifferingCount);
  else
    EXPECT_EQ(differing, c.Differing);
  for (const auto& [record, key] : entries) EXPECT_LE(record, static_cast<uint32_t>(base.RecordCount));
}

const std::vector<int32_t> None;
// Customers.CDX's REGION tag (UPPER(region), 15 bytes, no null flag byte):
// the 51 records whose region is null (_NullFlags bit 4) after one that is
// not. Their leaf entries really hold the region of the nearest record
// before them that has one: record 11's triple shares 2 bytes with record
// 10's "BC" and drops 13 trailing blanks, so the leaf holds "BC" for it.
// The engine that built the file left its key buffer as it was for a null
// value (records 1 to 9, before any region, hold 15 zero bytes, which is the
// key a null gives here). The index, not the key, is wrong:
// NullRecordsHoldThePreviousKey pins this down.
const std::vector<int32_t> StaleRegions = {11, 12, 13, 14, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29,
                                           30, 39, 40, 41, 44, 49, 50, 52, 53, 54, 56, 57, 58, 59, 60, 63, 64,
                                           66, 68, 69, 70, 72, 73, 74, 76, 79, 80, 83, 84, 85, 86, 87, 90, 91};

INSTANTIATE_TEST_SUITE_P(
    Northwind, FixtureKeysTest,
    ::testing::Values(
        FixtureTag{"vfp-northwind/customers.dbf", "vfp-northwind/Customers.CDX", "CITY", None},
        FixtureTag{"vfp-northwind/customers.dbf", "vfp-northwind/Customers.CDX", "COMPANYNAM", None},
        // the tag holds no entry at all
        FixtureTag{"vfp-northwind/customers.dbf", "vfp-northwind/Customers.CDX", "CUSTOMERID", AllRecords(91)},
        // record 37 (Cork) has no postal code (null); the tag has record 36's
        // 97827 for it, as REGION has for its null records
        FixtureTag{"vfp-northwind/customers.dbf", "vfp-northwind/Customers.CDX", "POSTALCODE", {37}},
        FixtureTag{"vfp-northwind/customers.dbf", "vfp-northwind/Customers.CDX", "REGION", StaleRegions},
        FixtureTag{"vfp-northwind/categories.dbf", "vfp-northwind/Categories.CDX", "CATEGORYID", AllRecords(8)},
        FixtureTag{"vfp-northwind/categories.dbf", "vfp-northwind/Categories.CDX", "CATEGORYNM", None},
        FixtureTag{"vfp-northwind/employees.dbf", "vfp-northwind/employees.cdx", "EMPLOYEEID", None},
        FixtureTag{"vfp-northwind/employees.dbf", "vfp-northwind/employees.cdx", "LASTNAME", None},
        FixtureTag{"vfp-northwind/employees.dbf", "vfp-northwind/employees.cdx", "POSTALCODE", None},
        FixtureTag{"vfp-northwind/employees.dbf", "vfp-northwind/employees.cdx", "REPORTSTO", None},
        FixtureTag{"vfp-northwind/employeeterritories.dbf", "vfp-northwind/employeeterritories.cdx", "EMPLOYEEID",
                   None},
        FixtureTag{"vfp-northwind/employeeterritories.dbf", "vfp-northwind/employeeterritories.cdx", "TERRITORYI",
                   None},
        FixtureTag{"vfp-northwind/orderdetails.dbf", "vfp-northwind/orderdetails.cdx", "ORDERID", None},
        FixtureTag{"vfp-northwind/orderdetails.dbf", "vfp-northwind/orderdetails.cdx", "PRODUCTID", None},
        FixtureTag{"vfp-northwind/orderdetails.dbf", "vfp-northwind/orderdetails.cdx", "PRIMARYKEY", None},
        FixtureTag{"vfp-northwind/orders.dbf", "vfp-northwind/orders.cdx", "CUSTOMERID", None},
        FixtureTag{"vfp-northwind/orders.dbf", "vfp-northwind/orders.cdx", "EMPLOYEEID", None},
        FixtureTag{"vfp-northwind/orders.dbf", "vfp-northwind/orders.cdx", "ORDERDATE", None},
        FixtureTag{"vfp-northwind/orders.dbf", "vfp-northwind/orders.cdx", "ORDERID", None},
        FixtureTag{"vfp-northwind/orders.dbf", "vfp-northwind/orders.cdx", "SHIPPEDDAT", None},
        FixtureTag{"vfp-northwind/orders.dbf", "vfp-northwind/orders.cdx", "SHIPPERID", None},
        FixtureTag{"vfp-northwind/products.dbf", "vfp-northwind/products.cdx", "CATEGORYID", None},
        FixtureTag{"vfp-northwind/products.dbf", "vfp-northwind/products.cdx", "PRODUCTID", None},
        FixtureTag{"vfp-northwind/products.dbf", "vfp-northwind/products.cdx", "PRODUCTNAM", None},
        FixtureTag{"vfp-northwind/products.dbf", "vfp-northwind/products.cdx", "SUPPLIERID", None},
        FixtureTag{"vfp-northwind/region.dbf", "vfp-northwind/region.cdx", "REGIONID", None},
        FixtureTag{"vfp-northwind/shippers.dbf", "vfp-northwind/shippers.cdx", "SHIPPERID", None},
        FixtureTag{"vfp-northwind/suppliers.dbf", "vfp-northwind/suppliers.cdx", "COMPANYNAM", None},
        FixtureTag{"vfp-northwind/suppliers.dbf", "vfp-northwind/suppliers.cdx", "POSTALCODE", None},
        FixtureTag{"vfp-northwind/suppliers.dbf", "vfp-northwind/suppliers.cdx", "SUPPLIERID", None},
        FixtureTag{"vfp-northwind/territories.dbf", "vfp-northwind/territories.cdx", "REGIONID", None},
        FixtureTag{"vfp-northwind/territories.dbf", "vfp-northwind/territories.cdx", "TERRITORYI", None}));

INSTANTIATE_TEST_SUITE_P(
    Rdd10k, FixtureKeysTest,
    ::testing::Values(FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/TEST10K.CDX", "AGE", None},
                      FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/TEST10K.CDX", "CITY", None},
                      FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/TEST10K.CDX", "FIRST", None},
                      FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/TEST10K.CDX", "HIREDATE", None},
                      FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/TEST10K.CDX", "LAST", None},
                      FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/TEST10K.CDX", "SALARY", None},
                      FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/TEST10K.CDX", "STATE", None},
                      FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/10kDate.ntx", "10kDate", None},
                      // the key is -Salary: Clipper's negative numbers
                      FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/10kSalary.ntx", "10kSalary", None},
                      // every entry of the file is IL: 9780 records hold another state
                      FixtureTag{"rdd-10k/TEST10K.DBF", "rdd-10k/10kState.ntx", "10kState", {}, 9780}));

INSTANTIATE_TEST_SUITE_P(Byor, FixtureKeysTest,
                         ::testing::Values(
                             // record 1's CUSTNUM is 2 in the table, 1 in the index; records 1 to 3
                             // hold other names (Robert Evans for Todd Evans ...)
                             FixtureTag{"byor/customer.dbf", "byor/CUSTNUM.NTX", "CUSTNUM", {1}},
                             FixtureTag{"byor/customer.dbf", "byor/CUSTNAME.NTX", "CUSTNAME", {1, 2, 3}}));

// The tags of Customers.CDX on fields that may be null: every record whose
// entry is not its key is a null one, and its entry is the key of the last
// record before it that is not null (zero bytes before the first one), as the
// engine that wrote the file left its key buffer. The file is stale there;
// the keys read from its compact leaves and the null key are right.
class NullRecordsTest : public ::testing::TestWithParam<FixtureTag>, protected FixtureTagTest {};

TEST_P(NullRecordsTest, NullRecordsHoldThePreviousKey) {
  const FixtureTag& c = GetParam();
  OpenTag(c);
  if (!opened) return;
  const std::string nullKey(keys.Layout.KeyLength, '\0');
  std::string previous = nullKey;
  std::vector<int32_t> differing;
  for (int32_t n = 1; n <= base.RecordCount; ++n) {
    ASSERT_EQ(ReadRecord(base, n), BaseError::Ok);
    const RecordView record{base.RecordBuffer.data(), base.RecordBuffer.size(), &base.Fields};
    std::string key, problem;
    ASSERT_EQ(RecordKey(keys, record, key, problem), KeyOutcome::Key) << "record " << n << ": " << problem;
    const auto entry = entries.find(static_cast<uint32_t>(n));
    ASSERT_NE(entry, entries.end()) << "record " << n;
    if (key != nullKey) {
      EXPECT_EQ(Hex(entry->second), Hex(key)) << "record " << n;
      previous = key;
    } else if (entry->second != key) {
      EXPECT_EQ(Hex(entry->second), Hex(previous)) << "record " << n;
      differing.push_back(n);
    }
  }
  EXPECT_EQ(differing, c.Differing);
}

INSTANTIATE_TEST_SUITE_P(
    Northwind, NullRecordsTest,
    ::testing::Values(FixtureTag{"vfp-northwind/customers.dbf", "vfp-northwind/Customers.CDX", "POSTALCODE", {37}},
                      FixtureTag{"vfp-northwind/customers.dbf", "vfp-northwind/Customers.CDX", "REGION",
                                 StaleRegions}));

// The text dumps X# made of its NTX files: the header's key expression, key
// size and decimals, then every entry as "Record N : HEX". The dumps of
// 10kDate (cut short) and 10kState show the indexes as they were made from
// this table; 10kSalary's shows an index on Salary that the file beside it
// (on -Salary) has since replaced.
class DumpKeysTest : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { CloseBase(base); }
  Base base;
};

TEST_P(DumpKeysTest, EveryDumpedEntryIsItsRecordsKey) {
  REQUIRE_FIXTURES();
  const std::string folder = FixturesDir() + "/peers/xsharp/rdd-10k/";
  std::ifstream dump(folder + GetParam());
  if (!dump || !std::filesystem::exists(folder + "TEST10K.DBF")) GTEST_SKIP() << GetParam() << " is absent";
  TableEngine.StopOnError = false;
  ASSERT_EQ(OpenBase(base, folder + "TEST10K.DBF", BaseAccess::ReadOnly), BaseError::Ok);
  const std::regex sizes("Key Size ([0-9]+), Decimals ([0-9]+)");
  const std::regex expression("Key Expression: ([^,]*),");
  const std::regex entry("Record +([0-9]+) : ([0-9A-F]+)");
  KeyLayout layout;
  layout.Format = IndexFormat::Ntx;
  std::string keyText;
  std::map<int32_t, std::string> entries;
  std::string line;
  std::smatch match;
  while (std::getline(dump, line)) {
    if (std::regex_search(line, match, sizes)) {
      layout.KeyLength = static_cast<uint16_t>(std::stoi(match[1]));
      layout.KeyDecimals = static_cast<uint8_t>(std::stoi(match[2]));
    } else if (std::regex_search(line, match, expression)) {
      keyText = match[1];
    } else if (std::regex_search(line, match, entry)) {
      std::string hex = match[2];
      for (char& ch : hex) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      entries[std::stoi(match[1])] = hex;
    }
  }
  ASSERT_FALSE(keyText.empty());
  ASSERT_GT(entries.size(), 5000u);
  const TagKeys keys = PrepareTagKeys(keyText, "", layout, base.Fields, *EncodingOfNumber(DefaultCodePage()));
  ASSERT_TRUE(keys.Reproducible) << keys.Reason;
  size_t differing = 0;
  for (const auto& [record, hex] : entries) {
    ASSERT_EQ(ReadRecord(base, record), BaseError::Ok);
    const RecordView view{base.RecordBuffer.data(), base.RecordBuffer.size(), &base.Fields};
    std::string key, problem;
    ASSERT_EQ(RecordKey(keys, view, key, problem), KeyOutcome::Key) << problem;
    if (Hex(key) != hex && ++differing <= 3) ADD_FAILURE() << "record " << record << ": " << Hex(key) << " " << hex;
  }
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Rdd10k, DumpKeysTest,
                         ::testing::Values("10kDate.ntx.DMP", "10kSalary.ntx.DMP", "10kState.ntx.DMP"));

}  // namespace
