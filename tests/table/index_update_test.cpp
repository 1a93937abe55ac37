// Which index entries a record's change takes out and puts in, through a
// fake writer that keeps each tag as a sorted list and logs its calls: edits
// of key and other fields, FOR conditions turning, F8 with DELETED(), an
// append's blank keys, a record leaving, the unique rule with its table
// search; then every refusal, each leaving nothing planned and no lock held,
// and the steps and file names a change adds to its plan.
#include "table/index/index_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "table/index/table_indexes.h"
#include "table/index_file_locks.h"
#include "table/undo.h"
#include "tests/table/table_fixture.h"
#include "text/table_encoding.h"

namespace {

// The fake index: each tag's entries in key order (equal keys by record),
// and the writer's calls, one line each ("insert CITY PARIS#1").
struct FakeIndex {
  std::map<size_t, std::vector<TagEntry>> Entries;
  std::vector<std::string> Calls;
  std::string InsertFails;  // when set, Insert fails with it as its why
} Fake;

std::string Trimmed(const std::string& key) { return key.substr(0, key.find_last_not_of(' ') + 1); }

std::string Shown(const IndexFile& file, size_t tag, const char* call, const TagEntry& entry) {
  return std::string(call) + " " + file.Tags[tag].Name + " " + Trimmed(entry.Key) + "#" + std::to_string(entry.Record);
}

bool Before(const TagEntry& left, const TagEntry& right) {
  return left.Key != right.Key ? left.Key < right.Key : left.Record < right.Record;
}

// Each change marks the tag's 16 bytes of the file, so that the page set
// has steps to hand out.
bool MarkPage(IndexPageSet& pages, size_t tag) {
  std::vector<uint8_t>* page = pages.Change(16 * tag, 16);
  if (page == nullptr) return false;
  ++(*page)[0];
  return true;
}

bool FakeFind(const IndexFile& file, size_t tag, IndexPageSet&, const std::string& key, TagEntry& found, Text&) {
  Fake.Calls.push_back("find " + file.Tags[tag].Name + " " + Trimmed(key));
  found = TagEntry{};
  for (const TagEntry& entry : Fake.Entries[tag])
    if (entry.Key == key) {
      found = entry;
      break;
    }
  return true;
}

bool FakeRemove(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, bool& removed, Text&) {
  Fake.Calls.push_back(Shown(file, tag, "remove", entry));
  std::vector<TagEntry>& entries = Fake.Entries[tag];
  const auto at = std::find_if(entries.begin(), entries.end(), [&](const TagEntry& held) {
    return held.Key == entry.Key && held.Record == entry.Record;
  });
  removed = at != entries.end();
  if (!removed) return true;
  entries.erase(at);
  return MarkPage(pages, tag);
}

bool FakeInsert(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, Text& why) {
  if (!Fake.InsertFails.empty()) {
    why = Fake.InsertFails;
    return false;
  }
  Fake.Calls.push_back(Shown(file, tag, "insert", entry));
  std::vector<TagEntry>& entries = Fake.Entries[tag];
  entries.insert(std::upper_bound(entries.begin(), entries.end(), entry, Before), entry);
  return MarkPage(pages, tag);
}

const TagWriter FakeWriter{FakeFind, FakeRemove, FakeInsert, nullptr};

const TagWriter* FakeWriterFor(IndexFormat) { return &FakeWriter; }
const TagWriter* NoWriterFor(IndexFormat) { return nullptr; }

struct TagMade {
  const char* Name;
  const char* Key;
  const char* For = "";
  uint16_t KeyLength = 6;
  bool Unique = false;
  const char* NotUnderstood = "";
  const char* Collation = "";
  bool Candidate = false;  // Visual FoxPro's candidate key: unique too
};

// CUSTOMERID C(5), CITY C(6), CONTACT C(8), ACTIVE L; record 1 at 1 + 0.
DbfBuilder Customers() {
  DbfBuilder builder;
  builder.Fields = {{"CUSTOMERID", 'C', 5, 0}, {"CITY", 'C', 6, 0}, {"CONTACT", 'C', 8, 0}, {"ACTIVE", 'L', 1, 0}};
  builder.Records = {{' ', {"ALFKI", "Berlin", "Maria", "T"}},
                     {' ', {"BONAP", "Berlin", "Laurence", "T"}},
                     {' ', {"CHOPS", "London", "Yang", "F"}}};
  return builder;
}
constexpr size_t CityAt = 6;
constexpr size_t ContactAt = 12;
constexpr size_t ActiveAt = 20;

class IndexUpdateTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    Fake = FakeIndex{};
    ASSERT_EQ(OpenBase(base, Write(Customers())), BaseError::Ok);
    base.Journal.Kept = true;  // what a journaled run says; nothing is applied here
    base.Indexes = &indexes;
    base.LockWaitMilliseconds = 50;
  }
  void TearDown() override {
    if (otherHandle != 0) DosClose(otherHandle);
    TableTest::TearDown();
  }

  // An index file of 64 bytes in the scratch folder, its tags as made.
  TableIndex& AddIndex(const std::string& name, const std::vector<TagMade>& tags,
                       IndexStanding standing = IndexStanding::Structural) {
    TableIndex index;
    index.File.Path = PathOf(name);
    WriteFileBytes(index.File.Path, std::string(64, '\0'));
    index.File.Format = IndexFormat::Cdx;
    index.Standing = standing;
    for (const TagMade& made : tags) {
      IndexTag tag;
      tag.Name = made.Name;
      tag.KeyExpression = made.Key;
      tag.ForExpression = made.For;
      tag.KeyLength = made.KeyLength;
      tag.Unique = made.Unique;
      tag.NotUnderstood = made.NotUnderstood;
      tag.Collation = made.Collation;
      tag.Candidate = made.Candidate;
      index.File.Tags.push_back(tag);
      index.Keys.push_back(
          PrepareTagKeys(made.Key, made.For, KeyLayoutOf(index.File, tag), base.Fields, *EncodingOfNumber(1252)));
    }
    indexes.Indexes.push_back(std::move(index));
    return indexes.Indexes.back();
  }

  std::vector<uint8_t> Record(int32_t n) {
    EXPECT_EQ(ReadRecord(base, n), BaseError::Ok);
    return base.RecordBuffer;
  }
  static std::vector<uint8_t> Changed(std::vector<uint8_t> record, size_t offset, const std::string& bytes) {
    std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
    return record;
  }

  // A tag's entries as built from the records (each record whose FOR
  // admits it, with its key; a unique tag keeps the first record of a key).
  static std::vector<TagEntry> Rebuilt(const Base& table, const TableIndex& index, size_t tag,
                                       const std::vector<std::vector<uint8_t>>& records) {
    std::vector<TagEntry> entries;
    for (size_t r = 0; r < records.size(); ++r) {
      if (records[r].empty()) continue;
      std::string key;
      std::string problem;
      const RecordView view{records[r].data(), records[r].size(), &table.Fields};
      if (RecordKey(index.Keys[tag], view, key, problem) != KeyOutcome::Key) continue;
      if ((index.File.Tags[tag].Unique || index.File.Tags[tag].Candidate) &&
          std::any_of(entries.begin(), entries.end(), [&](const TagEntry& held) { return held.Key == key; }))
        continue;
      entries.push_back(TagEntry{key, static_cast<uint32_t>(r + 1)});
    }
    std::sort(entries.begin(), entries.end(), Before);
    return entries;
  }

  // True when another program could take the index file's lock now (a
  // file that is not there holds none).
  static bool LockFree(const TableIndex& index) {
    uint16_t handle = 0;
    if (!DosOpen(index.File.Path.c_str(), DosAccessReadWrite, handle)) return true;
    const uint64_t offset = IndexLockOffset(index.File.Format);
    const DosLockResult result = DosLock(handle, offset, 1, 0);
    DosClose(handle);
    return result != DosLockResult::Busy;
  }

  TableIndexes indexes;
  uint16_t otherHandle = 0;
};

std::string EntriesText(const IndexFile& file, size_t tag, const std::vector<TagEntry>& entries) {
  std::string text;
  for (const TagEntry& entry : entries) text += Shown(file, tag, "", entry) + ";";
  return text;
}

// One change: record Record (4: appended) from the file's bytes to them
// with Bytes at Offset; Leaves: the record leaves the table instead.
struct UpdateCase {
  const char* What;
  std::vector<TagMade> Tags;
  int32_t Record = 1;
  size_t Offset = 0;
  const char* Bytes = "";
  bool Leaves = false;
  std::vector<std::string> Calls;  // the writer's, in order
};

void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.What; }

class IndexUpdateCaseTest : public IndexUpdateTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(IndexUpdateCaseTest, MovesTheEntriesTheKeysAndForConditionsGive) {
  const UpdateCase& c = GetParam();
  TableIndex& index = AddIndex("c.cdx", c.Tags);
  std::vector<std::vector<uint8_t>> records = {Record(1), Record(2), Record(3)};
  for (size_t t = 0; t < index.File.Tags.size(); ++t) Fake.Entries[t] = Rebuilt(base, index, t, records);
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
  if (c.Record > 3) {
    after = Changed(std::vector<uint8_t>(base.RecordSize, ' '), c.Offset, c.Bytes);
    records.push_back(after);
  } else {
    before = records[c.Record - 1];
    if (!c.Leaves) after = Changed(before, c.Offset, c.Bytes);
    records[c.Record - 1] = after;
  }
  WritePlan plan;
  IndexLocksHeld held;
  ASSERT_TRUE(PlanIndexChangesWith(FakeWriterFor, base, c.Record, before, after, plan, held)) << base.RefusalDetail;
  EXPECT_EQ(Fake.Calls, c.Calls) << c.What;
  const bool pagesChange = std::any_of(c.Calls.begin(), c.Calls.end(), [](const std::string& call) {
    return call.starts_with("insert") || call.starts_with("remove");
  });
  EXPECT_EQ(plan.Files.size(), pagesChange ? 1u : 0u) << c.What;
  EXPECT_EQ(LockFree(index), c.Calls.empty()) << c.What << ": the lock is held while a change is planned";
  GiveBackIndexLocks(base, held);
  EXPECT_TRUE(LockFree(index)) << c.What;
  for (size_t t = 0; t < index.File.Tags.size(); ++t) {
    const IndexTag& tag = index.File.Tags[t];
    if (tag.Unique || tag.Candidate) continue;  // the unique rule is not a rebuild's: its cases show it
    EXPECT_EQ(EntriesText(index.File, t, Fake.Entries[t]), EntriesText(index.File, t, Rebuilt(base, index, t, records)))
        << c.What << ", tag " << index.File.Tags[t].Name;
  }
}

const std::vector<TagMade> CustomerTags = {{"CUSTOMERID", "customerid", "", 5}, {"CITY", "UPPER(city)"}};
const TagMade UniqueCity{"UCITY", "UPPER(city)", "", 6, true};

INSTANTIATE_TEST_SUITE_P(
    Changes, IndexUpdateCaseTest,
    ::testing::Values(
        UpdateCase{
            "a key field", CustomerTags, 1, CityAt, "Paris ", false, {"remove CITY BERLIN#1", "insert CITY PARIS#1"}},
        UpdateCase{"a field no tag uses", CustomerTags, 1, ContactAt, "Ana     ", false, {}},
        UpdateCase{"a key field changed so that the key stays", CustomerTags, 1, CityAt, "BERLIN", false, {}},
        UpdateCase{
            "FOR turning false", {{"ACT", "customerid", "active", 5}}, 1, ActiveAt, "F", false, {"remove ACT ALFKI#1"}},
        UpdateCase{
            "FOR turning true", {{"ACT", "customerid", "active", 5}}, 3, ActiveAt, "T", false, {"insert ACT CHOPS#3"}},
        UpdateCase{"F8 where the FOR uses DELETED()",
                   {{"LIVE", "customerid", "!DELETED()", 5}},
                   2,
                   0,
                   "*",
                   false,
                   {"remove LIVE BONAP#2"}},
        UpdateCase{"F8 where the key uses DELETED()",
                   {{"DK", "IIF(DELETED(), 'D', 'L') + customerid", "", 6}},
                   2,
                   0,
                   "*",
                   false,
                   {"remove DK LBONAP#2", "insert DK DBONAP#2"}},
        UpdateCase{"F8 where no tag uses DELETED()", CustomerTags, 2, 0, "*", false, {}},
        UpdateCase{"an append: blank keys in every tag whose FOR admits it",
                   {{"CUSTOMERID", "customerid", "", 5}, {"ACT", "city", "active"}},
                   4,
                   0,
                   "",
                   false,
                   {"insert CUSTOMERID #4"}},
        UpdateCase{"a record leaving the table",
                   CustomerTags,
                   3,
                   0,
                   "",
                   true,
                   {"remove CUSTOMERID CHOPS#3", "remove CITY LONDON#3"}},
        UpdateCase{"unique: the tag's record leaves the key, the next one with it takes its place",
                   {UniqueCity},
                   1,
                   CityAt,
                   "London",
                   false,
                   {"find UCITY BERLIN", "remove UCITY BERLIN#1", "insert UCITY BERLIN#2", "find UCITY LONDON"}},
        UpdateCase{"unique: a record the tag does not hold leaves the key",
                   {UniqueCity},
                   2,
                   CityAt,
                   "Paris ",
                   false,
                   {"find UCITY BERLIN", "find UCITY PARIS", "insert UCITY PARIS#2"}},
        UpdateCase{"unique: the last record with a key leaves it",
                   {UniqueCity},
                   3,
                   CityAt,
                   "Rome  ",
                   false,
                   {"find UCITY LONDON", "remove UCITY LONDON#3", "find UCITY ROME", "insert UCITY ROME#3"}},
        UpdateCase{"unique: an append with a key held already",
                   {{"UID", "city", "", 6, true}},
                   4,
                   CityAt,
                   "London",
                   false,
                   {"find UID London"}},
        UpdateCase{"unique: the tag's record leaves the table",
                   {UniqueCity},
                   1,
                   0,
                   "",
                   true,
                   {"find UCITY BERLIN", "remove UCITY BERLIN#1", "insert UCITY BERLIN#2"}}));

TEST_F(IndexUpdateTest, AStaleTagGetsTheChangesOwnEntries) {
  TableIndex& index = AddIndex("c.cdx", CustomerTags);
  Fake.Entries[1] = {};  // CITY holds nothing, as an emptied tag
  const std::vector<uint8_t> before = Record(1);
  WritePlan plan;
  IndexLocksHeld held;
  ASSERT_TRUE(PlanIndexChangesWith(FakeWriterFor, base, 1, before, Changed(before, CityAt, "Paris "), plan, held));
  GiveBackIndexLocks(base, held);
  EXPECT_EQ(Fake.Calls, (std::vector<std::string>{"remove CITY BERLIN#1", "insert CITY PARIS#1"}));
  EXPECT_EQ(EntriesText(index.File, 1, Fake.Entries[1]), " CITY PARIS#1;");
}

TEST_F(IndexUpdateTest, TheStepsFollowThePlansOwnAndNameTheirFiles) {
  AddIndex("a.cdx", CustomerTags);
  AddIndex("b.cdx", {{"CONTACT", "contact", "", 8}});
  TableIndex& third = AddIndex("c.cdx", {{"CITY", "city"}});
  AddIndex("other.cdx", {{"CITY", "city"}}, IndexStanding::OtherTable);
  const std::vector<uint8_t> before = Record(1);
  WritePlan plan;
  plan.Steps.push_back(PlanStep{.Offset = 7, .Old = {1}, .New = {2}});
  IndexLocksHeld held;
  ASSERT_TRUE(PlanIndexChangesWith(FakeWriterFor, base, 1, before, Changed(before, CityAt, "Paris "), plan, held));
  // b.cdx has no tag the change touches: no lock, no file number.
  ASSERT_EQ(plan.Files.size(), 2u);
  EXPECT_EQ(plan.Files[0].Path, PathOf("a.cdx"));
  EXPECT_EQ(plan.Files[1].Path, PathOf("c.cdx"));
  EXPECT_EQ(plan.Files[1].LockOffset, FoxIndexLockOffset);
  DosFileIdentity identity;
  ASSERT_TRUE(DosIdentityOfPath(PathOf("c.cdx").c_str(), identity));
  EXPECT_EQ(plan.Files[1].Identity, identity);
  ASSERT_EQ(plan.Steps.size(), 3u);
  EXPECT_EQ(plan.Steps[0].File, TableFile);
  EXPECT_EQ(plan.Steps[0].Offset, 7u);
  EXPECT_EQ(plan.Steps[1].File, 1);
  EXPECT_EQ(plan.Steps[2].File, 2);
  EXPECT_EQ(plan.Steps[2].Offset, 0u);  // c.cdx's tag 0
  EXPECT_EQ(held.Locks.size(), 2u);
  EXPECT_FALSE(LockFree(third));
  GiveBackIndexLocks(base, held);
  EXPECT_TRUE(LockFree(third));
  EXPECT_TRUE(held.Locks.empty());
}

TEST_F(IndexUpdateTest, AFileFoundTwiceIsChangedOnce) {
  AddIndex("c.cdx", {{"CITY", "city"}});
  AddIndex("c.cdx", {{"CITY", "city"}}, IndexStanding::Named).File.Path = dir + "/./c.cdx";
  const std::vector<uint8_t> before = Record(1);
  WritePlan plan;
  IndexLocksHeld held;
  ASSERT_TRUE(PlanIndexChangesWith(FakeWriterFor, base, 1, before, Changed(before, CityAt, "Paris "), plan, held));
  GiveBackIndexLocks(base, held);
  EXPECT_EQ(Fake.Calls, (std::vector<std::string>{"remove CITY Berlin#1", "insert CITY Paris#1"}));
  EXPECT_EQ(plan.Files.size(), 1u);
}

// Another program rebuilt the index as a new file under its name: the tags
// as read no longer describe its pages.
TEST_F(IndexUpdateTest, AnIndexReplacedSinceItWasReadIsNotWritten) {
  TableIndex& index = AddIndex("c.cdx", {{"CITY", "city"}});
  ASSERT_TRUE(DosOpen(index.File.Path.c_str(), DosAccessRead, index.File.Handle));
  index.File.Open = true;
  const std::vector<uint8_t> before = Record(1);
  const std::vector<uint8_t> after = Changed(before, CityAt, "Paris ");
  WritePlan plan;
  IndexLocksHeld held;
  ASSERT_TRUE(PlanIndexChangesWith(FakeWriterFor, base, 1, before, after, plan, held)) << "the file read";
  GiveBackIndexLocks(base, held);
  WriteFileBytes(PathOf("new.cdx"), std::string(64, '\0'));
  ASSERT_EQ(std::rename(PathOf("new.cdx").c_str(), index.File.Path.c_str()), 0);
  WritePlan refused;
  EXPECT_FALSE(PlanIndexChangesWith(FakeWriterFor, base, 1, before, after, refused, held));
  EXPECT_EQ(base.Refused, WriteRefusal::IndexReplaced);
  EXPECT_EQ(base.RefusalDetail, "c.cdx\nNot written: replaced since it was read");
  EXPECT_TRUE(refused.Steps.empty() && refused.Files.empty() && held.Locks.empty());
  DosClose(index.File.Handle);
}

// A refused change: base.Refused and the box's two lines; nothing planned,
// no lock held.
struct RefusalCase {
  const char* What;
  std::vector<TagMade> Tags;
  size_t Offset;  // the edit of record 1; SIZE_MAX: an append
  const char* Bytes;
  const char* Detail;  // "" when the change goes through
  IndexStanding Standing = IndexStanding::Structural;
  WriteRefusal Refused = WriteRefusal::IndexRefused;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.What; }

class IndexRefusalTest : public IndexUpdateTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(IndexRefusalTest, RefusesWithTheIndexTagFieldAndReason) {
  const RefusalCase& c = GetParam();
  AddIndex("c.cdx", c.Tags, c.Standing);
  const std::vector<uint8_t> before = c.Offset == SIZE_MAX ? std::vector<uint8_t>() : Record(1);
  const std::vector<uint8_t> after =
      c.Offset == SIZE_MAX ? std::vector<uint8_t>(base.RecordSize, ' ') : Changed(before, c.Offset, c.Bytes);
  WritePlan plan;
  IndexLocksHeld held;
  const bool planned = PlanIndexChangesWith(NoWriterFor, base, c.Offset == SIZE_MAX ? 4 : 1, before, after, plan, held);
  EXPECT_EQ(planned, *c.Detail == '\0') << c.What;
  EXPECT_EQ(base.RefusalDetail, c.Detail) << c.What;
  if (!planned) {
    EXPECT_EQ(base.Refused, c.Refused) << c.What;
  }
  EXPECT_TRUE(plan.Steps.empty() && plan.Files.empty() && held.Locks.empty()) << c.What;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, IndexRefusalTest,
    ::testing::Values(RefusalCase{"a format without a writer", CustomerTags, CityAt, "Paris ",
                                  "c.cdx tag CITY uses CITY\nNot written: the index would go stale"},
                      RefusalCase{"an append on a format without a writer", CustomerTags, SIZE_MAX, "",
                                  "c.cdx tag CUSTOMERID\nneeds every new record: not appended"},
                      RefusalCase{"the first tag's field", CustomerTags, 1, "BONAP",
                                  "c.cdx tag CUSTOMERID uses CUSTOMERID\nNot written: the index would go stale"},
                      RefusalCase{"a field only a FOR uses",
                                  {{"ACT", "customerid", "active .AND. !DELETED()", 5}},
                                  ActiveAt,
                                  "F",
                                  "c.cdx tag ACT uses ACTIVE\nNot written: the index would go stale"},
                      RefusalCase{"F8 with DELETED()",
                                  {{"ACT", "customerid", "!DELETED()", 5}},
                                  0,
                                  "*",
                                  "c.cdx tag ACT uses DELETED()\nNot written: the index would go stale"},
                      RefusalCase{"F8 without DELETED()", CustomerTags, 0, "*", ""},
                      RefusalCase{"an unchanged record", CustomerTags, CityAt, "Berlin", ""},
                      RefusalCase{"a field no tag uses, without a writer", CustomerTags, ContactAt, "Ana     ", ""},
                      RefusalCase{"another table's index is never looked at",
                                  {{"CITY", "city"}},
                                  CityAt,
                                  "Paris ",
                                  "",
                                  IndexStanding::OtherTable},
                      RefusalCase{"an index found beside the table is the table's",
                                  {{"CITY", "city"}},
                                  CityAt,
                                  "Paris ",
                                  "c.cdx tag CITY uses CITY\nNot written: the index would go stale",
                                  IndexStanding::Found},
                      RefusalCase{"an expression not understood guards every field",
                                  {{"S", "SOUNDEX(city)"}},
                                  ContactAt,
                                  "Ana     ",
                                  "c.cdx tag S uses CONTACT\nNot written: tag not understood"},
                      RefusalCase{"a tag the reader does not understand",
                                  {{"X", "city", "", 6, false, "an unknown signature"}},
                                  ContactAt,
                                  "Ana     ",
                                  "c.cdx tag X uses CONTACT\nNot written: tag not understood"},
                      RefusalCase{
                          "a collation not reproduced, on its field",
                          {{"G", "city", "", 6, false, "", "GENERAL"}},
                          CityAt,
                          "Paris ",
                          "c.cdx tag G uses CITY\nNot written: collation GENERAL is not reproduced byte for byte"},
                      RefusalCase{"a collation not reproduced, another field",
                                  {{"G", "city", "", 6, false, "", "GENERAL"}},
                                  ContactAt,
                                  "Ana     ",
                                  ""},
                      RefusalCase{"F8 on a tag not understood",
                                  {{"S", "SOUNDEX(city)"}},
                                  0,
                                  "*",
                                  "c.cdx tag S uses DELETED()\nNot written: tag not understood"}));

TEST_F(IndexUpdateTest, AnIndexFileNotUnderstoodRefusesEveryChange) {
  TableIndex& index = AddIndex("broken.cdx", {});
  index.File.NotUnderstood = "a header of 3 bytes";
  const std::vector<uint8_t> before = Record(1);
  WritePlan plan;
  IndexLocksHeld held;
  EXPECT_FALSE(
      PlanIndexChangesWith(FakeWriterFor, base, 1, before, Changed(before, ContactAt, "Ana     "), plan, held));
  EXPECT_EQ(base.RefusalDetail, "broken.cdx uses CONTACT\nNot written: index not understood");
  EXPECT_FALSE(PlanIndexChangesWith(FakeWriterFor, base, 4, {}, before, plan, held));
  EXPECT_EQ(base.RefusalDetail, "broken.cdx\nNot written: index not understood");
  EXPECT_TRUE(PlanIndexChangesWith(FakeWriterFor, base, 1, before, before, plan, held)) << "no change, no refusal";
  EXPECT_TRUE(plan.Steps.empty() && held.Locks.empty());
}

// The refusals met once the writer is there: each with nothing planned and
// every lock given back.
TEST_F(IndexUpdateTest, RefusalsWithAWriterLeaveNothingPlannedAndNoLockHeld) {
  const std::vector<uint8_t> before = Record(1);
  const std::vector<uint8_t> after = Changed(before, CityAt, "Paris ");
  const auto refused = [&](const char* what) {
    WritePlan plan;
    IndexLocksHeld held;
    const bool planned = PlanIndexChangesWith(FakeWriterFor, base, 1, before, after, plan, held);
    EXPECT_FALSE(planned) << what;
    EXPECT_TRUE(plan.Steps.empty() && plan.Files.empty() && held.Locks.empty()) << what;
    for (const TableIndex& index : indexes.Indexes) {
      if (index.File.Path != PathOf("d.cdx") || otherHandle == 0) {
        EXPECT_TRUE(LockFree(index)) << what << ": " << index.File.Path;
      }
    }
    return base.RefusalDetail;
  };

  TableIndex& index = AddIndex("c.cdx", CustomerTags);
  index.Standing = IndexStanding::Disagreeing;
  EXPECT_EQ(refused("disagreeing"), "c.cdx tag CITY uses CITY\nNot written: keys disagree with table");
  EXPECT_EQ(base.Refused, WriteRefusal::IndexRefused);
  index.Standing = IndexStanding::Found;

  base.Journal.Kept = false;
  EXPECT_EQ(refused("--no-journal"), "--no-journal: index changes\nneed the journal: not written");
  base.Journal.Kept = true;

  Fake.InsertFails = "a leaf page past the file's end";
  EXPECT_EQ(refused("a writer's fault"), "c.cdx tag CITY\na leaf page past the file's end");
  Fake.InsertFails.clear();

  // Another program holds the lock of a second file: the first's, taken
  // already, is given back too.
  TableIndex& second = AddIndex("d.cdx", {{"CITY", "city"}});
  ASSERT_TRUE(DosOpen(second.File.Path.c_str(), DosAccessReadWrite, otherHandle));
  ASSERT_EQ(DosLock(otherHandle, FoxIndexLockOffset, 1, 0), DosLockResult::Locked);
  EXPECT_EQ(refused("busy"), "d.cdx\nLocked by another program");
  EXPECT_EQ(base.Refused, WriteRefusal::IndexBusy);
  DosUnlock(otherHandle, FoxIndexLockOffset, 1);
  DosClose(otherHandle);
  otherHandle = 0;

  second.File.Path = PathOf("missing/d.cdx");
  EXPECT_EQ(refused("not writable"), "d.cdx\nNot written: cannot open it for writing");
}

// A Visual FoxPro candidate key is a record's identity: a change that would
// give it to a second record is refused (as the engine refuses it), never
// written with the record left out of the tag as a unique tag does.
TEST_F(IndexUpdateTest, ACandidateKeyAnotherRecordHasIsRefused) {
  AddIndex("k.cdx", {{"KCITY", "UPPER(city)", "", 6, false, "", "", true}});
  Fake.Entries[0] = {TagEntry{"BERLIN", 1}, TagEntry{"LONDON", 3}};
  const std::vector<uint8_t> before = Record(2);
  WritePlan plan;
  IndexLocksHeld held;
  EXPECT_FALSE(PlanIndexChangesWith(FakeWriterFor, base, 2, before, Changed(before, CityAt, "London"), plan, held));
  EXPECT_EQ(base.Refused, WriteRefusal::IndexRefused);
  EXPECT_EQ(base.RefusalDetail, "k.cdx tag KCITY\nNot written: record 3 has the key");
  EXPECT_TRUE(plan.Steps.empty() && held.Locks.empty());
  EXPECT_TRUE(LockFree(indexes.Indexes.back()));

  // A key no other record has is written as in any tag.
  EXPECT_TRUE(PlanIndexChangesWith(FakeWriterFor, base, 2, before, Changed(before, CityAt, "Rome  "), plan, held))
      << base.RefusalDetail;
  GiveBackIndexLocks(base, held);
  EXPECT_EQ(Fake.Calls.back(), "insert KCITY ROME#2");
}

// The table's own commands ask the indexes under their locks: an edit, an
// append, an undo of each and a redo of an undone append, refused by a
// format no writer writes (the box's lines tell which change each saw),
// write nothing; a field no tag uses is still written.
TEST_F(IndexUpdateTest, TheTablesCommandsWriteNothingAnIndexRefuses) {
  AddIndex("c.idx", CustomerTags).File.Format = IndexFormat::Unknown;  // never given a writer
  const std::string table = PathOf("table.dbf");
  // The changes to undo, made while the table has no indexes.
  base.Indexes = nullptr;
  base.Journal.Kept = false;
  std::vector<uint8_t> seen = Record(1);
  base.RecordBuffer = Changed(seen, CityAt, "Paris ");
  WritePlan edit;
  ASSERT_EQ(WriteRecord(base, 1, seen, &edit), BaseError::Ok);
  WritePlan append;
  ASSERT_EQ(AppendRecord(base, &append), BaseError::Ok);
  WritePlan undoneAppend;
  ASSERT_EQ(UndoChange(base, append, undoneAppend), BaseError::Ok);
  ASSERT_EQ(base.Refused, WriteRefusal::None);
  base.Indexes = &indexes;
  base.Journal.Kept = true;
  const std::string bytes = ReadFileBytes(table);

  const auto refused = [&](const char* what, BaseError code, const char* detail) {
    EXPECT_EQ(code, BaseError::Ok) << what;
    EXPECT_EQ(base.Refused, WriteRefusal::IndexRefused) << what;
    EXPECT_EQ(base.RefusalDetail, detail) << what;
    EXPECT_EQ(ReadFileBytes(table), bytes) << what;
  };
  seen = Record(2);
  base.RecordBuffer = Changed(seen, CityAt, "Rome  ");
  refused("an edit", WriteRecord(base, 2, seen), "c.idx tag CITY uses CITY\nNot written: the index would go stale");
  EXPECT_EQ(base.RecordBuffer, seen);
  refused("an append", AppendRecord(base), "c.idx tag CUSTOMERID\nneeds every new record: not appended");
  WritePlan undone;
  refused("the edit undone", UndoChange(base, edit, undone),
          "c.idx tag CITY uses CITY\nNot written: the index would go stale");
  refused("the undone append redone", UndoChange(base, undoneAppend, undone),
          "c.idx tag CUSTOMERID\nneeds every new record: not appended");
  ASSERT_EQ(RefreshRecordCount(base), BaseError::Ok);
  EXPECT_EQ(base.RecordCount, 3);

  base.Journal.Kept = false;  // nothing the indexes need: no journal needed either
  seen = Record(2);
  base.RecordBuffer = Changed(seen, ContactAt, "Ana     ");
  ASSERT_EQ(WriteRecord(base, 2, seen), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::None);
  EXPECT_NE(ReadFileBytes(table), bytes);
}

// An appended record with others behind it is only marked deleted by its
// undo: its entries stay, but for those of a tag whose FOR asks DELETED().
TEST_F(IndexUpdateTest, AnUndoneAppendLeavesTheIndexOnlyWhereTheRecordLeaves) {
  AddIndex("c.idx", {{"LIVE", "customerid", "!DELETED()", 5}}).File.Format = IndexFormat::Unknown;
  base.Indexes = nullptr;
  base.Journal.Kept = false;
  WritePlan append;
  ASSERT_EQ(AppendRecord(base, &append), BaseError::Ok);
  ASSERT_EQ(base.Refused, WriteRefusal::None);
  WritePlan undone;
  base.Indexes = &indexes;
  base.Journal.Kept = true;
  EXPECT_EQ(UndoChange(base, append, undone), BaseError::Ok);
  EXPECT_EQ(base.RefusalDetail, "c.idx tag LIVE\nNot written: the index would go stale") << "the record leaves";
  base.Indexes = nullptr;
  base.Journal.Kept = false;
  ASSERT_EQ(AppendRecord(base), BaseError::Ok);  // record 5 behind it
  base.Indexes = &indexes;
  base.Journal.Kept = true;
  EXPECT_EQ(UndoChange(base, append, undone), BaseError::Ok);
  EXPECT_EQ(base.RefusalDetail, "c.idx tag LIVE uses DELETED()\nNot written: the index would go stale")
      << "the record is only marked deleted";
}

// The index steps of a change are never reverted as bytes: an undo takes
// the table's steps back and plans the index pages afresh. The index file
// grows at an offset the table holds too: taken for an appended record, its
// undo would mark a byte of some record deleted.
TEST_F(IndexUpdateTest, AnUndoTakesBackTheTablesStepsAlone) {
  WritePlan done;
  done.Kind = PlanKind::Edit;
  done.Record = 1;
  const uint64_t city = base.HeaderSize + CityAt;
  done.Steps = {PlanStep{.File = TableFile, .Offset = city, .Old = {'B'}, .New = {'P'}},
                PlanStep{.File = 1, .Offset = 64, .Old = {}, .New = std::vector<uint8_t>(16)},
                PlanStep{.File = 1, .Offset = 0, .Old = {1}, .New = {2}}};
  done.Files.resize(1);
  done.Files[0].Path = PathOf("c.cdx");
  const WritePlan undo = UndoPlanFor(base, done);
  ASSERT_EQ(undo.Steps.size(), 1u);
  EXPECT_EQ(undo.Steps[0].File, TableFile);
  EXPECT_EQ(undo.Steps[0].Offset, city);
  EXPECT_EQ(undo.Steps[0].Old, std::vector<uint8_t>{'P'});
  EXPECT_EQ(undo.Steps[0].New, std::vector<uint8_t>{'B'});
  EXPECT_TRUE(undo.Files.empty());
}

}  // namespace
