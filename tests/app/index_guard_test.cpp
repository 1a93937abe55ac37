// The index guard's decision on changes to a record of a table with
// indexes: a table of changes, each refused (naming the index, tag and
// field) or let through.
#include "app/index_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

FieldDesc Field(const char* name, char type, uint16_t length, uint16_t offset) {
  FieldDesc field;
  std::memcpy(field.Name, name, std::min<size_t>(std::strlen(name), FieldNameBytes - 1));
  field.FieldType = type;
  field.Length = length;
  field.Offset = offset;
  return field;
}

// CUSTOMERID C(5), CITY C(6), CONTACT C(8), ACTIVE L.
const std::vector<FieldDesc> Fields = {Field("CUSTOMERID", 'C', 5, 1), Field("CITY", 'C', 6, 6),
                                       Field("CONTACT", 'C', 8, 12), Field("ACTIVE", 'L', 1, 20)};
const std::vector<uint8_t> Record = [] {
  const std::string bytes = " ALFKIBerlinMaria   T";
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}();

struct TagMade {
  const char* Name;
  const char* Key;
  const char* For;
  const char* NotUnderstood = "";
};

TableIndex IndexOf(const char* path, const std::vector<TagMade>& tags,
                   IndexStanding standing = IndexStanding::Structural) {
  TableIndex index;
  index.File.Path = path;
  index.File.Format = IndexFormat::Cdx;
  index.Standing = standing;
  for (const TagMade& made : tags) {
    IndexTag tag;
    tag.Name = made.Name;
    tag.KeyExpression = made.Key;
    tag.ForExpression = made.For;
    tag.KeyLength = 6;
    tag.NotUnderstood = made.NotUnderstood;
    index.File.Tags.push_back(tag);
    index.Keys.push_back(
        PrepareTagKeys(made.Key, made.For, KeyLayoutOf(index.File, tag), Fields, *EncodingOfNumber(1252)));
  }
  return index;
}

std::vector<uint8_t> Changed(size_t offset, const std::string& bytes) {
  std::vector<uint8_t> record = Record;
  std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
  return record;
}

struct GuardCase {
  const char* What;
  std::vector<TableIndex> Indexes;
  std::vector<uint8_t> After;  // empty: an append
  const char* Expected;        // "" let through; else "INDEX TAG FIELD"
};

std::string Shown(const GuardVerdict& verdict) {
  return verdict.Refused ? verdict.Index + " " + verdict.Tag + " " + verdict.Field : "";
}

class GuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardTest, RefusesWhatWouldLeaveAnIndexStale) {
  const GuardCase& c = GetParam();
  TableIndexes indexes;
  for (const TableIndex& index : c.Indexes) indexes.Indexes.push_back(index);
  const std::vector<uint8_t> before = c.After.empty() ? std::vector<uint8_t>() : Record;
  EXPECT_EQ(Shown(GuardChange(indexes, Fields, before, c.After)), c.Expected) << c.What;
}

const std::vector<TagMade> CustomerTags = {{"CUSTOMERID", "customerid", ""}, {"CITY", "UPPER(city)", ""}};

INSTANTIATE_TEST_SUITE_P(
    Changes, GuardTest,
    ::testing::Values(
        GuardCase{"a key field",
                  {IndexOf("/t/Customers.CDX", CustomerTags)},
                  Changed(6, "Paris "),
                  "Customers.CDX CITY CITY"},
        GuardCase{"the first tag's field",
                  {IndexOf("/t/Customers.CDX", CustomerTags)},
                  Changed(1, "BONAP"),
                  "Customers.CDX CUSTOMERID CUSTOMERID"},
        GuardCase{"a field no tag uses", {IndexOf("/t/Customers.CDX", CustomerTags)}, Changed(12, "Ana     "), ""},
        GuardCase{"a field only a FOR uses",
                  {IndexOf("/t/c.cdx", {{"ACT", "customerid", "active .AND. !DELETED()"}})},
                  Changed(20, "F"),
                  "c.cdx ACT ACTIVE"},
        GuardCase{"F8 with DELETED()",
                  {IndexOf("/t/c.cdx", {{"ACT", "customerid", "!DELETED()"}})},
                  Changed(0, "*"),
                  "c.cdx ACT DELETED()"},
        GuardCase{"F8 without DELETED()", {IndexOf("/t/Customers.CDX", CustomerTags)}, Changed(0, "*"), ""},
        GuardCase{"an append", {IndexOf("/t/Customers.CDX", CustomerTags)}, {}, "Customers.CDX CUSTOMERID "},
        GuardCase{"an unchanged record", {IndexOf("/t/Customers.CDX", CustomerTags)}, Record, ""},
        GuardCase{"an expression not understood guards every field",
                  {IndexOf("/t/c.cdx", {{"S", "SOUNDEX(city)", ""}})},
                  Changed(12, "Ana     "),
                  "c.cdx S CONTACT"},
        GuardCase{"a tag the reader does not understand",
                  {IndexOf("/t/c.cdx", {{"X", "city", "", "an unknown signature"}})},
                  Changed(12, "Ana     "),
                  "c.cdx X CONTACT"},
        GuardCase{"another table's index guards nothing",
                  {IndexOf("/t/orders.cdx", {{"CITY", "city", ""}}, IndexStanding::OtherTable)},
                  Changed(6, "Paris "),
                  ""},
        GuardCase{"an index found beside the table guards as the structural one",
                  {IndexOf("/t/orders.cdx", {{"CITY", "city", ""}}, IndexStanding::OtherTable),
                   IndexOf("/t/city.idx", {{"CITY", "city", ""}}, IndexStanding::Found)},
                  Changed(6, "Paris "),
                  "city.idx CITY CITY"}));

TEST(GuardTest, AnIndexFileNotUnderstoodGuardsEveryChange) {
  TableIndexes indexes;
  TableIndex index;
  index.File.Path = "/t/broken.cdx";
  index.File.NotUnderstood = "a header of 3 bytes";
  indexes.Indexes.push_back(index);
  EXPECT_EQ(Shown(GuardChange(indexes, Fields, Record, Changed(12, "Ana     "))), "broken.cdx  CONTACT");
  EXPECT_EQ(Shown(GuardChange(indexes, Fields, Record, Changed(0, "*"))), "broken.cdx  DELETED()");
  EXPECT_TRUE(GuardChange(indexes, Fields, {}, {}).Refused);
  EXPECT_FALSE(GuardChange(TableIndexes{}, Fields, {}, {}).Refused);
}

}  // namespace
