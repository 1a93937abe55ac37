// The MDX writer: a table of changes to a dBASE IV multiple index written
// from the documented layout, with text, wide text, numeric (decimal) and
// date tags, a descending and a unique one: keys moved to the first, last
// and middle place, full leaves and branches split, a new root, blocks
// emptied, duplicates, blank keys, several tags in one command. After each
// command every tag walks as its model, every branch key is the greatest
// under its child, and the headers count the file's pages; random changes
// against the models; and the refusals.
#include <gtest/gtest.h>

#include <random>

#include "platform/dos_clock.h"
#include "table/byte_order.h"
#include "tests/support/dbase_writer_harness.h"
#include "tests/table/table_fixture.h"

namespace {

enum Tags : size_t { NameTag, WideTag, QuantityTag, DateTag, DownTag, OnceTag, TagCount };

std::string Name(int n) { return TextKey("R" + std::to_string(100 + n), 10); }
std::string Wide(int n) { return TextKey("W" + std::to_string(100 + n), 100); }
std::string Quantity(double value) { return FieldKey(IndexFormat::Mdx, 'N', 12, 3, 'N', 12, NumberText(value, 12, 3)); }
std::string Day(int n) {
  const int month = 1 + (n / 28) % 12;
  const int day = 1 + n % 28;
  return FieldKey(IndexFormat::Mdx, 'D', 8, 0, 'D', 8,
                  "2024" + std::string(month < 10 ? "0" : "") + std::to_string(month) + (day < 10 ? "0" : "") +
                      std::to_string(day));
}
std::string Once(int n) { return TextKey("U" + std::to_string(n % 10), 10); }

std::vector<EntryOrder> Orders() {
  return {EntryOrder(IndexFormat::Mdx, IndexKeyType::Character, 10, false),
          EntryOrder(IndexFormat::Mdx, IndexKeyType::Character, 100, false),
          EntryOrder(IndexFormat::Mdx, IndexKeyType::Numeric, 12, false),
          EntryOrder(IndexFormat::Mdx, IndexKeyType::Date, 8, false),
          EntryOrder(IndexFormat::Mdx, IndexKeyType::Character, 10, true),
          EntryOrder(IndexFormat::Mdx, IndexKeyType::Character, 10, false)};
}

// The entries of 40 records in each tag, in its order; the unique tag holds
// the first record of each of its ten keys.
std::vector<std::vector<KeyedRecord>> InitialModels(const std::vector<EntryOrder>& orders) {
  std::vector<std::vector<KeyedRecord>> models(TagCount);
  for (uint32_t n = 1; n <= 40; ++n) {
    const int i = static_cast<int>(n);
    models[NameTag].push_back({Name(i), n});
    models[WideTag].push_back({Wide(i), n});
    models[QuantityTag].push_back({Quantity((i * 7 % 41 - 20) * 1.5), n});
    models[DateTag].push_back({Day(i * 3), n});
    models[DownTag].push_back({Name(i), n});
    if (n <= 10) models[OnceTag].push_back({Once(i), n});
  }
  for (size_t tag = 0; tag < TagCount; ++tag) models[tag] = Sorted(models[tag], orders[tag]);
  return models;
}

std::string IndexOf(const std::vector<std::vector<KeyedRecord>>& models, uint16_t perBlock) {
  const auto shape = [&](const char* name, char type, uint16_t length, size_t tag) {
    MdxTagShape s;
    s.Name = name;
    s.KeyType = type;
    s.KeyLength = length;
    s.Keys = models[tag];
    s.PerBlock = perBlock;
    return s;
  };
  std::vector<MdxTagShape> tags = {shape("NAME", 'C', 10, NameTag),    shape("WIDE", 'C', 100, WideTag),
                                   shape("QTY", 'N', 12, QuantityTag), shape("WHEN", 'D', 8, DateTag),
                                   shape("DOWN", 'C', 10, DownTag),    shape("ONCE", 'C', 10, OnceTag)};
  tags[WideTag].PerBlock = 9;  // full leaves: nine entries of 104 bytes fill a block
  tags[DownTag].Descending = true;
  tags[OnceTag].Unique = true;
  return MdxFile(tags);
}

TaggedChange In(size_t tag, const std::string& key, uint32_t record) { return {tag, {true, {key, record}}}; }
TaggedChange Out(size_t tag, const std::string& key, uint32_t record) { return {tag, {false, {key, record}}}; }

struct Pages {
  uint32_t InFile = 0;
  std::vector<uint32_t> OfTag;
};

Pages PagesCounted(const std::string& bytes) {
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
  Pages pages;
  pages.InFile = Long(at + 32);
  for (size_t tag = 0; tag < TagCount; ++tag) pages.OfTag.push_back(Long(at + (6 + tag) * 512 + 4));
  return pages;
}

class MdxWriterTest : public TableTest {
 protected:
  std::string Write(const std::string& bytes) const {
    const std::string path = PathOf("table.mdx");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void ExpectAll(const std::string& path, const std::vector<std::vector<KeyedRecord>>& models) const {
    for (size_t tag = 0; tag < TagCount; ++tag) {
      SCOPED_TRACE("tag " + std::to_string(tag));
      ExpectTag(path, tag, DecodeMdxBlock, models[tag]);
    }
  }
};

struct MdxCase {
  const char* Name;
  std::vector<std::vector<TaggedChange>> Commands;
  std::vector<int> BlocksGrown;  // a tag's new blocks; empty: not checked
};

TEST_F(MdxWriterTest, EachChangeLeavesEveryTagAsItsModel) {
  const std::vector<EntryOrder> orders = Orders();
  std::vector<TaggedChange> wideGrowth;
  for (int n = 41; n <= 120; ++n) wideGrowth.push_back(In(WideTag, Wide(n), n));
  const std::string blank(10, ' ');
  const MdxCase cases[] = {
      {"a key moved to the first place", {{Out(NameTag, Name(30), 30), In(NameTag, TextKey("A", 10), 30)}}, {}},
      {"a key moved to the last place", {{Out(NameTag, Name(3), 3), In(NameTag, TextKey("Z", 10), 3)}}, {}},
      {"a key moved to the middle", {{Out(NameTag, Name(1), 1), In(NameTag, TextKey("R120x", 10), 1)}}, {}},
      {"a full leaf splits", {{In(WideTag, TextKey("W105x", 100), 41)}}, {0, 1, 0, 0, 0, 0}},
      {"full branches split and the root grows", {wideGrowth}, {}},
      {"a leaf emptied is taken out of its branch",
       {{Out(WideTag, Wide(10), 10), Out(WideTag, Wide(11), 11), Out(WideTag, Wide(12), 12), Out(WideTag, Wide(13), 13),
         Out(WideTag, Wide(14), 14), Out(WideTag, Wide(15), 15), Out(WideTag, Wide(16), 16), Out(WideTag, Wide(17), 17),
         Out(WideTag, Wide(18), 18)},
        {In(WideTag, Wide(14), 14)}},
       {0, 1, 0, 0, 0, 0}},  // the entry back goes before the next leaf's first: that leaf is full
      {"numbers: negative, tiny, huge, and equal ones",
       {{In(QuantityTag, Quantity(-0.001), 41), In(QuantityTag, Quantity(-1e6), 42),
         In(QuantityTag, Quantity(123456.789), 43), In(QuantityTag, Quantity(0), 44),
         In(QuantityTag, Quantity(-19.5), 45)},
        {Out(QuantityTag, Quantity(-19.5), 45), Out(QuantityTag, Quantity((7 % 41 - 20) * 1.5), 1)}},
       {}},
      {"dates", {{Out(DateTag, Day(30), 10), In(DateTag, Day(0), 10), In(DateTag, Day(333), 41)}}, {}},
      {"a descending tag: keys to its first and last place",
       {{Out(DownTag, Name(1), 1), In(DownTag, TextKey("ZZ", 10), 1)},
        {Out(DownTag, Name(40), 40), In(DownTag, TextKey("A", 10), 40)},
        {In(DownTag, Name(20), 41), In(DownTag, Name(20), 2)}},
       {}},
      {"blank keys", {{In(NameTag, blank, 41), In(NameTag, blank, 7)}, {Out(NameTag, blank, 41)}}, {}},
      {"a unique tag's entry handed to the next record with the key",
       {{Out(OnceTag, Once(3), 3), In(OnceTag, Once(3), 13)}},
       {}},
      {"an edit of record 7 in every tag, and a record appended",
       {{Out(NameTag, Name(7), 7), In(NameTag, TextKey("Q", 10), 7), Out(WideTag, Wide(7), 7),
         In(WideTag, TextKey("Q", 100), 7), Out(QuantityTag, Quantity((49 % 41 - 20) * 1.5), 7),
         In(QuantityTag, Quantity(-7), 7), Out(DateTag, Day(21), 7), In(DateTag, Day(300), 7), Out(DownTag, Name(7), 7),
         In(DownTag, TextKey("Q", 10), 7)},
        {In(NameTag, Name(41), 41), In(WideTag, Wide(41), 41), In(QuantityTag, Quantity(41), 41),
         In(DateTag, Day(41), 41), In(DownTag, Name(41), 41)}},
       {}},
  };
  for (const MdxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::vector<KeyedRecord>> models = InitialModels(orders);
    const std::string path = Write(IndexOf(models, 20));
    const Pages before = PagesCounted(FileBytes(path));
    for (const std::vector<TaggedChange>& command : c.Commands) {
      ApplyTaggedChanges(path, command, models, orders);
      ExpectAll(path, models);
    }
    const std::string bytes = FileBytes(path);
    const Pages after = PagesCounted(bytes);
    EXPECT_EQ(after.InFile * 512u, bytes.size()) << "the file header counts the file's pages";
    uint32_t grown = 0;
    for (size_t tag = 0; tag < TagCount; ++tag) {
      grown += after.OfTag[tag] - before.OfTag[tag];
      if (!c.BlocksGrown.empty()) {
        EXPECT_EQ(after.OfTag[tag] - before.OfTag[tag], 2u * c.BlocksGrown[tag]) << tag;
      }
    }
    EXPECT_EQ(grown, after.InFile - before.InFile) << "each new block's pages counted to its tag";
  }
}

TEST_F(MdxWriterTest, ANewRootIsNamedInTheTagHeaderAndTheDateOfTheChangeInTheFileHeader) {
  const std::vector<EntryOrder> orders = Orders();
  std::vector<std::vector<KeyedRecord>> models = InitialModels(orders);
  std::string written = IndexOf(models, 63);  // each tag one full or partly full leaf
  // A free list another program left: kept as found, never taken from.
  PutLongAt(written, 36, 4);
  PutLongAt(written, 40, 1);
  const std::string path = Write(written);
  const std::string before = FileBytes(path);
  FixDosDate(DosDate{2026, 12, 25});
  std::vector<TaggedChange> command;
  for (int n = 41; n <= 64; ++n) command.push_back(In(NameTag, Name(n), n));
  ApplyTaggedChanges(path, command, models, orders);
  FixDosDate(std::nullopt);
  ExpectAll(path, models);
  const std::string bytes = FileBytes(path);
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint32_t oldRoot = Long(reinterpret_cast<const uint8_t*>(before.data()) + 6 * 512);
  const uint32_t pages = static_cast<uint32_t>(before.size() / 512);
  EXPECT_EQ(Long(at + 6 * 512), pages + 2) << "the new root is the second block taken";
  EXPECT_EQ(Long(at + (pages + 2) * 512 + 8), pages) << "its first child: the lower half, the first block taken";
  EXPECT_EQ(Long(at + (pages + 2) * 512 + 8 + 16), oldRoot) << "its last child: the old root, with the upper half";
  EXPECT_EQ(Long(at + 32), pages + 4);
  EXPECT_EQ(at[44], 126);
  EXPECT_EQ(at[45], 12);
  EXPECT_EQ(at[46], 25);
  EXPECT_EQ(bytes.substr(36, 8), before.substr(36, 8)) << "the free list as it was";
  EXPECT_EQ(bytes.substr(48, 512 - 48), before.substr(48, 512 - 48)) << "the rest of the header as it was";
}

TEST_F(MdxWriterTest, RandomCommandsOverSeveralTagsKeepEachTagAsItsModel) {
  const std::vector<EntryOrder> orders = Orders();
  std::vector<std::vector<KeyedRecord>> models(TagCount);
  const std::string path = Write(IndexOf(models, 20));
  std::mt19937 random(4);
  uint32_t records = 0;
  std::vector<int> values;  // each record's value, -1 once gone
  const auto keysOf = [](size_t tag, int value) {
    switch (tag) {
      case NameTag:
      case DownTag:
        return Name(value % 90);
      case WideTag:
        return Wide(value % 70);
      case QuantityTag:
        return Quantity((value % 200 - 100) / 4.0);
      case DateTag:
        return Day(value % 50);
      default:
        return Once(value);
    }
  };
  for (int step = 0; step < 400 && !HasFailure(); ++step) {
    std::vector<TaggedChange> command;
    const bool edit = records > 0 && random() % 3 != 0;
    const uint32_t record = edit ? 1 + static_cast<uint32_t>(random() % records) : ++records;
    if (!edit) values.push_back(-1);
    const int before = values[record - 1];
    const int after = random() % 7 == 0 ? -1 : static_cast<int>(random() % 1000);
    for (size_t tag = 0; tag < OnceTag; ++tag) {
      if (before >= 0) command.push_back(Out(tag, keysOf(tag, before), record));
      if (after >= 0) command.push_back(In(tag, keysOf(tag, after), record));
    }
    values[record - 1] = after;
    ApplyTaggedChanges(path, command, models, orders);
    ExpectAll(path, models);
  }
  EXPECT_GT(models[WideTag].size(), 100u);
}

TEST_F(MdxWriterTest, FindKeyGivesTheFirstEntryOfAKeyInAscendingAndDescendingTags) {
  const std::vector<EntryOrder> orders = Orders();
  std::vector<std::vector<KeyedRecord>> models = InitialModels(orders);
  for (uint32_t n = 41; n <= 60; ++n) {
    models[DownTag].push_back({Name(20), n});
    models[QuantityTag].push_back({Quantity(-1.5), n});
  }
  for (size_t tag = 0; tag < TagCount; ++tag) models[tag] = Sorted(models[tag], orders[tag]);
  const std::string path = Write(IndexOf(models, 5));
  IndexFile file;
  Text why;
  ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
  IndexPageSet pages(file.Handle, file.Size);
  const TagWriter& writer = *TagWriterFor(IndexFormat::Mdx);
  const struct {
    size_t Tag;
    std::string Key;
    uint32_t Record;
  } finds[] = {{DownTag, Name(20), 20}, {QuantityTag, Quantity(-1.5), 32},
               {OnceTag, Once(7), 7},   {DateTag, Day(120), 40},
               {NameTag, Name(99), 0},  {QuantityTag, Quantity(-1.25), 0}};
  for (const auto& find : finds) {
    TagEntry found;
    ASSERT_TRUE(writer.FindKey(file, find.Tag, pages, find.Key, found, why)) << why;
    EXPECT_EQ(found.Record, find.Record) << find.Tag;
  }
  EXPECT_FALSE(pages.Changed());
  CloseIndexFile(file);
}

TEST_F(MdxWriterTest, RefusesWhatItDoesNotRecogniseAndChangesNothing) {
  const std::vector<EntryOrder> orders = Orders();
  const std::string good = IndexOf(InitialModels(orders), 20);
  const size_t nameHeader = 6 * 512;
  const std::vector<IndexRefusal> refusals = {
      {"another key expression", nameHeader + 24, "X", "the index was changed by another program"},
      {"made descending", nameHeader + 8, "\x18", "the index was changed by another program"},
      {"another block size", 22, std::string("\x00\x08", 2), "the index was changed by another program"},
      {"the root in the tag table", nameHeader, std::string("\x02\x00\x00\x00", 4), "a block pointer"},
      {"the root at another tag's header", nameHeader, std::string("\x07\x00\x00\x00", 4), "a block pointer"},
      {"a page count past the end", 32, std::string("\x00\x10\x00\x00", 4), "the header counts more pages"},
  };
  ExpectInsertsRefused(Write(good), good, IndexFormat::Mdx, NameTag, Name(5), 70, refusals);
}

}  // namespace
