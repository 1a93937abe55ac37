// The index window's report: each file and tag as read, and each tag's state
// from the check's finding on it.
#include "app/index_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

IndexTag Tag(const char* name, const char* key, const char* options) {
  IndexTag tag;
  tag.Name = name;
  tag.KeyExpression = key;
  tag.Options = options;
  tag.KeyLength = 5;
  return tag;
}

TEST(IndexReportTest, ShowsEachTagWithItsExpressionsFlagsAndState) {
  TableIndexes indexes;
  TableIndex index;
  index.File.Path = "/data/Customers.CDX";
  index.File.Format = IndexFormat::Cdx;
  index.Standing = IndexStanding::Structural;
  index.File.Tags = {Tag("CITY", "UPPER(city)", "compact, compound"), Tag("CUSTOMERID", "customerid", "candidate")};
  index.File.Tags[1].ForExpression = "!DELETED()";
  index.Keys.resize(2);
  index.Keys[0].Reproducible = true;
  index.Keys[1].Reproducible = true;
  indexes.Indexes.push_back(index);
  TableIndex other;
  other.File.Path = "/data/orders.cdx";
  other.Standing = IndexStanding::OtherTable;
  other.Why = "record numbers past the table's 91";
  indexes.Indexes.push_back(other);
  const std::vector<CheckFinding> findings = {
      {CheckLevel::Note, "index Customers.CDX (compound CDX, structural, 2 tags): header byte 28"},
      {CheckLevel::Note, "index Customers.CDX tag CITY (UPPER(city)) is current: holds 91 entries for 91 records"},
      {CheckLevel::Warning,
       "index Customers.CDX tag CUSTOMERID (customerid FOR !DELETED()) is stale: holds 0 entries for 91 records"},
  };
  const std::string report = IndexReport(indexes, findings);
  for (const char* line :
       {"Customers.CDX - compound CDX, structural", "  Tag CITY\n", "    key:   UPPER(city)\n",
        "    flags: compact, compound; key of 5 bytes\n", "    state: current: holds 91 entries for 91 records\n",
        "  Tag CUSTOMERID\n", "    for:   !DELETED()\n", "    state: stale: holds 0 entries for 91 records\n",
        "orders.cdx - ", "another table's index: never written", "--index"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

TEST(IndexReportTest, NamesWhatIsNotUnderstood) {
  TableIndexes indexes;
  indexes.StructuralMissing = true;
  TableIndex index;
  index.File.Path = "x.ntx";
  index.File.Format = IndexFormat::Ntx;
  index.File.Tags = {Tag("X", "SOUNDEX(name)", "")};
  index.Keys.resize(1);
  index.Keys[0].Reason = "not understood: the function SOUNDEX()";
  indexes.Indexes.push_back(index);
  TableIndex broken;
  broken.File.Path = "y.cdx";
  broken.File.NotUnderstood = "an unknown signature";
  indexes.Indexes.push_back(broken);
  TableIndex collated;
  collated.File.Path = "z.cdx";
  collated.File.Format = IndexFormat::Cdx;
  collated.File.Tags = {Tag("NAME", "name", "")};
  collated.Keys.resize(1);
  collated.Keys[0].Key.Understood = collated.Keys[0].For.Understood = true;
  collated.Keys[0].Reason = "collation GENERAL is not reproduced byte for byte";
  indexes.Indexes.push_back(collated);
  const std::string report = IndexReport(indexes, {});
  for (const char* line :
       {"byte 28 announces a structural index", "state: not understood: the function SOUNDEX(); every field is guarded",
        "not understood: an unknown signature; every field is guarded", "flags: none",
        "collation GENERAL is not reproduced byte for byte; changes of the fields it uses are refused"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

}  // namespace
