// The FoxPro compact .idx and compound .cdx writer: entries inserted and
// removed through a page set, its steps written to a copy of the file, and
// after each change the tag walked by the reader (and by XBase::Index)
// against a sorted model of its entries, and its tree checked: one level
// of leaves, the left and right links of every level, each branch item
// the greatest entry of its child, the free list, the file's size. Files:
// empty compact indexes written here from the documented layout, and
// copies of the xsharp fixtures' .cdx files.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "table/byte_order.h"
#include "table/index/fox_nodes.h"
#include "table/index/index_keys.h"
#include "table/index/tag_writer.h"
#include "tests/interop/tool_run.h"
#include "tests/table/index_steps.h"
#include "tests/table/table_fixture.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += digits[static_cast<uint8_t>(c) >> 4];
    hex += digits[static_cast<uint8_t>(c) & 15];
  }
  return hex;
}

bool SameEntries(const std::vector<TagEntry>& a, const std::vector<TagEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TagEntry& x, const TagEntry& y) { return x.Key == y.Key && x.Record == y.Record; });
}

// Records of a small table, NAME C(10), AMOUNT N(10,2), WHEN D, made in
// memory: their keys come from the program's own key code.
struct KeyMaker {
  std::vector<FieldDesc> Fields;
  TagKeys Keys;

  KeyMaker(const std::string& expression, uint16_t keyLength, bool nullPrefix = false) {
    const struct {
      const char* Name;
      char Type;
      uint16_t Length;
      uint8_t Decimals;
    } fields[] = {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"WHEN", 'D', 8, 0}};
    uint16_t offset = 1;
    for (const auto& f : fields) {
      FieldDesc field;
      std::memcpy(field.Name, f.Name, std::strlen(f.Name));
      field.FieldType = f.Type;
      field.Length = f.Length;
      field.Decimals = f.Decimals;
      field.Offset = offset;
      offset = static_cast<uint16_t>(offset + f.Length);
      Fields.push_back(field);
    }
    KeyLayout layout;
    layout.Format = IndexFormat::CompactIdx;
    layout.KeyLength = keyLength;
    layout.NullPrefix = nullPrefix;
    Keys = PrepareTagKeys(expression, "", layout, Fields, *EncodingOfNumber(DefaultCodePage()));
  }

  // The key of a record holding name, amount (as the field's text) and
  // when (YYYYMMDD or blank).
  std::string Key(const std::string& name, const std::string& amount = "", const std::string& when = "") const {
    std::string record = " ";
    auto put = [&record](const std::string& text, size_t length, bool right) {
      std::string field = text.substr(0, length);
      if (right) field.insert(0, length - field.size(), ' ');
      field.resize(length, ' ');
      record += field;
    };
    put(name, 10, false);
    put(amount, 10, true);
    put(when, 8, false);
    const RecordView view{reinterpret_cast<const uint8_t*>(record.data()), record.size(), &Fields};
    std::string key, problem;
    EXPECT_EQ(RecordKey(Keys, view, key, problem), KeyOutcome::Key) << problem;
    return key;
  }
};

struct IdxShape {
  const char* Expression;
  uint16_t KeyLength;
  uint8_t Options = 0;  // beyond the compact bit: 01h unique
  bool Descending = false;
  uint8_t RecordBits = 16;  // of the empty root leaf
  const char* For = "";
};

void PutWordAt(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void PutLongAt(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A compact tag's header as the documented layout has it (1024 bytes):
// root, free list, key length, options, signature, order, the expression
// pool (the key expression, then the FOR expression, each ending in a zero
// byte).
std::string TagHeader(const IdxShape& shape, uint32_t root, uint8_t fileOptions) {
  std::string bytes(1024, '\0');
  PutLongAt(bytes, 0, root);
  PutWordAt(bytes, 12, shape.KeyLength);
  const std::string expression = shape.Expression, condition = shape.For;
  bytes[14] = static_cast<char>(fileOptions | shape.Options | (condition.empty() ? 0 : 0x08));
  bytes[15] = 1;
  PutWordAt(bytes, 502, shape.Descending ? 1 : 0);
  PutWordAt(bytes, 506, static_cast<uint16_t>(condition.size() + 1));
  PutWordAt(bytes, 510, static_cast<uint16_t>(expression.size() + 1));
  bytes.replace(512, expression.size(), expression);
  bytes.replace(512 + expression.size() + 1, condition.size(), condition);
  return bytes;
}

// A root leaf holding (key, record) entries, given in order, with blanks
// as their filler.
std::string RootLeaf(uint16_t keyLength, uint8_t recordBits,
                     const std::vector<std::pair<std::string, uint32_t>>& entries) {
  std::string leaf(512, '\0');
  PutWordAt(leaf, 0, 3);  // root and leaf
  PutWordAt(leaf, 2, static_cast<uint16_t>(entries.size()));
  PutLongAt(leaf, 4, 0xFFFFFFFF);
  PutLongAt(leaf, 8, 0xFFFFFFFF);
  const auto countBits = static_cast<uint8_t>(std::bit_width(keyLength));
  const auto itemBytes = static_cast<uint8_t>((recordBits + 2 * countBits + 7) / 8);
  PutLongAt(leaf, 14, (1u << recordBits) - 1);
  leaf[18] = leaf[19] = static_cast<char>((1 << countBits) - 1);
  leaf[20] = static_cast<char>(recordBits);
  leaf[21] = leaf[22] = static_cast<char>(countBits);
  leaf[23] = static_cast<char>(itemBytes);
  size_t itemAt = 24, keysAt = 512;
  std::string before;
  for (const auto& [text, record] : entries) {
    std::string key = text;
    key.resize(keyLength, ' ');
    uint32_t trailing = 0;
    while (trailing < keyLength && key[keyLength - 1 - trailing] == ' ') ++trailing;
    uint32_t shared = 0;
    while (!before.empty() && shared < keyLength - trailing && key[shared] == before[shared]) ++shared;
    const uint32_t stored = keyLength - shared - trailing;
    keysAt -= stored;
    leaf.replace(keysAt, stored, key.substr(shared, stored));
    const uint64_t item = record | (uint64_t{shared} << recordBits) | (uint64_t{trailing} << (recordBits + countBits));
    for (uint32_t b = 0; b < itemBytes; ++b) leaf[itemAt + b] = static_cast<char>(item >> (8 * b));
    itemAt += itemBytes;
    before = key;
  }
  PutWordAt(leaf, 12, static_cast<uint16_t>(keysAt - itemAt));
  return leaf;
}

// An empty compact .idx: its header and the root, an empty leaf.
std::string EmptyCompactIdx(const IdxShape& shape) {
  return TagHeader(shape, 1024, 0x20) + RootLeaf(shape.KeyLength, shape.RecordBits, {});
}

// An empty structural .cdx of named tags (names in order): the directory's
// header and leaf (each tag's name and its header's offset), then each
// tag's header and empty root leaf.
std::string EmptyCdx(const std::vector<std::pair<std::string, IdxShape>>& tags) {
  std::vector<std::pair<std::string, uint32_t>> names;
  std::string rest;
  for (const auto& [name, shape] : tags) {
    const auto header = static_cast<uint32_t>(1536 + rest.size());
    names.emplace_back(name, header);
    rest += TagHeader(shape, header + 1024, 0x60) + RootLeaf(shape.KeyLength, shape.RecordBits, {});
  }
  return TagHeader({"", 10}, 1024, 0xE0) + RootLeaf(10, 16, names) + rest;
}

// What the tree check finds.
struct TreeFacts {
  size_t Depth = 0;  // levels, the leaves' included
  size_t Nodes = 0;  // in the tree
  size_t Leaves = 0;
  size_t FreeNodes = 0;
  uint64_t FileNodes = 0;        // the file's size in nodes
  uint8_t WidestRecordBits = 0;  // of the leaves
};

class FoxWriterTest : public TableTest {
 protected:
  void TearDown() override {
    CloseIndexFile(file);
    TableTest::TearDown();
  }

  void WriteIdx(const IdxShape& shape, uint8_t trail = ' ') {
    path = PathOf("tag.idx");
    std::ofstream(path, std::ios::binary) << EmptyCompactIdx(shape);
    tagName.clear();
    trailByte = trail;
    Open();
  }

  // A copy of a fixture's .cdx, with one of its tags (trail: its filler).
  bool CopyFixture(const std::string& relative, const std::string& tag, uint8_t trail) {
    const std::string source = FixturesDir() + "/peers/xsharp/" + relative;
    if (!std::filesystem::exists(source)) return false;
    path = PathOf(std::filesystem::path(relative).filename().string());
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    tagName = tag;
    trailByte = trail;
    Open();
    model.clear();
    WalkTag(file, tag_, [this](const IndexEntry& entry) {
      model.push_back({std::string(reinterpret_cast<const char*>(entry.Key), entry.KeyLength), entry.RecordNumber});
      return true;
    });
    return true;
  }

  void Open() {
    CloseIndexFile(file);
    Text failure;
    ASSERT_TRUE(OpenIndexFile(path, file, failure)) << failure;
    ASSERT_TRUE(file.NotUnderstood.empty()) << file.NotUnderstood;
    tag_ = 0;
    while (!tagName.empty() && tag_ < file.Tags.size() && file.Tags[tag_].Name != tagName) ++tag_;
    ASSERT_LT(tag_, file.Tags.size());
    for (IndexTag& other : file.Tags) other.KeyType = IndexKeyType::Character;  // as text unless told
    file.Tags[tag_].TrailByte = trailByte;
    file.Tags[tag_].KeyType = trailByte == ' ' ? IndexKeyType::Character : IndexKeyType::Binary;
  }

  const IndexTag& Tag() const { return file.Tags[tag_]; }

  // Runs one call of the writer on a page set of the file, then writes its
  // steps and opens the file again; false (why kept) when the writer says so.
  bool Run(const std::function<bool(const TagWriter&, IndexPageSet&, Text&)>& call) {
    const TagWriter* writer = TagWriterFor(file.Format);
    EXPECT_NE(writer, nullptr);
    if (writer == nullptr) return false;
    IndexPageSet pages(file.Handle, file.Size);
    why.clear();
    if (!call(*writer, pages, why)) return false;
    lastSteps = pages.Steps(1);
    CloseIndexFile(file);
    EXPECT_TRUE(WriteStepsToFile(path, lastSteps));
    Open();
    return true;
  }

  bool Before(const TagEntry& a, const TagEntry& b) const {
    int order = std::memcmp(a.Key.data(), b.Key.data(), a.Key.size());
    if (Tag().Descending) order = -order;
    return order < 0 || (order == 0 && a.Record < b.Record);
  }

  void Insert(const std::string& key, uint32_t record) {
    const TagEntry entry{key, record};
    ASSERT_TRUE(Run([&](const TagWriter& w, IndexPageSet& p, Text& y) { return w.Insert(file, tag_, p, entry, y); }))
        << why;
    const bool unique = Tag().Unique || Tag().Candidate;
    const bool held = std::any_of(model.begin(), model.end(),
                                  [&](const TagEntry& e) { return e.Key == key && (unique || e.Record == record); });
    if (!held)
      model.insert(std::lower_bound(model.begin(), model.end(), entry,
                                    [this](const TagEntry& a, const TagEntry& b) { return Before(a, b); }),
                   entry);
  }

  bool Remove(const std::string& key, uint32_t record) {
    const TagEntry entry{key, record};
    bool removed = false;
    EXPECT_TRUE(Run([&](const TagWriter& w, IndexPageSet& p, Text& y) {
      return w.Remove(file, tag_, p, entry, removed, y);
    })) << why;
    const auto at =
        std::find_if(model.begin(), model.end(), [&](const TagEntry& e) { return e.Key == key && e.Record == record; });
    EXPECT_EQ(removed, at != model.end()) << Hex(key) << " " << record;
    if (at != model.end()) model.erase(at);
    return removed;
  }

  TagEntry Find(const std::string& key) {
    TagEntry found;
    EXPECT_TRUE(Run([&](const TagWriter& w, IndexPageSet& p, Text& y) {
      return w.FindKey(file, tag_, p, key, found, y);
    })) << why;
    return found;
  }

  // The tag as the reader walks it equals the model.
  void ExpectModel() {
    std::vector<TagEntry> walked;
    const TagWalkResult walk = WalkTag(file, tag_, [&walked](const IndexEntry& entry) {
      walked.push_back({std::string(reinterpret_cast<const char*>(entry.Key), entry.KeyLength), entry.RecordNumber});
      return true;
    });
    EXPECT_EQ(walk.FaultCount, 0u) << (walk.Faults.empty() ? "" : walk.Faults.front().What);
    ASSERT_EQ(walked.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(walked[i].Key, model[i].Key) << "entry " << i;
      ASSERT_EQ(walked[i].Record, model[i].Record) << "entry " << i;
    }
  }

  // XBase::Index reads the same entries (keys without their filler).
  void ExpectXBaseReadsModel() { ExpectXBaseReadsModelOf(tagName); }
  void ExpectXBaseReadsModelOf(const std::string& tagOfFile) {
    // Without the other reader the test is told skipped (its own checks
    // still ran), never passed as if it had read.
    if (!RunTool("perl -MXBase::Index -e 1").Succeeded) SKIP_FOR_MISSING_FIXTURE("libdbd-xbase-perl is not installed");
    const ToolResult run = RunTool("perl " + ShellQuoted(SourcePath("tests/interop/read_index.pl")) + " " +
                                   ShellQuoted(path) + (tagOfFile.empty() ? "" : " " + ShellQuoted(tagOfFile)));
    ASSERT_TRUE(run.Succeeded) << run.Errors;
    // XBase::Index keeps the key before without its trailing blanks and
    // takes the leading bytes a key shares with it from that: zero bytes
    // where the blanks were ("Devon" then "Devon Park" reads "Devon\0Park").
    // Text keys are compared with zero bytes read as blanks.
    const auto asRead = [this](std::string hex) {
      if (trailByte != ' ') return hex;
      for (size_t at = 0; at + 1 < hex.size(); at += 2)
        if (hex.compare(at, 2, "00") == 0) hex.replace(at, 2, "20");
      return hex;
    };
    std::ostringstream expected, read;
    for (const TagEntry& entry : model) {
      std::string key = entry.Key;
      while (!key.empty() && static_cast<uint8_t>(key.back()) == trailByte) key.pop_back();
      expected << entry.Record << " " << asRead(Hex(key)) << "\n";
    }
    std::istringstream lines(run.Output);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t space = line.find(' ');
      read << line.substr(0, space) << " " << asRead(space == std::string::npos ? "" : line.substr(space + 1)) << "\n";
    }
    EXPECT_TRUE(read.str() == expected.str()) << "XBase::Index reads the tag otherwise";
  }

  // The tree's shape, checked as the format lays it out.
  TreeFacts CheckTree() {
    TreeFacts facts;
    const std::string bytes = ReadFileBytes(path);
    facts.FileNodes = bytes.size() / FoxNodeSize;
    EXPECT_EQ(bytes.size() % FoxNodeSize, 0u) << "the file ends on a node boundary";
    auto page = [&bytes](uint64_t offset) {
      std::vector<uint8_t> p(FoxNodeSize, 0);
      if (offset + FoxNodeSize <= bytes.size())
        std::memcpy(p.data(), bytes.data() + offset, FoxNodeSize);
      else
        ADD_FAILURE() << "node " << offset << " past the end";
      return p;
    };
    std::vector<std::vector<uint64_t>> levels;
    std::set<uint64_t> seen;
    // Returns the node's greatest entry.
    std::function<TagEntry(uint64_t, size_t)> visit = [&](uint64_t offset, size_t depth) -> TagEntry {
      EXPECT_TRUE(seen.insert(offset).second) << "node " << offset << " reached twice";
      if (levels.size() <= depth) levels.resize(depth + 1);
      levels[depth].push_back(offset);
      ++facts.Nodes;
      FoxNode node;
      Text fault;
      const std::vector<uint8_t> bytesOfNode = page(offset);
      EXPECT_TRUE(DecodeFoxNode(Tag(), bytesOfNode, node, fault)) << offset << ": " << fault;
      EXPECT_EQ(node.IsRoot(), depth == 0) << "the root bit of node " << offset;
      if (depth > 0) {
        EXPECT_FALSE(node.Keys.empty()) << "node " << offset << " is empty";
      }
      TagEntry last;
      if (node.IsLeaf()) {
        ++facts.Leaves;
        facts.WidestRecordBits = std::max(facts.WidestRecordBits, node.Layout.RecordBits);
        if (facts.Depth == 0) facts.Depth = depth + 1;
        EXPECT_EQ(facts.Depth, depth + 1) << "leaf " << offset << " at another depth";
        std::vector<uint8_t> encoded;
        EXPECT_TRUE(EncodeFoxNode(Tag(), node, encoded));
        EXPECT_EQ(Word(bytesOfNode.data() + 12), Word(encoded.data() + 12)) << "free bytes of leaf " << offset;
      } else {
        for (size_t i = 0; i < node.Keys.size(); ++i) {
          const TagEntry greatest = visit(node.Children[i], depth + 1);
          EXPECT_EQ(node.Keys[i], greatest.Key) << "branch " << offset << " item " << i;
          EXPECT_EQ(node.Records[i], greatest.Record) << "branch " << offset << " item " << i;
        }
      }
      if (!node.Keys.empty()) last = {node.Keys.back(), node.Records.back()};
      return last;
    };
    visit(Tag().RootOffset, 0);
    for (const std::vector<uint64_t>& level : levels) {
      for (size_t i = 0; i < level.size(); ++i) {
        FoxNode node;
        Text fault;
        DecodeFoxNode(Tag(), page(level[i]), node, fault);
        EXPECT_EQ(node.Left, i == 0 ? FoxNoNode : level[i - 1]) << "left of " << level[i];
        EXPECT_EQ(node.Right, i + 1 == level.size() ? FoxNoNode : level[i + 1]) << "right of " << level[i];
      }
    }
    uint32_t free = Long(reinterpret_cast<const uint8_t*>(bytes.data()) + Tag().HeaderOffset + FoxFreeListAt);
    while (free != 0 && free != FoxNoNode && facts.FreeNodes <= facts.FileNodes) {
      EXPECT_TRUE(seen.insert(free).second) << "free node " << free << " is in use or listed twice";
      ++facts.FreeNodes;
      free = Long(page(free).data());
    }
    if (file.Format == IndexFormat::CompactIdx) {
      EXPECT_EQ(facts.Nodes + facts.FreeNodes + 2, facts.FileNodes) << "every node in the tree or free";
    }
    return facts;
  }

  std::string path;
  std::string tagName;
  uint8_t trailByte = ' ';
  IndexFile file;
  size_t tag_ = 0;
  Text why;
  std::vector<PlanStep> lastSteps;
  std::vector<TagEntry> model;
};

TEST(FoxLeafLayout, AsTheEnginesDeriveIt) {
  // Key length and greatest record -> the layouts the xsharp fixtures show.
  const struct {
    uint16_t KeyLength;
    uint32_t Record;
    FoxLeafLayout Layout;
  } cases[] = {
      {10, 10000, {16, 4, 4, 3}},  {30, 10000, {14, 5, 5, 3}},  {2, 10000, {20, 2, 2, 3}}, {8, 10000, {16, 4, 4, 3}},
      {15, 91, {8, 4, 4, 2}},      {40, 91, {12, 6, 6, 3}},     {5, 91, {10, 3, 3, 2}},    {4, 3, {2, 3, 3, 1}},
      {10, 228864, {24, 4, 4, 4}}, {240, 70000, {24, 8, 8, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoxLeafLayoutFor(c.KeyLength, c.Record), c.Layout) << c.KeyLength << " " << c.Record;
    EXPECT_TRUE(FoxLayoutHolds(c.Layout, c.KeyLength, c.Record));
    if (c.Layout.RecordBits < 32) {
      EXPECT_FALSE(FoxLayoutHolds(c.Layout, c.KeyLength, 1u << c.Layout.RecordBits)) << "one record too many";
    }
  }
}

// Every leaf and branch of the fixtures' .cdx files, decoded and encoded
// again, gives its bytes back (the bytes between a leaf's items and keys,
// which some engines leave unzeroed, aside).
TEST(FoxNodeCodec, EncodesEveryFixtureNodeAsItWas) {
  REQUIRE_FIXTURES();
  size_t nodes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(FixturesDir() + "/peers/xsharp")) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".cdx") continue;
    IndexFile file;
    Text why;
    ASSERT_TRUE(OpenIndexFile(entry.path().string(), file, why)) << why;
    const std::string bytes = ReadFileBytes(entry.path().string());
    for (IndexTag& tag : file.Tags) {
      // The filler: blanks for text keys; the fixtures' binary keys are
      // those whose expressions name their number, date or integer fields.
      for (const uint8_t filler : {uint8_t{' '}, uint8_t{0}}) {
        tag.TrailByte = filler;
        bool all = true;
        std::vector<std::pair<uint64_t, std::string>> seen;
        std::function<void(uint64_t)> visit = [&](uint64_t offset) {
          std::vector<uint8_t> page(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(offset + FoxNodeSize));
          FoxNode node;
          Text fault;
          ASSERT_TRUE(DecodeFoxNode(tag, page, node, fault)) << fault;
          std::vector<uint8_t> encoded;
          ASSERT_TRUE(EncodeFoxNode(tag, node, encoded));
          if (node.IsLeaf()) {
            const size_t gapFrom = 24 + node.Keys.size() * node.Layout.Bytes;
            const size_t gapTo = gapFrom + Word(page.data() + 12);
            std::fill(page.begin() + static_cast<std::ptrdiff_t>(gapFrom),
                      page.begin() + static_cast<std::ptrdiff_t>(gapTo), 0);
          } else {
            const size_t end = 12 + node.Keys.size() * (tag.KeyLength + 8);
            std::fill(page.begin() + static_cast<std::ptrdiff_t>(end), page.end(), 0);
          }
          if (encoded != page) all = false;
          ++nodes;
          for (const uint32_t child : node.Children) visit(child);
        };
        visit(tag.RootOffset);
        if (all) break;
        EXPECT_NE(filler, 0) << entry.path() << " " << tag.Name << ": nodes differ with either filler";
      }
    }
    CloseIndexFile(file);
  }
  EXPECT_GT(nodes, 600u);
}

TEST_F(FoxWriterTest, InsertsIntoAnEmptyIdxAndFindsTheFirstOfAKey) {
  WriteIdx({"NAME", 10});
  const KeyMaker names("NAME", 10);
  for (int n = 1; n <= 40; ++n) Insert(names.Key(n % 3 ? "SMITH" : "JONES" + std::to_string(n)), n);
  ExpectModel();
  const TreeFacts facts = CheckTree();
  EXPECT_EQ(facts.Depth, 1u);
  EXPECT_EQ(Find(names.Key("SMITH")).Record, 1u);
  EXPECT_EQ(Find(names.Key("SMITHS")).Record, 0u);
  EXPECT_EQ(Find(names.Key("ZZ")).Record, 0u);
  ExpectXBaseReadsModel();
}

// A key of the tag's length: text padded with blanks.
std::string Padded(const std::string& text, size_t length) {
  std::string key = text.substr(0, length);
  key.resize(length, ' ');
  return key;
}

struct WriterCase {
  const char* Name;
  // Makes the file (false: its fixture is absent).
  std::function<bool(FoxWriterTest&)> Start;
  std::function<void(FoxWriterTest&)> Change;
  // What the change did to the tree.
  std::function<void(const TreeFacts& before, const TreeFacts& after)> Expect;
};

void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.Name; }

class FoxWriterCaseTest : public FoxWriterTest, public ::testing::WithParamInterface<WriterCase> {
 public:
  using FoxWriterTest::CheckTree;
  using FoxWriterTest::CopyFixture;
  using FoxWriterTest::ExpectModel;
  using FoxWriterTest::Insert;
  using FoxWriterTest::model;
  using FoxWriterTest::Remove;
  using FoxWriterTest::WriteIdx;
};

// The entry at the middle of the tag.
TagEntry Middle(const std::vector<TagEntry>& model) { return model[model.size() / 2]; }

bool Customers(FoxWriterTest& t, const char* tag) {
  return static_cast<FoxWriterCaseTest&>(t).CopyFixture("vfp-northwind/Customers.CDX", tag, ' ');
}

bool Test10k(FoxWriterTest& t, const char* tag, uint8_t trail) {
  return static_cast<FoxWriterCaseTest&>(t).CopyFixture("rdd-10k/TEST10K.CDX", tag, trail);
}

FoxWriterCaseTest& Of(FoxWriterTest& t) { return static_cast<FoxWriterCaseTest&>(t); }

// Moves the middle entry's record to key.
void MoveMiddleTo(FoxWriterTest& t, const std::string& key) {
  FoxWriterCaseTest& c = Of(t);
  const TagEntry middle = Middle(c.model);
  EXPECT_TRUE(c.Remove(middle.Key, middle.Record));
  c.Insert(key, middle.Record);
}

void SameShape(const TreeFacts& before, const TreeFacts& after) {
  EXPECT_EQ(after.Nodes, before.Nodes);
  EXPECT_EQ(after.Depth, before.Depth);
  EXPECT_EQ(after.FileNodes, before.FileNodes);
}

const KeyMaker& Names() {
  static const KeyMaker maker("NAME", 10);
  return maker;
}

// Names that sort in another order than they are made: N0 ... N(count-1).
std::string NameKey(int n) { return Names().Key("N" + std::to_string(n * 7919 % 1000 + 1000)); }

const WriterCase WriterCases[] = {
    {"KeyMovedToFirstPlace", [](FoxWriterTest& t) { return Customers(t, "COMPANYNAM"); },
     [](FoxWriterTest& t) { MoveMiddleTo(t, Padded("AAA", 40)); }, SameShape},
    {"KeyMovedToLastPlace", [](FoxWriterTest& t) { return Customers(t, "COMPANYNAM"); },
     [](FoxWriterTest& t) { MoveMiddleTo(t, Padded("ZZZZ", 40)); }, SameShape},
    {"KeyMovedToMiddlePlace", [](FoxWriterTest& t) { return Customers(t, "COMPANYNAM"); },
     [](FoxWriterTest& t) { MoveMiddleTo(t, Padded("LAUGHING BACCHUS WINE CELLARZ", 40)); }, SameShape},
    {"FullLeafSplits", [](FoxWriterTest& t) { return Test10k(t, "CITY", ' '); },
     [](FoxWriterTest& t) { Of(t).Insert(Padded("MIDDLETOWN SPRINGS", 30), 10001); },
     [](const TreeFacts& before, const TreeFacts& after) {
       EXPECT_EQ(after.Leaves, before.Leaves + 1);
       EXPECT_EQ(after.Depth, before.Depth);
     }},
    {"FullBranchSplits",
     // AGE's branches under the root hold 31 items, all they can.
     [](FoxWriterTest& t) { return Test10k(t, "AGE", 0); },
     [](FoxWriterTest& t) {
       const TagEntry middle = Middle(Of(t).model);
       for (uint32_t record = 10001; record <= 10003; ++record) Of(t).Insert(middle.Key, record);
     },
     [](const TreeFacts& before, const TreeFacts& after) {
       EXPECT_EQ(after.Depth, before.Depth);
       EXPECT_EQ(after.Nodes, before.Nodes + 2) << "a leaf and its branch split";
     }},
    {"RootSplitsUnderANewRoot", [](FoxWriterTest& t) { return Customers(t, "COMPANYNAM"); },
     [](FoxWriterTest& t) {
       for (int n = 0; n < 600; ++n) Of(t).Insert(Padded("COMPANY " + std::to_string(n * 7919 % 1000), 40), 92 + n);
     },
     [](const TreeFacts& before, const TreeFacts& after) {
       EXPECT_EQ(after.Depth, before.Depth + 1);
       EXPECT_GT(after.Leaves, 2 * before.Leaves);
     }},
    {"NodesEmptiedAreFreedAndTakenAgain",
     [](FoxWriterTest& t) {
       Of(t).WriteIdx({"NAME", 10});
       for (int n = 0; n < 300; ++n) Of(t).Insert(Names().Key("N" + std::to_string(1000 + n)), n + 1);
       return true;
     },
     [](FoxWriterTest& t) {
       for (int n = 50; n < 250; ++n) EXPECT_TRUE(Of(t).Remove(Names().Key("N" + std::to_string(1000 + n)), n + 1));
       const TreeFacts emptied = Of(t).CheckTree();
       EXPECT_GE(emptied.FreeNodes, 2u);
       for (int n = 0; n < 150; ++n) Of(t).Insert(Names().Key("M" + std::to_string(1000 + n)), 400 + n);
     },
     [](const TreeFacts& before, const TreeFacts& after) {
       EXPECT_EQ(after.FileNodes, before.FileNodes) << "freed nodes taken before the file grows";
     }},
    {"TagEmptiedToAnEmptyRoot",
     [](FoxWriterTest& t) {
       Of(t).WriteIdx({"NAME", 10});
       for (int n = 0; n < 400; ++n) Of(t).Insert(NameKey(n), n + 1);
       return true;
     },
     [](FoxWriterTest& t) {
       for (int n = 399; n >= 0; --n) EXPECT_TRUE(Of(t).Remove(NameKey(n), n + 1));
     },
     [](const TreeFacts& before, const TreeFacts& after) {
       EXPECT_GT(before.Depth, 1u);
       EXPECT_EQ(after.Depth, 1u);
       EXPECT_EQ(after.Nodes, 1u);
       EXPECT_EQ(after.FreeNodes, before.Nodes - 1);
     }},
    {"DuplicatesInRecordOrder",
     [](FoxWriterTest& t) {
       Of(t).WriteIdx({"NAME", 10});
       return true;
     },
     [](FoxWriterTest& t) {
       for (int n = 0; n < 600; ++n) Of(t).Insert(Names().Key(n % 5 ? "SAME" : "OTHER"), (n * 7919) % 600 + 1);
       for (int n = 0; n < 600; n += 7) Of(t).Remove(Names().Key(n % 5 ? "SAME" : "OTHER"), (n * 7919) % 600 + 1);
     },
     [](const TreeFacts&, const TreeFacts& after) { EXPECT_GT(after.Leaves, 1u); }},
    {"UniqueKeepsOneEntryAKey",
     [](FoxWriterTest& t) {
       Of(t).WriteIdx({"NAME", 10, 0x01});
       return true;
     },
     [](FoxWriterTest& t) {
       Of(t).Insert(Names().Key("ANNA"), 5);
       Of(t).Insert(Names().Key("ANNA"), 3);
       Of(t).Insert(Names().Key("BERT"), 4);
       EXPECT_FALSE(Of(t).Remove(Names().Key("ANNA"), 3));
       EXPECT_TRUE(Of(t).Remove(Names().Key("ANNA"), 5));
       Of(t).Insert(Names().Key("ANNA"), 3);
       ASSERT_EQ(Of(t).model.size(), 2u);
       EXPECT_EQ(Of(t).model[0].Record, 3u);
     },
     nullptr},
    {"CandidateTagOfACdx", [](FoxWriterTest& t) { return Customers(t, "CUSTOMERID"); },
     [](FoxWriterTest& t) {
       Of(t).Insert("ALFKI", 1);
       Of(t).Insert("ALFKI", 2);
       Of(t).Insert("BONAP", 3);
       ASSERT_EQ(Of(t).model.size(), 2u);
     },
     nullptr},
    {"DescendingTag",
     [](FoxWriterTest& t) {
       Of(t).WriteIdx({"NAME", 10, 0, true});
       return true;
     },
     [](FoxWriterTest& t) {
       for (int n = 0; n < 500; ++n) Of(t).Insert(NameKey(n % 300), n + 1);
       for (int n = 0; n < 500; n += 3) EXPECT_TRUE(Of(t).Remove(NameKey(n % 300), n + 1));
       EXPECT_GT(Of(t).model.front().Key, Of(t).model.back().Key);
     },
     nullptr},
    {"BlankKeys",
     [](FoxWriterTest& t) {
       Of(t).WriteIdx({"NAME", 10});
       return true;
     },
     [](FoxWriterTest& t) {
       for (int n = 0; n < 400; ++n) Of(t).Insert(Names().Key(n % 4 ? "" : "N" + std::to_string(n)), n + 1);
       for (int n = 1; n < 400; n += 4) EXPECT_TRUE(Of(t).Remove(Names().Key(""), n + 1));
       EXPECT_EQ(Of(t).model.front().Key, Padded("", 10));
     },
     nullptr},
    {"NumbersWithNegativeOnes",
     [](FoxWriterTest& t) {
       Of(t).WriteIdx({"AMOUNT", 8}, 0);
       return true;
     },
     [](FoxWriterTest& t) {
       static const KeyMaker amounts("AMOUNT", 8);
       const char* values[] = {"-1000.50", "7", "-0.01", "0", "12345.67", "-3", "0.01", "-99999.99", ""};
       for (int n = 0; n < 300; ++n) Of(t).Insert(amounts.Key("", values[n % 9]), n + 1);
       for (int n = 0; n < 300; n += 5) EXPECT_TRUE(Of(t).Remove(amounts.Key("", values[n % 9]), n + 1));
       EXPECT_EQ(Of(t).model.front().Key, amounts.Key("", "-99999.99"));
       EXPECT_EQ(Of(t).model.back().Key, amounts.Key("", "12345.67"));
     },
     nullptr},
    {"Dates",
     [](FoxWriterTest& t) {
       Of(t).WriteIdx({"WHEN", 8}, 0);
       return true;
     },
     [](FoxWriterTest& t) {
       static const KeyMaker dates("WHEN", 8);
       const char* values[] = {"20000101", "19991231", "", "18991231", "20260229", "19000301", "20261225"};
       for (int n = 0; n < 280; ++n) Of(t).Insert(dates.Key("", "", values[n % 7]), n + 1);
       for (int n = 0; n < 280; n += 4) EXPECT_TRUE(Of(t).Remove(dates.Key("", "", values[n % 7]), n + 1));
       EXPECT_EQ(Of(t).model.front().Key, dates.Key("", "", ""));
       EXPECT_EQ(Of(t).model.back().Key, dates.Key("", "", "20261225"));
     },
     nullptr},
    {"RecordsPast65536WidenTheLeaf", [](FoxWriterTest& t) { return Test10k(t, "AGE", 0); },
     [](FoxWriterTest& t) {
       const TagEntry middle = Middle(Of(t).model);
       Of(t).Insert(middle.Key, 70000);
       Of(t).Insert(middle.Key, 20000000);
     },
     [](const TreeFacts& before, const TreeFacts& after) {
       EXPECT_EQ(before.WidestRecordBits, 16);
       EXPECT_EQ(after.WidestRecordBits, 32);  // 25 bits needed: five bytes
     }},
    {"LongestKeys",
     // 240-byte keys: a leaf holds one or two, a branch two.
     [](FoxWriterTest& t) {
       Of(t).WriteIdx({"NAME", 240});
       return true;
     },
     [](FoxWriterTest& t) {
       for (int n = 0; n < 120; ++n)
         Of(t).Insert(Padded(std::to_string(n * 37 % 120) + std::string(230, 'K'), 240), n + 1);
       for (int n = 0; n < 120; n += 3)
         EXPECT_TRUE(Of(t).Remove(Padded(std::to_string(n * 37 % 120) + std::string(230, 'K'), 240), n + 1));
     },
     [](const TreeFacts&, const TreeFacts& after) { EXPECT_GE(after.Depth, 5u); }},
    {"NullFlaggedKeys",
     [](FoxWriterTest& t) { return Of(t).CopyFixture("vfp-northwind/orders.cdx", "CUSTOMERID", ' '); },
     [](FoxWriterTest& t) {
       Of(t).Insert(std::string("\x80"
                                "ZZZZZ",
                                6),
                    831);
       Of(t).Insert(std::string(6, '\0'), 832);
       Of(t).Insert(std::string("\x80"
                                "A    ",
                                6),
                    833);
       EXPECT_EQ(Of(t).model.front().Record, 832u) << "a null key first";
     },
     nullptr},
};

TEST_P(FoxWriterCaseTest, WalksAsTheModelAfterEachChange) {
  const WriterCase& c = GetParam();
  if (!c.Start(*this)) {
    SKIP_FOR_MISSING_FIXTURE("the xsharp fixtures are absent");
  }
  if (HasFatalFailure()) return;
  ExpectModel();
  const TreeFacts before = CheckTree();
  c.Change(*this);
  if (HasFatalFailure()) return;
  ExpectModel();
  const TreeFacts after = CheckTree();
  if (c.Expect) c.Expect(before, after);
  ExpectXBaseReadsModel();
}

INSTANTIATE_TEST_SUITE_P(Changes, FoxWriterCaseTest, ::testing::ValuesIn(WriterCases),
                         [](const ::testing::TestParamInfo<WriterCase>& param) { return param.param.Name; });

// One insert that fits its leaf changes that leaf's bytes only; the
// header, the branches and every other node stay as they were.
TEST_F(FoxWriterTest, AnInsertThatFitsWritesItsLeafOnly) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(CopyFixture("vfp-northwind/Customers.CDX", "COMPANYNAM", ' '));
  const std::string before = ReadFileBytes(path);
  Insert(Padded("LAUGHING BACCHUS WINE CELLARZ", 40), 92);
  ASSERT_EQ(lastSteps.size(), 1u);
  const PlanStep& step = lastSteps.front();
  EXPECT_EQ(step.Offset / FoxNodeSize, (step.Offset + step.New.size() - 1) / FoxNodeSize) << "within one node";
  const std::string after = ReadFileBytes(path);
  ASSERT_EQ(after.size(), before.size());
  for (size_t at = 0; at < after.size(); at += FoxNodeSize) {
    if (at / FoxNodeSize != step.Offset / FoxNodeSize) {
      EXPECT_EQ(after.substr(at, FoxNodeSize), before.substr(at, FoxNodeSize)) << at;
    }
  }
  ExpectModel();
}

// What the writer refuses, with the reason, and nothing changed: a tag
// whose header no longer says what the index file said when it was
// opened, a key not of the tag's length, a root outside the file.
TEST_F(FoxWriterTest, RefusesPagesNotAsTheFileSaidAndChangesNothing) {
  WriteIdx({"NAME", 10});
  const KeyMaker names("NAME", 10);
  for (int n = 1; n <= 5; ++n) Insert(names.Key("R" + std::to_string(n)), n);
  const std::string original = ReadFileBytes(path);
  struct Refusal {
    const char* Name;
    std::function<void(FoxWriterTest&, IndexFile&, std::string& bytes, std::string& key)> Spoil;
    const char* Why;
  };
  const Refusal refusals[] = {
      {"key length", [](FoxWriterTest&, IndexFile&, std::string& bytes, std::string&) { bytes[12] = 12; },
       "the index was changed by another program"},
      {"expression",
       [](FoxWriterTest&, IndexFile&, std::string& bytes, std::string&) { bytes.replace(512, 4, "CITY"); },
       "the index was changed by another program"},
      {"order", [](FoxWriterTest&, IndexFile&, std::string& bytes, std::string&) { bytes[502] = 1; },
       "the index was changed by another program"},
      {"key size", [](FoxWriterTest&, IndexFile&, std::string&, std::string& key) { key.pop_back(); },
       "a key of 9 bytes for a tag of 10"},
      {"root", [](FoxWriterTest&, IndexFile&, std::string& bytes, std::string&) { bytes[1] = 0x70; },
       "the tag's header: the root node's offset is not a node of the file"},
      {"key type",
       [](FoxWriterTest&, IndexFile& index, std::string&, std::string&) {
         index.Tags[0].KeyType = IndexKeyType::Unknown;
       },
       "the type of the tag's keys is not known"},
      {"node", [](FoxWriterTest&, IndexFile&, std::string& bytes, std::string&) { bytes[1024] = 9; },
       "the node at 1024: a node's attributes (9) are not those of a FoxPro node"},
  };
  for (const Refusal& r : refusals) {
    std::ofstream(path, std::ios::binary) << original;
    Open();
    std::string bytes = original;
    std::string key = names.Key("R9");
    r.Spoil(*this, file, bytes, key);
    std::ofstream(path, std::ios::binary | std::ios::in) << bytes;
    IndexPageSet pages(file.Handle, file.Size);
    Text refused;
    EXPECT_FALSE(TagWriterFor(file.Format)->Insert(file, 0, pages, {key, 9}, refused)) << r.Name;
    EXPECT_EQ(refused, r.Why) << r.Name;
    bool removed = true;
    EXPECT_FALSE(TagWriterFor(file.Format)->Remove(file, 0, pages, {key, 1}, removed, refused)) << r.Name;
    EXPECT_FALSE(removed);
    EXPECT_TRUE(pages.Steps(1).empty()) << r.Name;
  }
}

// Random inserts and removes against the model: small keys of few
// letters, so that equal keys, splits, emptied nodes and reused ones all
// come up; the tree is checked every so often and at the end.
TEST_F(FoxWriterTest, RandomChangesKeepTheTagAsTheModel) {
  WriteIdx({"NAME", 10});
  const KeyMaker names("NAME", 10);
  std::mt19937 random(23);
  std::vector<TagEntry> present;
  uint32_t nextRecord = 1;
  for (int step = 1; step <= 3000; ++step) {
    if (present.empty() || random() % 100 < 60) {
      std::string text;
      for (unsigned i = 0, n = 1 + random() % 6; i < n; ++i) text += static_cast<char>('A' + random() % 3);
      const TagEntry entry{names.Key(text), nextRecord++};
      Insert(entry.Key, entry.Record);
      present.push_back(entry);
    } else {
      const size_t at = random() % present.size();
      EXPECT_TRUE(Remove(present[at].Key, present[at].Record));
      present.erase(present.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (HasFailure()) break;
    if (step % 500 == 0) {
      ExpectModel();
      CheckTree();
    }
  }
  ExpectModel();
  const TreeFacts facts = CheckTree();
  EXPECT_GE(facts.Depth, 2u);
  ExpectXBaseReadsModel();
}

// The caller changes every tag of a file through one page set and writes
// the file once: Customers.CDX's POSTALCODE and REGION grow and split
// side by side (new nodes for both at the file's end), the other tags and
// the directory stay as they were.
TEST_F(FoxWriterTest, TagsOfOneFileChangeThroughOnePageSet) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(CopyFixture("vfp-northwind/Customers.CDX", "REGION", ' '));
  EXPECT_EQ(TagWriterFor(IndexFormat::Cdx)->FinishFile, nullptr);
  const std::string before = ReadFileBytes(path);
  size_t postal = 0, region = 0, city = 0;
  for (size_t i = 0; i < file.Tags.size(); ++i) {
    if (file.Tags[i].Name == "POSTALCODE") postal = i;
    if (file.Tags[i].Name == "REGION") region = i;
    if (file.Tags[i].Name == "CITY") city = i;
  }
  const auto walk = [this](size_t tag) {
    std::vector<TagEntry> entries;
    EXPECT_EQ(
        WalkTag(file, tag,
                [&entries](const IndexEntry& e) {
                  entries.push_back({std::string(reinterpret_cast<const char*>(e.Key), e.KeyLength), e.RecordNumber});
                  return true;
                })
            .FaultCount,
        0u);
    return entries;
  };
  std::vector<TagEntry> postals = walk(postal), regions = walk(region);
  const std::vector<TagEntry> cities = walk(city);
  const auto place = [](std::vector<TagEntry>& entries, const TagEntry& entry) {
    entries.insert(std::lower_bound(entries.begin(), entries.end(), entry,
                                    [](const TagEntry& a, const TagEntry& b) {
                                      return a.Key < b.Key || (a.Key == b.Key && a.Record < b.Record);
                                    }),
                   entry);
  };
  IndexPageSet pages(file.Handle, file.Size);
  const TagWriter& writer = *TagWriterFor(file.Format);
  Text refused;
  for (uint32_t record = 92; record < 392; ++record) {
    const TagEntry inPostal{Padded(std::to_string(record * 7919 % 100000), 10), record};
    const TagEntry inRegion{Padded("REGION " + std::to_string(record % 37), 15), record};
    ASSERT_TRUE(writer.Insert(file, postal, pages, inPostal, refused)) << refused;
    ASSERT_TRUE(writer.Insert(file, region, pages, inRegion, refused)) << refused;
    place(postals, inPostal);
    place(regions, inRegion);
  }
  CloseIndexFile(file);
  ASSERT_TRUE(WriteStepsToFile(path, pages.Steps(1)));
  Open();
  EXPECT_TRUE(SameEntries(walk(postal), postals));
  EXPECT_TRUE(SameEntries(walk(region), regions));
  EXPECT_TRUE(SameEntries(walk(city), cities));
  const std::string after = ReadFileBytes(path);
  EXPECT_GT(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 1536), before.substr(0, 1536)) << "the directory's header and node";
  EXPECT_EQ(after.substr(file.Tags[city].HeaderOffset, 1536), before.substr(file.Tags[city].HeaderOffset, 1536));
  tag_ = postal;
  model = postals;
  EXPECT_GT(CheckTree().Depth, 1u);
  ExpectXBaseReadsModelOf("POSTALCODE");
  tag_ = region;
  model = regions;
  EXPECT_GT(CheckTree().Depth, 1u);
  ExpectXBaseReadsModelOf("REGION");
}

// Random removes of the fixture's own entries and inserts of new ones on
// TEST10K.CDX's STATE tag: nodes the engine filled emptied, freed and
// taken again, branches split and emptied.
TEST_F(FoxWriterTest, RandomChangesOnAFixtureTag) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(CopyFixture("rdd-10k/TEST10K.CDX", "STATE", ' '));
  std::mt19937 random(2026);
  std::vector<TagEntry> present = model;
  uint32_t nextRecord = 10001;
  for (int step = 1; step <= 1500; ++step) {
    if (random() % 100 < 35) {
      // Keys shared with the fixture's, and new ones.
      std::string key = present[random() % present.size()].Key;
      if (random() % 2) key[1] = static_cast<char>('a' + random() % 26);
      Insert(key, nextRecord);
      present.push_back({key, nextRecord++});
    } else {
      const size_t at = random() % present.size();
      const TagEntry gone = present[at];
      EXPECT_TRUE(Remove(gone.Key, gone.Record));
      present.erase(present.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (HasFailure()) break;
    if (step % 500 == 0) {
      ExpectModel();
      CheckTree();
    }
  }
  // Every entry of a stretch of the tag removed: its leaves are freed.
  for (size_t i = 0; i < 1500; ++i) {
    const TagEntry gone = model[3000];
    EXPECT_TRUE(Remove(gone.Key, gone.Record));
  }
  ExpectModel();
  const TreeFacts facts = CheckTree();
  EXPECT_GT(facts.FreeNodes, 5u);
  ExpectXBaseReadsModel();
}

// X#'s files keep a few keys in an order other than byte by byte
// ("Dickens" before "DiFrancesco" in TEST10K.CDX's LAST): the entries of
// such keys are found and removed all the same.
TEST_F(FoxWriterTest, EntriesOutOfByteOrderAreFoundToBeRemoved) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(CopyFixture("rdd-10k/TEST10K.CDX", "LAST", ' '));
  const std::string key = Padded("DiFrancesco", 20);
  std::vector<uint32_t> records;
  for (const TagEntry& entry : model)
    if (entry.Key == key) records.push_back(entry.Record);
  ASSERT_FALSE(records.empty());
  for (const uint32_t record : records) EXPECT_TRUE(Remove(key, record)) << record;
  ExpectModel();
  CheckTree();
}

// A .cdx written here from the documented layout with the tags no fixture
// has: a descending one of binary keys and a unique one with a FOR
// clause, beside an ascending text tag, all changed through one page set
// as the caller changes them; the directory stays as it was.
TEST_F(FoxWriterTest, WrittenCdxOfDescendingUniqueAndForTags) {
  path = PathOf("tags.cdx");
  std::ofstream(path, std::ios::binary) << EmptyCdx({{"AMOUNT", {"AMOUNT", 8, 0, true}},
                                                     {"NAME", {"NAME", 10}},
                                                     {"ONCE", {"NAME", 10, 0x01, false, 16, "AMOUNT>0"}}});
  const std::string before = ReadFileBytes(path);
  tagName = "AMOUNT";
  trailByte = 0;
  Open();
  ASSERT_EQ(file.Format, IndexFormat::Cdx);
  ASSERT_EQ(file.Tags.size(), 3u);
  EXPECT_TRUE(file.Tags[0].Descending);
  EXPECT_TRUE(file.Tags[2].Unique);
  EXPECT_EQ(file.Tags[2].ForExpression, "AMOUNT>0");
  file.Tags[1].TrailByte = file.Tags[2].TrailByte = ' ';
  const KeyMaker amounts("AMOUNT", 8);
  std::vector<TagEntry> byAmount, byName, once;
  IndexPageSet pages(file.Handle, file.Size);
  const TagWriter& writer = *TagWriterFor(file.Format);
  Text refused;
  for (uint32_t record = 1; record <= 700; ++record) {
    const std::string amount = std::to_string(static_cast<int>(record * 7919 % 2001) - 1000) + ".25";
    const TagEntry a{amounts.Key("", amount), record};
    const TagEntry n{Names().Key("N" + std::to_string(record % 150)), record};
    ASSERT_TRUE(writer.Insert(file, 0, pages, a, refused)) << refused;
    ASSERT_TRUE(writer.Insert(file, 1, pages, n, refused)) << refused;
    byAmount.push_back(a);
    byName.push_back(n);
    if (amount[0] != '-') {
      ASSERT_TRUE(writer.Insert(file, 2, pages, n, refused)) << refused;
      if (std::none_of(once.begin(), once.end(), [&n](const TagEntry& e) { return e.Key == n.Key; })) once.push_back(n);
    }
  }
  const auto inOrder = [](std::vector<TagEntry>& entries, bool descending) {
    std::stable_sort(entries.begin(), entries.end(), [descending](const TagEntry& x, const TagEntry& y) {
      if (x.Key != y.Key) return descending ? x.Key > y.Key : x.Key < y.Key;
      return x.Record < y.Record;
    });
  };
  inOrder(byAmount, true);
  inOrder(byName, false);
  inOrder(once, false);
  CloseIndexFile(file);
  ASSERT_TRUE(WriteStepsToFile(path, pages.Steps(1)));
  Open();
  const std::string after = ReadFileBytes(path);
  EXPECT_EQ(after.substr(0, 1536), before.substr(0, 1536)) << "the directory";
  EXPECT_EQ(after.size() % 512, 0u);
  const struct {
    const char* Name;
    size_t Tag;
    uint8_t Trail;
    std::vector<TagEntry>* Entries;
  } tags[] = {{"AMOUNT", 0, 0, &byAmount}, {"NAME", 1, ' ', &byName}, {"ONCE", 2, ' ', &once}};
  for (const auto& t : tags) {
    tagName = t.Name;
    trailByte = t.Trail;
    Open();
    model = *t.Entries;
    ExpectModel();
    EXPECT_GT(CheckTree().Depth, 1u) << t.Name;
    ExpectXBaseReadsModel();
  }
}

// Nodes with bytes changed at random (a damaged or hostile file): every
// call either does its work or refuses with a reason, never reads or
// writes past a node, never loops.
TEST_F(FoxWriterTest, DamagedNodesAreRefusedOrWorkedWithinBounds) {
  WriteIdx({"NAME", 10});
  for (int n = 0; n < 500; ++n) Insert(NameKey(n % 200), n + 1);
  ASSERT_GT(CheckTree().Depth, 1u);
  const std::string sound = ReadFileBytes(path);
  std::mt19937 random(7);
  size_t refusedCalls = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = sound;
    for (int flips = 1 + random() % 4; flips > 0; --flips) {
      const size_t at = 1024 + random() % (bytes.size() - 1024);
      bytes[at] = static_cast<char>(random() % 4 == 0 ? bytes[at] ^ (1 << random() % 8) : random());
    }
    std::ofstream(path, std::ios::binary) << bytes;
    Open();
    const TagWriter& writer = *TagWriterFor(file.Format);
    IndexPageSet pages(file.Handle, file.Size);
    Text refused;
    const std::string key = NameKey(static_cast<int>(random() % 220));
    const auto record = static_cast<uint32_t>(1 + random() % 520);
    TagEntry found;
    bool removed = false;
    if (!writer.FindKey(file, 0, pages, key, found, refused)) ++refusedCalls;
    if (!writer.Remove(file, 0, pages, {key, record}, removed, refused)) ++refusedCalls;
    if (!writer.Insert(file, 0, pages, {key, record}, refused)) ++refusedCalls;
    for (const PlanStep& step : pages.Steps(1)) EXPECT_LE(step.Offset + step.New.size(), pages.Size());
  }
  EXPECT_GT(refusedCalls, 0u);
}

}  // namespace
