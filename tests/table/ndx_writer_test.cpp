// The NDX writer: a table of changes to dBASE III index files written from
// the documented layout (a key moved to the first, last and middle place;
// full leaves and branches split; a new root; blocks emptied; duplicates;
// blank keys; numbers and dates), each followed by a walk compared with the
// model and a check of every branch key; random changes against a sorted
// model; and the refusals: a header another program changed, a loop.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "table/byte_order.h"
#include "tests/support/dbase_writer_harness.h"
#include "tests/table/table_fixture.h"

namespace {

std::string NumberKey(double value) { return FieldKey(IndexFormat::Ndx, 'N', 12, 3, 'N', 8, NumberText(value, 12, 3)); }

std::string DateKey(const std::string& digits) { return FieldKey(IndexFormat::Ndx, 'D', 8, 0, 'N', 8, digits); }

// Keys of 100 bytes: four to a block, so that a few entries make a tree
// of several levels.
std::string LongKey(const std::string& text) { return TextKey(text, 100); }

std::vector<KeyedRecord> Numbered(int count, const std::function<std::string(int)>& key) {
  std::vector<KeyedRecord> entries;
  for (int n = 1; n <= count; ++n) entries.push_back({key(n), static_cast<uint32_t>(n)});
  return entries;
}

std::string Name(int n) { return TextKey("R" + std::to_string(100 + n), 10); }
std::string Wide(int n) { return LongKey("K" + std::to_string(100 + n)); }

TagChange In(const std::string& key, uint32_t record) { return {true, {key, record}}; }
TagChange Out(const std::string& key, uint32_t record) { return {false, {key, record}}; }

struct NdxCase {
  const char* Name;
  bool Numeric;
  uint16_t KeyLength;
  uint16_t PerBlock;  // entries a leaf of the file as written holds
  std::vector<KeyedRecord> Initial;
  std::vector<std::vector<TagChange>> Commands;  // each applied through one page set
  int BlocksGrown;                               // -1: not checked
};

class NdxWriterTest : public TableTest {
 protected:
  EntryOrder OrderOf(bool numeric, uint16_t keyLength) const {
    return EntryOrder(IndexFormat::Ndx, numeric ? IndexKeyType::Numeric : IndexKeyType::Character, keyLength, false);
  }
  std::string Write(const std::string& bytes) const {
    const std::string path = PathOf("tag.ndx");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(NdxWriterTest, EachChangeLeavesTheTagAsTheModel) {
  std::vector<TagChange> emptyAll;
  for (int n = 1; n <= 20; ++n) emptyAll.push_back(Out(Wide(n), n));
  std::vector<KeyedRecord> duplicates;
  for (uint32_t n = 1; n <= 39; n += 2) duplicates.push_back({LongKey("SAME"), n});
  const std::string blank(10, ' ');
  const NdxCase cases[] = {
      {"a key moved to the first place",
       false,
       10,
       20,
       Numbered(60, Name),
       {{Out(Name(30), 30), In(TextKey("A", 10), 30)}},
       0},
      {"a key moved to the last place",
       false,
       10,
       20,
       Numbered(60, Name),
       {{Out(Name(30), 30), In(TextKey("ZZ", 10), 30)}},
       0},
      {"a key moved to the middle",
       false,
       10,
       20,
       Numbered(60, Name),
       {{Out(Name(1), 1), In(TextKey("R145x", 10), 1)}},
       0},
      {"a moved key that was a block's greatest",
       false,
       10,
       20,
       Numbered(60, Name),
       {{Out(Name(20), 20), In(TextKey("R141", 10), 20)}, {Out(Name(60), 60)}},
       0},
      {"a full leaf splits", false, 10, 25, Numbered(60, Name), {{In(TextKey("R133x", 10), 61)}}, 1},
      {"the root leaf splits: a new root", false, 10, 25, Numbered(25, Name), {{In(TextKey("R112x", 10), 26)}}, 2},
      {"a full branch splits and the root grows", false, 100, 4, Numbered(20, Wide), {{In(LongKey("K106x"), 21)}}, 3},
      {"many splits in one command",
       false,
       100,
       4,
       Numbered(20, Wide),
       {{In(LongKey("K1"), 30), In(LongKey("K10"), 31), In(LongKey("K2"), 32), In(LongKey("K3"), 33),
         In(LongKey("K4"), 34), In(LongKey("K5"), 35), In(LongKey("K6"), 36), In(LongKey("K7"), 37)}},
       -1},
      {"a leaf emptied is taken out of its branch",
       false,
       100,
       4,
       Numbered(20, Wide),
       {{Out(Wide(5), 5), Out(Wide(6), 6), Out(Wide(7), 7), Out(Wide(8), 8)}},
       0},
      {"the last leaf emptied",
       false,
       100,
       4,
       Numbered(20, Wide),
       {{Out(Wide(17), 17), Out(Wide(18), 18), Out(Wide(19), 19), Out(Wide(20), 20)}, {In(Wide(25), 25)}},
       1},
      {"every entry out, then in again",
       false,
       100,
       4,
       Numbered(20, Wide),
       {emptyAll, {In(Wide(3), 3)}, {In(Wide(1), 1), In(Wide(2), 2)}},
       -1},
      {"duplicates stay in record order across blocks",
       false,
       100,
       4,
       duplicates,
       {{In(LongKey("SAME"), 2)},
        {In(LongKey("SAME"), 20)},
        {In(LongKey("SAME"), 40)},
        {Out(LongKey("SAME"), 21)},
        {In(LongKey("SAMD"), 50), In(LongKey("SAMF"), 51)}},
       -1},
      {"blank keys sort first",
       false,
       10,
       20,
       Numbered(30, Name),
       {{In(blank, 31), In(blank, 5)}, {Out(Name(5), 5)}, {Out(blank, 31)}},
       0},
      {"numbers, negative ones among them",
       true,
       8,
       20,
       Numbered(45, [](int n) { return NumberKey(n * 3 - 70); }),
       {{In(NumberKey(-0.5), 46), In(NumberKey(-1000), 47), In(NumberKey(1e6), 48)},
        {Out(NumberKey(-67), 1), In(NumberKey(12.125), 1)}},
       -1},
      {"dates",
       true,
       8,
       20,
       Numbered(30, [](int n) { return DateKey("2024" + std::string(n < 10 ? "010" : "01") + std::to_string(n)); }),
       {{Out(DateKey("20240105"), 5), In(DateKey("19991231"), 5)}, {In(DateKey("20240229"), 31)}},
       0},
  };
  for (const NdxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntryOrder order = OrderOf(c.Numeric, c.KeyLength);
    std::vector<KeyedRecord> model = Sorted(c.Initial, order);
    const std::string path = Write(NdxFile("F", model, c.Numeric, c.PerBlock, c.KeyLength));
    const size_t sizeBefore = FileBytes(path).size();
    for (const std::vector<TagChange>& command : c.Commands) {
      ApplyChanges(path, 0, command, model, order);
      ExpectTag(path, 0, DecodeNdxBlock, model);
    }
    const std::string bytes = FileBytes(path);
    EXPECT_EQ(Long(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), bytes.size() / 512)
        << "the header counts the file's blocks";
    if (c.BlocksGrown >= 0) {
      EXPECT_EQ((bytes.size() - sizeBefore) / 512, static_cast<size_t>(c.BlocksGrown));
    }
  }
}

TEST_F(NdxWriterTest, ANewRootIsNamedInTheHeaderAndTheOldRootKeepsTheUpperHalf) {
  const EntryOrder order = OrderOf(false, 10);
  std::vector<KeyedRecord> model = Sorted(Numbered(25, Name), order);
  const std::string path = Write(NdxFile("F", model, false, 25));
  ApplyChanges(path, 0, {In(TextKey("R112x", 10), 26)}, model, order);
  const std::string bytes = FileBytes(path);
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
  ASSERT_EQ(bytes.size(), 4u * 512);
  EXPECT_EQ(Long(at), 3u) << "the new root is the last block taken";
  EXPECT_EQ(Long(at + 4), 4u);
  EXPECT_EQ(Long(at + 3 * 512), 1u) << "one key in the root";
  EXPECT_EQ(Long(at + 3 * 512 + 4), 2u) << "the lower half went to the new block 2";
  EXPECT_EQ(Long(at + 3 * 512 + 4 + 20), 1u) << "the old root block keeps the upper half";
  EXPECT_EQ(Long(at + 512), 13u);
  EXPECT_EQ(Long(at + 2 * 512), 13u);
}

TEST_F(NdxWriterTest, RandomChangesKeepTheTagAsASortedModel) {
  struct Config {
    const char* Name;
    bool Numeric;
    uint16_t KeyLength;
    int Values;  // keys are drawn from this many values: duplicates
  };
  for (const Config& config : {Config{"long text keys", false, 100, 40}, Config{"numbers", true, 8, 300}}) {
    SCOPED_TRACE(config.Name);
    const EntryOrder order = OrderOf(config.Numeric, config.KeyLength);
    std::vector<KeyedRecord> model;
    const std::string path = Write(NdxFile("F", model, config.Numeric, 4, config.KeyLength));
    std::mt19937 random(23);
    const auto key = [&](int value) {
      return config.Numeric ? NumberKey(value - config.Values / 2) : LongKey("V" + std::to_string(value));
    };
    uint32_t nextRecord = 1;
    for (int step = 0; step < 700 && !HasFailure(); ++step) {
      std::vector<TagChange> command;
      const int changes = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < changes; ++i) {
        // More in than out, so that the tree grows through several levels.
        if (!model.empty() && random() % 5 < 2) {
          const KeyedRecord gone = model[random() % model.size()];
          if (std::none_of(command.begin(), command.end(),
                           [&](const TagChange& c) { return c.Entry.Record == gone.Record; }))
            command.push_back(Out(gone.Key, gone.Record));
        } else {
          command.push_back(In(key(static_cast<int>(random() % config.Values)), nextRecord++));
        }
      }
      ApplyChanges(path, 0, command, model, order);
      ExpectTag(path, 0, DecodeNdxBlock, model);
    }
    EXPECT_GT(model.size(), 150u);
  }
}

TEST_F(NdxWriterTest, FindKeyGivesTheFirstEntryOfAKeyAndRemoveOfAMissingEntryChangesNothing) {
  const EntryOrder order = OrderOf(false, 100);
  std::vector<KeyedRecord> entries;
  for (uint32_t n = 1; n <= 30; ++n) entries.push_back({LongKey(n % 3 == 0 ? "THREE" : "K" + std::to_string(n)), n});
  std::vector<KeyedRecord> model = Sorted(entries, order);
  const std::string path = Write(NdxFile("F", model, false, 4, 100, true));
  IndexFile file;
  Text why;
  ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
  EXPECT_TRUE(file.Tags[0].Unique);
  IndexPageSet pages(file.Handle, file.Size);
  const TagWriter& writer = *TagWriterFor(IndexFormat::Ndx);
  TagEntry found;
  ASSERT_TRUE(writer.FindKey(file, 0, pages, LongKey("THREE"), found, why)) << why;
  EXPECT_EQ(found.Record, 3u);
  ASSERT_TRUE(writer.FindKey(file, 0, pages, LongKey("K29"), found, why)) << why;
  EXPECT_EQ(found.Record, 29u);
  ASSERT_TRUE(writer.FindKey(file, 0, pages, LongKey("K3"), found, why)) << why;
  EXPECT_EQ(found.Record, 0u) << "no entry holds K3";
  bool removed = true;
  ASSERT_TRUE(writer.Remove(file, 0, pages, {LongKey("THREE"), 4}, removed, why)) << why;
  EXPECT_FALSE(removed);
  ASSERT_TRUE(writer.Remove(file, 0, pages, {LongKey("ZZZ"), 1}, removed, why)) << why;
  EXPECT_FALSE(removed);
  ASSERT_TRUE(writer.Insert(file, 0, pages, {LongKey("THREE"), 6}, why)) << why;
  EXPECT_FALSE(pages.Changed()) << "an entry the tag holds is left as it is";
  CloseIndexFile(file);
}

TEST_F(NdxWriterTest, RefusesWhatItDoesNotRecogniseAndChangesNothing) {
  const EntryOrder order = OrderOf(false, 10);
  const std::vector<KeyedRecord> model = Sorted(Numbered(60, Name), order);
  const std::string good = NdxFile("F", model, false, 20);
  const std::vector<IndexRefusal> refusals = {
      {"another key expression", 24, "G", "the index was changed by another program"},
      {"another key length", 12, std::string("\x0b\x00", 2), "the index was changed by another program"},
      {"a branch that points to itself", 4 * 512 + 4, std::string("\x04\x00\x00\x00", 4), "the tag's blocks nest"},
      {"a child past the end", 4 * 512 + 4, std::string("\x40\x00\x00\x00", 4), "a block pointer"},
      {"a block count past the end", 4, std::string("\x40\x00\x00\x00", 4), "the header counts more blocks"},
  };
  ExpectInsertsRefused(Write(good), good, IndexFormat::Ndx, 0, Name(5), 25, refusals);
}

}  // namespace
