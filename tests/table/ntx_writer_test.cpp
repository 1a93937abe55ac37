// The Clipper index writer: changes applied to empty .ntx files laid out as
// Clipper makes them and to copies of real ones, the page set's steps
// written to the file, then the tag walked by the reader and compared with
// a model of the entries, the tree's shape checked page by page (leaves at
// one depth, no empty page left linked, every page of the file either in the
// tree or on the free list), and XBase::Index reading the same entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

#include "table/byte_order.h"
#include "table/index/index_keys.h"
#include "table/index/ntx_layout.h"
#include "table/index/tag_writer.h"
#include "tests/interop/tool_run.h"
#include "tests/table/index_steps.h"
#include "tests/table/table_fixture.h"
#include "text/table_encoding.h"

namespace {

// The keys a page holds as Clipper sizes its pages: the offset table and
// the items (one more of each than keys) fit in 1024 bytes, and the count is
// even so that a full page splits into two equal halves.
uint16_t MaxItemsFor(uint16_t keyLength) {
  const unsigned itemSize = keyLength + 8u;
  return static_cast<uint16_t>(((NtxPageSize - 2) / (itemSize + 2) - 1) & ~1u);
}

struct NtxHeader {
  uint16_t KeyLength = 10;
  std::string Expression = "NAME";
  bool Unique = false;
  bool Descending = false;
  uint16_t Decimals = 0;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An empty index: the header, then one empty leaf as the root.
void WriteEmptyNtx(const std::string& path, const NtxHeader& header) {
  std::vector<uint8_t> bytes(2 * NtxPageSize, 0);
  const uint16_t maxItems = MaxItemsFor(header.KeyLength);
  const uint16_t itemSize = static_cast<uint16_t>(header.KeyLength + 8);
  PutWord(bytes.data() + NtxSignatureAt, 6);
  PutWord(bytes.data() + NtxUpdateCounterAt, 1);
  PutLong(bytes.data() + NtxRootAt, NtxPageSize);
  PutWord(bytes.data() + NtxItemSizeAt, itemSize);
  PutWord(bytes.data() + NtxKeySizeAt, header.KeyLength);
  PutWord(bytes.data() + NtxKeyDecimalsAt, header.Decimals);
  PutWord(bytes.data() + NtxMaxItemsAt, maxItems);
  PutWord(bytes.data() + NtxHalfPageAt, maxItems / 2);
  std::copy(header.Expression.begin(), header.Expression.end(), bytes.begin() + NtxKeyExpressionAt);
  bytes[NtxUniqueAt] = header.Unique ? 1 : 0;
  bytes[NtxDescendingAt] = header.Descending ? 1 : 0;
  for (uint32_t i = 0; i <= maxItems; ++i)
    PutWord(bytes.data() + NtxPageSize + NtxItemOffsetsAt + 2 * i,
            static_cast<uint16_t>(NtxItemAreaStart(maxItems) + i * itemSize));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct Op {
  bool Insert = true;
  std::string Key;
  uint32_t Record = 0;
};

Op Put(std::string key, uint32_t record) { return {true, std::move(key), record}; }
Op Take(std::string key, uint32_t record) { return {false, std::move(key), record}; }

// The entries a tag should hold, in its order: keys as bytes (the other way
// round for a descending tag), equal keys by record number; a unique tag
// keeps a key's first entry only.
class Model {
 public:
  Model(bool unique, bool descending) : Unique_(unique), Descending_(descending) {}
  void Apply(const Op& op) {
    const auto at = std::lower_bound(Entries_.begin(), Entries_.end(), TagEntry{op.Key, op.Record},
                                     [&](const TagEntry& a, const TagEntry& b) { return Before(a, b); });
    const bool held = at != Entries_.end() && at->Key == op.Key && at->Record == op.Record;
    if (!op.Insert) {
      if (held) Entries_.erase(at);
      return;
    }
    if (held) return;
    if (Unique_ && std::any_of(Entries_.begin(), Entries_.end(), [&](const TagEntry& e) { return e.Key == op.Key; }))
      return;
    Entries_.insert(at, {op.Key, op.Record});
  }
  const std::vector<TagEntry>& Entries() const { return Entries_; }

 private:
  bool Before(const TagEntry& a, const TagEntry& b) const {
    if (a.Key != b.Key) return Descending_ ? a.Key > b.Key : a.Key < b.Key;
    return a.Record < b.Record;
  }

  bool Unique_;
  bool Descending_;
  std::vector<TagEntry> Entries_;
};

std::string Describe(const std::vector<TagEntry>& entries) {
  std::ostringstream out;
  for (const TagEntry& e : entries) {
    std::string key = e.Key;
    while (!key.empty() && key.back() == ' ') key.pop_back();
    out << "[" << key << "] " << e.Record << "\n";
  }
  return out.str();
}

// The ops as one command through the writer, its steps written to the file.
::testing::AssertionResult ApplyCommand(const std::string& path, const std::vector<Op>& ops) {
  IndexFile file;
  Text why;
  if (!OpenIndexFile(path, file, why)) return ::testing::AssertionFailure() << why;
  const TagWriter* writer = TagWriterFor(IndexFormat::Ntx);
  IndexPageSet pages(file.Handle, file.Size);
  bool ok = writer != nullptr;
  for (const Op& op : ops) {
    if (!ok) break;
    if (op.Insert) {
      ok = writer->Insert(file, 0, pages, {op.Key, op.Record}, why);
    } else {
      bool removed = false;
      ok = writer->Remove(file, 0, pages, {op.Key, op.Record}, removed, why);
    }
  }
  ok = ok && writer->FinishFile(file, pages, why);
  const std::vector<PlanStep> steps = pages.Steps(1);
  CloseIndexFile(file);
  if (!ok) return ::testing::AssertionFailure() << "the writer refused: " << why;
  if (!WriteStepsToFile(path, steps)) return ::testing::AssertionFailure() << "the steps were not written";
  return ::testing::AssertionSuccess();
}

std::vector<TagEntry> Walked(const std::string& path, uint64_t& faults) {
  std::vector<TagEntry> entries;
  IndexFile file;
  Text why;
  faults = 1;
  if (!OpenIndexFile(path, file, why) || file.Tags.size() != 1) return entries;
  const TagWalkResult walk = WalkTag(file, 0, [&](const IndexEntry& entry) {
    entries.push_back({std::string(reinterpret_cast<const char*>(entry.Key), entry.KeyLength), entry.RecordNumber});
    return true;
  });
  faults = walk.FaultCount;
  CloseIndexFile(file);
  return entries;
}

// The tree as this test reads its bytes, apart from the reader.
struct Shape {
  size_t Depth = 0;      // levels from the root to the leaves
  size_t TreePages = 0;  // pages reached from the root
  size_t FreePages = 0;  // pages on the free list
  size_t FilePages = 0;  // pages behind the header
  size_t Underfull = 0;  // pages but the root with less than half a page of keys
  uint16_t UpdateCounter = 0;
  uint32_t Root = 0;
  std::string Fault;  // empty when the shape is sound
};

Shape ShapeOf(const std::string& path) {
  Shape shape;
  const std::string bytes = ReadBytes(path);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < NtxPageSize || bytes.size() % NtxPageSize != 0) {
    shape.Fault = "the file is not whole pages";
    return shape;
  }
  shape.FilePages = bytes.size() / NtxPageSize - 1;
  shape.UpdateCounter = Word(data + NtxUpdateCounterAt);
  shape.Root = Long(data + NtxRootAt);
  const uint16_t maxItems = Word(data + NtxMaxItemsAt);
  std::set<uint32_t> seen;
  std::vector<size_t> leafDepths;
  std::vector<std::pair<uint32_t, size_t>> todo{{shape.Root, 1}};
  while (!todo.empty() && shape.Fault.empty()) {
    const auto [page, depth] = todo.back();
    todo.pop_back();
    if (page == 0 || page % NtxPageSize != 0 || page >= bytes.size() || !seen.insert(page).second) {
      shape.Fault = "page " + std::to_string(page) + " is not a fresh page of the file";
      break;
    }
    const uint8_t* at = data + page;
    const uint16_t count = Word(at + NtxKeyCountAt);
    if (count > maxItems) shape.Fault = "a page holds more keys than it has room for";
    if (count == 0 && page != shape.Root) shape.Fault = "an empty page is still linked";
    if (count < maxItems / 2 && page != shape.Root) ++shape.Underfull;
    const uint32_t firstChild = Long(at + Word(at + NtxItemOffsetsAt) + NtxItemChildAt);
    for (uint32_t i = 0; i <= count && shape.Fault.empty(); ++i) {
      const uint32_t child = Long(at + Word(at + NtxItemOffsetsAt + 2 * i) + NtxItemChildAt);
      if ((child == 0) != (firstChild == 0)) shape.Fault = "a page is part leaf, part branch";
      if (child != 0) todo.push_back({child, depth + 1});
    }
    if (firstChild == 0) leafDepths.push_back(depth);
  }
  if (shape.Fault.empty() &&
      std::adjacent_find(leafDepths.begin(), leafDepths.end(), std::not_equal_to<>()) != leafDepths.end())
    shape.Fault = "leaves at different depths";
  shape.Depth = leafDepths.empty() ? 0 : leafDepths.front();
  shape.TreePages = seen.size();
  uint32_t free = Long(data + NtxFreePageAt);
  while (free != 0 && shape.Fault.empty()) {
    if (free % NtxPageSize != 0 || free >= bytes.size() || !seen.insert(free).second) {
      shape.Fault = "the free list holds page " + std::to_string(free) + " twice or outside the file";
      break;
    }
    ++shape.FreePages;
    free = Long(data + free + NtxNextFreeAt);
  }
  if (shape.Fault.empty() && shape.TreePages + shape.FreePages != shape.FilePages)
    shape.Fault = std::to_string(shape.FilePages - shape.TreePages - shape.FreePages) +
                  " pages neither in the tree nor on the free list";
  return shape;
}

bool XBaseInstalled() { return RunTool("perl -MXBase::Index -e 1").Succeeded; }

// The entries XBase::Index reads, as "record keyhex" lines.
std::string XBaseReads(const std::string& path) {
  const ToolResult run =
      RunTool("perl " + ShellQuoted(SourcePath("tests/interop/read_index.pl")) + " " + ShellQuoted(path));
  return run.Succeeded ? run.Output : "failed: " + run.Errors;
}

std::string AsXBaseLines(const std::vector<TagEntry>& entries) {
  static const char digits[] = "0123456789abcdef";
  std::string lines;
  for (const TagEntry& e : entries) {
    lines += std::to_string(e.Record) + " ";
    for (unsigned char ch : e.Key) {
      lines += digits[ch >> 4];
      lines += digits[ch & 15];
    }
    lines += "\n";
  }
  return lines;
}

class NtxWriterTest : public TableTest {
 protected:
  // Applies each command, then walks and checks the result against model.
  void Run(const std::string& path, Model& model, const std::vector<std::vector<Op>>& commands) {
    for (size_t n = 0; n < commands.size(); ++n) {
      SCOPED_TRACE("command " + std::to_string(n + 1));
      const uint16_t counterBefore = ShapeOf(path).UpdateCounter;
      const std::string before = ReadBytes(path);
      ASSERT_TRUE(ApplyCommand(path, commands[n]));
      const bool changed = ReadBytes(path) != before;
      for (const Op& op : commands[n]) model.Apply(op);
      Check(path, model);
      if (HasFatalFailure()) return;
      EXPECT_EQ(ShapeOf(path).UpdateCounter, static_cast<uint16_t>(counterBefore + (changed ? 1 : 0)))
          << "a command that changes the index raises the update counter once";
    }
  }
  void Check(const std::string& path, const Model& model) {
    uint64_t faults = 0;
    const std::vector<TagEntry> walked = Walked(path, faults);
    ASSERT_EQ(faults, 0u);
    const std::vector<TagEntry>& expected = model.Entries();
    size_t same = 0;
    while (same < walked.size() && same < expected.size() && walked[same].Key == expected[same].Key &&
           walked[same].Record == expected[same].Record)
      ++same;
    if (same != walked.size() || same != expected.size()) {
      const auto part = [&](const std::vector<TagEntry>& all) {
        const size_t from = same < 3 ? 0 : same - 3;
        return Describe({all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                         all.begin() + static_cast<std::ptrdiff_t>(std::min(same + 3, all.size()))});
      };
      FAIL() << "the walk differs from the model at entry " << same << " of " << expected.size() << "\nwalked:\n"
             << part(walked) << "expected:\n"
             << part(expected);
    }
    const Shape shape = ShapeOf(path);
    ASSERT_EQ(shape.Fault, "");
  }
  std::string Key(const std::string& text, uint16_t length) const {
    std::string key = text;
    key.resize(length, ' ');
    return key;
  }
};

// The named changes, each from an empty index of small pages, so that a few
// keys fill a page: the expected shape after the last command tells that
// the split, the new root or the freed page happened.
TEST_F(NtxWriterTest, CaseTableOfChanges) {
  constexpr uint16_t Long = 100;  // 8 keys a page, 4 a half
  ASSERT_EQ(MaxItemsFor(Long), 8);
  std::vector<Op> nine;  // A01..A09, records 1..9
  for (uint32_t i = 1; i <= 9; ++i) nine.push_back(Put("A0" + std::to_string(i), i));
  std::vector<Op> fifty;
  for (uint32_t i = 1; i <= 50; ++i) fifty.push_back(Put("B" + std::to_string(100 + i), i));
  std::vector<Op> fiftyBackwards(fifty.rbegin(), fifty.rend());
  std::vector<Op> fiftyOut;  // the first thirty of the fifty again
  for (uint32_t i = 1; i <= 30; ++i) fiftyOut.push_back(Take("B" + std::to_string(100 + i), i));
  std::vector<Op> emptyOut;  // the root's entry and the leaves of the nine again
  for (uint32_t i = 1; i <= 9; ++i) emptyOut.push_back(Take("A0" + std::to_string(i), i));

  struct Case {
    const char* Name;
    NtxHeader Header;
    std::vector<std::vector<Op>> Commands;  // each one command, in one page set
    size_t Depth;
    size_t TreePages;
    size_t FreePages;
  };
  const Case cases[] = {
      {"the first key: into an empty root leaf", {Long}, {{Put("M", 5)}}, 1, 1, 0},
      {"key moved to first place",
       {Long},
       {{Put("M", 1), Put("N", 2), Put("O", 3)}, {Take("O", 3), Put("A", 3)}},
       1,
       1,
       0},
      {"key moved to last place",
       {Long},
       {{Put("M", 1), Put("N", 2), Put("O", 3)}, {Take("M", 1), Put("Z", 1)}},
       1,
       1,
       0},
      {"key moved to the middle",
       {Long},
       {{Put("M", 1), Put("N", 2), Put("O", 3)}, {Take("O", 3), Put("MM", 3)}},
       1,
       1,
       0},
      {"a full root leaf splits under a new root", {Long}, {nine}, 2, 3, 0},
      {"a full leaf splits into its parent",
       {Long},
       {nine, {Put("A10", 10), Put("A11", 11), Put("A12", 12), Put("A13", 13)}, {Put("A14", 14)}},
       2,
       4,
       0},
      {"branch pages split and the root grows twice", {Long}, {fifty}, 3, 13, 0},
      {"the same from the other end", {Long}, {fiftyBackwards}, 3, 13, 0},
      {"an entry leaves a branch page: the entry before it from a leaf, the leaf refilled from its sibling",
       {Long},
       {nine, {Put("A10", 10), Put("A11", 11), Put("A12", 12)}, {Take("A05", 5)}},
       2,
       3,
       0},
      {"a leaf below half merges with its sibling and the root gives way", {Long}, {nine, {Take("A01", 1)}}, 1, 1, 2},
      {"a branch page below half merges too", {Long}, {fifty, fiftyOut}, 2, 5, 8},
      {"every entry leaves: pages emptied, unlinked and freed", {Long}, {nine, emptyOut}, 1, 1, 2},
      {"a freed page is taken again before the file grows", {Long}, {nine, emptyOut, nine}, 2, 3, 0},
      {"equal keys in record order",
       {Long},
       {{Put("D", 9), Put("D", 2), Put("D", 5), Put("C", 7), Put("D", 1)}},
       1,
       1,
       0},
      {"an entry held already is left as it is", {Long}, {{Put("D", 2), Put("D", 2)}}, 1, 1, 0},
      {"removing an entry the tag does not hold changes nothing",
       {Long},
       {{Put("D", 2)}, {Take("D", 3), Take("E", 2)}},
       1,
       1,
       0},
      {"unique: a key held keeps its first record",
       {Long, "NAME", true},
       {{Put("D", 4), Put("D", 2), Put("E", 1)}},
       1,
       1,
       0},
      {"descending: greatest first", {Long, "NAME", false, true}, {nine, {Put("A00", 10), Put("Z", 11)}}, 2, 3, 0},
      {"blank keys", {Long}, {{Put("", 3), Put("", 1), Put("A", 2), Put("", 2)}}, 1, 1, 0},
  };
  const bool xbase = XBaseInstalled();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PathOf("case.ntx");
    std::filesystem::remove(path);
    WriteEmptyNtx(path, c.Header);
    Model model(c.Header.Unique, c.Header.Descending);
    std::vector<std::vector<Op>> commands = c.Commands;
    for (auto& command : commands)
      for (Op& op : command) op.Key = Key(op.Key, c.Header.KeyLength);
    Run(path, model, commands);
    if (HasFatalFailure()) return;
    const Shape shape = ShapeOf(path);
    EXPECT_EQ(shape.Depth, c.Depth);
    EXPECT_EQ(shape.TreePages, c.TreePages);
    EXPECT_EQ(shape.FreePages, c.FreePages);
    EXPECT_EQ(shape.Underfull, 0u);
    if (xbase) {
      EXPECT_EQ(XBaseReads(path), AsXBaseLines(model.Entries()));
    }
  }
  if (!xbase) GTEST_SKIP() << "libdbd-xbase-perl is not installed: XBase::Index did not read the results";
}

// Random commands of one to three changes against the model, on pages of
// two keys (the deepest trees, every split and unlink path) and of eight,
// with duplicates and a descending tag among them.
TEST_F(NtxWriterTest, RandomChangesAgreeWithAModel) {
  struct Setting {
    NtxHeader Header;
    int Commands;
    unsigned Seed;
    size_t Entries;  // about as many as the tag holds once grown
    size_t Depth;    // the depth it reaches at least
  };
  const Setting settings[] = {
      {{250}, 700, 1, 60, 4},
      {{100}, 700, 2, 60, 3},
      {{100, "NAME", false, true}, 500, 3, 60, 3},
      {{4}, 800, 4, 400, 2},
  };
  const bool xbase = XBaseInstalled();
  for (const Setting& setting : settings) {
    SCOPED_TRACE("key length " + std::to_string(setting.Header.KeyLength) + " seed " + std::to_string(setting.Seed));
    const std::string path = PathOf("random.ntx");
    std::filesystem::remove(path);
    WriteEmptyNtx(path, setting.Header);
    Model model(setting.Header.Unique, setting.Header.Descending);
    std::mt19937 random(setting.Seed);
    size_t deepest = 0;
    for (int n = 0; n < setting.Commands; ++n) {
      std::vector<Op> command;
      const int changes = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < changes; ++i) {
        const bool shrink = model.Entries().size() > setting.Entries && random() % 2 == 0;
        if ((shrink || random() % 3 == 0) && !model.Entries().empty()) {
          const TagEntry& gone = model.Entries()[random() % model.Entries().size()];
          command.push_back(Take(gone.Key, gone.Record));
        } else {
          command.push_back(
              Put(Key("K" + std::to_string(random() % (setting.Entries * 2 / 3)), setting.Header.KeyLength),
                  1 + static_cast<uint32_t>(random() % (setting.Entries * 5))));
        }
      }
      ASSERT_TRUE(ApplyCommand(path, command)) << "command " << n;
      for (const Op& op : command) model.Apply(op);
      ASSERT_NO_FATAL_FAILURE(Check(path, model)) << "command " << n;
      const Shape shape = ShapeOf(path);
      deepest = std::max(deepest, shape.Depth);
      ASSERT_EQ(shape.Underfull, 0u) << "command " << n;
    }
    EXPECT_GE(deepest, setting.Depth);
    if (xbase) {
      EXPECT_EQ(XBaseReads(path), AsXBaseLines(model.Entries()));
    }
  }
  if (!xbase) GTEST_SKIP() << "libdbd-xbase-perl is not installed: XBase::Index did not read the results";
}

// Numbers (negative ones among them) and dates from a table's records,
// keyed as Clipper keys them: the walk gives the records in the order of
// their values, equal values in record order.
TEST_F(NtxWriterTest, NumberAndDateKeysFromRecords) {
  DbfBuilder builder;
  builder.Fields = {{"AMOUNT", 'N', 8, 2}, {"WHEN", 'D', 8, 0}};
  const std::vector<std::pair<std::string, std::string>> values = {
      {"12.50", "19991231"}, {"-3.25", "20000101"}, {"0.00", "19000101"},  {"-100.00", ""},
      {"", "19991231"},      {"7.00", "20241129"},  {"-3.25", "18991231"}, {"99999.99", "19700101"},
      {"-0.01", "20000229"}, {"12.50", ""},         {"1.00", "19991230"},  {"-99999.9", "19991231"},
  };
  for (const auto& [amount, when] : values) builder.Records.push_back({' ', {amount, when}});
  const std::string table = Write(builder);
  ASSERT_EQ(OpenBase(base, table, BaseAccess::ReadOnly), BaseError::Ok);

  struct Tag {
    const char* Expression;
    uint16_t Decimals;
    std::vector<uint32_t> Order;  // the records in key order
  };
  // Blank numbers key as zero; blank dates as blanks, before every date.
  const Tag tags[] = {
      {"AMOUNT", 2, {12, 4, 2, 7, 9, 3, 5, 11, 6, 1, 10, 8}},
      {"WHEN", 0, {4, 10, 7, 3, 8, 11, 1, 5, 12, 2, 9, 6}},
  };
  for (const Tag& tag : tags) {
    SCOPED_TRACE(tag.Expression);
    const std::string path = PathOf(std::string(tag.Expression) + ".ntx");
    WriteEmptyNtx(path, {8, tag.Expression, false, false, tag.Decimals});
    IndexFile file;
    Text why;
    ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
    const TagKeys keys = PrepareTagKeys(file.Tags[0].KeyExpression, "", KeyLayoutOf(file, file.Tags[0]), base.Fields,
                                        *EncodingOfNumber(DefaultCodePage()));
    CloseIndexFile(file);
    ASSERT_TRUE(keys.Reproducible) << keys.Reason;
    Model model(false, false);
    std::vector<std::vector<Op>> commands;
    for (int32_t n = 1; n <= static_cast<int32_t>(values.size()); ++n) {
      ASSERT_EQ(ReadRecord(base, n), BaseError::Ok);
      const RecordView record{base.RecordBuffer.data(), base.RecordBuffer.size(), &base.Fields};
      std::string key, problem;
      ASSERT_EQ(RecordKey(keys, record, key, problem), KeyOutcome::Key) << problem;
      commands.push_back({Put(key, static_cast<uint32_t>(n))});
    }
    Run(path, model, commands);
    std::vector<uint32_t> order;
    for (const TagEntry& entry : model.Entries()) order.push_back(entry.Record);
    EXPECT_EQ(order, tag.Order);
  }
}

std::string Xsharp(const std::string& relative) { return FixturesDir() + "/peers/xsharp/" + relative; }

// Copies of the three indexes of TEST10K.DBF, written by another engine
// with full leaves: entries taken out (some from branch pages) and put in
// (new keys, keys held already, records past the table's end), the walk
// always the model's, XBase::Index reading the same, and a single change
// touching only the pages it needs.
TEST_F(NtxWriterTest, Test10kIndexesChanged) {
  REQUIRE_FIXTURES();
  const bool xbase = XBaseInstalled();
  for (const char* name : {"10kState.ntx", "10kDate.ntx", "10kSalary.ntx"}) {
    SCOPED_TRACE(name);
    const std::string path = PathOf(name);
    std::filesystem::copy_file(Xsharp(std::string("rdd-10k/") + name), path);
    uint64_t faults = 0;
    const std::vector<TagEntry> original = Walked(path, faults);
    ASSERT_EQ(faults, 0u);
    ASSERT_GT(original.size(), 5000u);
    const Shape start = ShapeOf(path);
    ASSERT_EQ(start.Fault, "");
    Model model(false, false);
    for (const TagEntry& entry : original) model.Apply(Put(entry.Key, entry.Record));
    ASSERT_EQ(Describe(model.Entries()), Describe(original)) << "equal keys stand in record order";

    // One entry in: a full leaf splits; every page but the leaf, the new
    // page, the parent and the header is as it was.
    const std::string before = ReadBytes(path);
    const TagEntry& some = original[original.size() / 3];
    Run(path, model, {{Put(some.Key, 20001)}});
    if (HasFatalFailure()) return;
    const std::string after = ReadBytes(path);
    EXPECT_LE(after.size(), before.size() + NtxPageSize);
    size_t pagesChanged = 0;
    for (size_t at = 0; at < before.size(); at += NtxPageSize)
      pagesChanged += before.compare(at, NtxPageSize, after, at, NtxPageSize) != 0 ? 1 : 0;
    EXPECT_LE(pagesChanged, 3u) << "the leaf, its parent and the header";

    std::mt19937 random(7);
    std::vector<std::vector<Op>> commands;
    for (int n = 0; n < 100; ++n) {
      std::vector<Op> command;
      for (int i = 0; i < 3; ++i) {
        const TagEntry& gone = original[random() % original.size()];
        command.push_back(Take(gone.Key, gone.Record));
      }
      const TagEntry& like = original[random() % original.size()];
      command.push_back(Put(like.Key, 10001 + static_cast<uint32_t>(n)));
      if (n % 2 == 0) command.push_back(Put(std::string(like.Key.size(), n % 4 == 0 ? '0' : 'Z'), 11000 + n));
      commands.push_back(command);
    }
    commands.push_back({Take(original.front().Key, original.front().Record)});
    commands.push_back({Take(original.back().Key, original.back().Record)});
    Run(path, model, commands);
    if (HasFatalFailure()) return;
    EXPECT_EQ(ShapeOf(path).Depth, start.Depth);
    if (xbase) {
      EXPECT_EQ(XBaseReads(path), AsXBaseLines(model.Entries()));
    }
  }
  if (!xbase) GTEST_SKIP() << "libdbd-xbase-perl is not installed: XBase::Index did not read the results";
}

// Every item of every page, as this test reads the bytes: for changing
// pages by hand.
template <typename Visit>
void ForEachItem(std::string& bytes, Visit visit) {
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  const uint16_t maxItems = Word(data + NtxMaxItemsAt);
  const uint16_t keyLength = Word(data + NtxKeySizeAt);
  for (size_t page = NtxPageSize; page + NtxPageSize <= bytes.size(); page += NtxPageSize) {
    const uint16_t count = Word(data + page + NtxKeyCountAt);
    for (uint32_t i = 0; i < count && count <= maxItems; ++i) {
      uint8_t* item = data + page + Word(data + page + NtxItemOffsetsAt + 2 * i);
      visit(page, i, item, std::string(reinterpret_cast<const char*>(item + NtxItemKeyAt), keyLength));
    }
  }
}

// Pages whose equal keys are not in record order (another engine's
// insertions may leave them so): each entry is still found and taken out.
TEST_F(NtxWriterTest, EqualKeysOutOfRecordOrderAreStillFound) {
  const std::string path = PathOf("equal.ntx");
  WriteEmptyNtx(path, {250});
  std::vector<Op> puts;
  for (uint32_t record = 1; record <= 40; ++record) puts.push_back(Put(Key(record % 4 == 0 ? "E" : "D", 250), record));
  ASSERT_TRUE(ApplyCommand(path, puts));
  std::string bytes = ReadBytes(path);
  ForEachItem(bytes, [](size_t, uint32_t, uint8_t* item, const std::string& key) {
    if (key[0] == 'D') PutLong(item + NtxItemRecordAt, 100 - Long(item + NtxItemRecordAt));
  });
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<Op> takes;
  for (uint32_t record = 1; record <= 40; ++record)
    if (record % 4 != 0) takes.push_back(Take(Key("D", 250), 100 - record));
  ASSERT_TRUE(ApplyCommand(path, takes));
  Model model(false, false);
  for (uint32_t record = 4; record <= 40; record += 4) model.Apply(Put(Key("E", 250), record));
  Check(path, model);
}

// Pages not as the format lays them out, and a header that is no longer
// the one the file was opened with: the writer refuses, saying why, and
// nothing is written.
TEST_F(NtxWriterTest, HostilePagesAreRefused) {
  const std::string good = PathOf("good.ntx");
  WriteEmptyNtx(good, {100});
  std::vector<Op> puts;
  for (uint32_t record = 1; record <= 30; ++record) puts.push_back(Put(Key("K" + std::to_string(record), 100), record));
  ASSERT_TRUE(ApplyCommand(good, puts));
  const std::string bytes = ReadBytes(good);
  const uint32_t root = Long(reinterpret_cast<const uint8_t*>(bytes.data()) + NtxRootAt);
  const auto rootSlot = [&](uint32_t i) {
    return root + Word(reinterpret_cast<const uint8_t*>(bytes.data()) + root + NtxItemOffsetsAt + 2 * i);
  };
  struct Case {
    const char* Name;
    size_t At;
    std::string Bytes;
    const char* Why;  // part of the refusal
  };
  const auto le32 = [](uint32_t value) {
    std::string text(4, '\0');
    PutLong(reinterpret_cast<uint8_t*>(text.data()), value);
    return text;
  };
  const Case cases[] = {
      {"a child leading back to the root", rootSlot(0) + NtxItemChildAt, le32(root), "loop"},
      {"a child inside a page", rootSlot(0) + NtxItemChildAt, le32(NtxPageSize + 12), "not a page of the file"},
      {"a child past the end", rootSlot(0) + NtxItemChildAt, le32(1u << 30), "not a page of the file"},
      {"a key count past the page", root + NtxKeyCountAt, std::string("\x40\x00", 2), "more than"},
      {"two item slots overlapping", root + NtxItemOffsetsAt + 2, bytes.substr(root + NtxItemOffsetsAt, 2), "overlap"},
      {"a root that is not a page", NtxRootAt, le32(100), "root"},
      {"a key expression changed since the file was opened", NtxKeyExpressionAt, "CITY", "another program"},
      {"a key size changed since", NtxKeySizeAt, std::string("\x09\x00", 2), "another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = PathOf("hostile.ntx");
    std::string changed = bytes;
    changed.replace(c.At, c.Bytes.size(), c.Bytes);
    std::ofstream(path, std::ios::binary).write(changed.data(), static_cast<std::streamsize>(changed.size()));
    IndexFile file;
    Text why;
    ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
    // The header as it was when the file was opened, for the cases that
    // change it behind the opened file.
    if (c.At < NtxPageSize)
      file.Tags = [&] {
        IndexFile first;
        Text ignored;
        OpenIndexFile(good, first, ignored);
        CloseIndexFile(first);
        return first.Tags;
      }();
    IndexPageSet pages(file.Handle, file.Size);
    const TagWriter& writer = *TagWriterFor(IndexFormat::Ntx);
    bool removed = false;
    TagEntry found;
    const bool inserted = writer.Insert(file, 0, pages, {Key("K0", 100), 99}, why);
    EXPECT_FALSE(inserted);
    EXPECT_NE(why.find(c.Why), std::string::npos) << why;
    why.clear();
    EXPECT_FALSE(writer.Remove(file, 0, pages, {Key("K1", 100), 1}, removed, why) &&
                 writer.FindKey(file, 0, pages, Key("K1", 100), found, why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(pages.Changed());
    CloseIndexFile(file);
  }
}

// A free list that leads outside the file is let go: the new page is taken
// at the file's end.
TEST_F(NtxWriterTest, AFreeListOutsideTheFileIsNotFollowed) {
  const std::string path = PathOf("free.ntx");
  WriteEmptyNtx(path, {100});
  std::string bytes = ReadBytes(path);
  PutLong(reinterpret_cast<uint8_t*>(bytes.data()) + NtxFreePageAt, 1u << 20);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Model model(false, false);
  std::vector<Op> nine;
  for (uint32_t i = 1; i <= 9; ++i) nine.push_back(Put(Key("A" + std::to_string(i), 100), i));
  Run(path, model, {nine});
  const Shape shape = ShapeOf(path);
  EXPECT_EQ(shape.TreePages, 3u);
  EXPECT_EQ(shape.FilePages, 3u);
}

// FindKey gives a key's first entry in the tag's order, wherever in the
// tree the equal keys lie (branch pages hold entries too), and record 0 for
// a key the tag does not hold.
TEST_F(NtxWriterTest, FindKeyGivesTheFirstEntryOfAKey) {
  for (const bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    const std::string path = PathOf("find.ntx");
    std::filesystem::remove(path);
    WriteEmptyNtx(path, {250, "NAME", false, descending});
    std::vector<Op> puts;
    for (uint32_t record = 60; record >= 1; --record)
      puts.push_back(Put(Key(std::string(1, static_cast<char>('A' + record % 5)), 250), record));
    ASSERT_TRUE(ApplyCommand(path, puts));
    ASSERT_GE(ShapeOf(path).Depth, 3u);
    IndexFile file;
    Text why;
    ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
    IndexPageSet pages(file.Handle, file.Size);
    const TagWriter& writer = *TagWriterFor(IndexFormat::Ntx);
    const struct {
      char Key;
      uint32_t First;
    } keys[] = {{'A', 5}, {'B', 1}, {'C', 2}, {'E', 4}, {'F', 0}, {' ', 0}};
    for (const auto& k : keys) {
      TagEntry found;
      ASSERT_TRUE(writer.FindKey(file, 0, pages, Key(std::string(1, k.Key), 250), found, why)) << why;
      EXPECT_EQ(found.Record, k.First) << k.Key;
    }
    EXPECT_FALSE(pages.Changed());
    CloseIndexFile(file);
  }
}

// Pages whose free item slots hold no offsets (a writer that set only the
// offsets in use): each is laid out afresh before it takes a new entry.
TEST_F(NtxWriterTest, PagesWithoutFreeSlotOffsetsTakeEntries) {
  const std::string path = PathOf("slots.ntx");
  WriteEmptyNtx(path, {100});
  Model model(false, false);
  std::vector<Op> puts;
  for (uint32_t record = 1; record <= 30; ++record) puts.push_back(Put(Key("K" + std::to_string(record), 100), record));
  Run(path, model, {puts});
  std::string bytes = ReadBytes(path);
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  const uint16_t maxItems = Word(data + NtxMaxItemsAt);
  for (size_t page = NtxPageSize; page < bytes.size(); page += NtxPageSize) {
    for (uint32_t i = Word(data + page + NtxKeyCountAt) + 1u; i <= maxItems; ++i)
      PutWord(data + page + NtxItemOffsetsAt + 2 * i, 0);
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<std::vector<Op>> commands;
  for (uint32_t record = 31; record <= 60; ++record)
    commands.push_back({Put(Key("K" + std::to_string(record % 7), 100), record),
                        Take(Key("K" + std::to_string(record - 30), 100), record - 30)});
  Run(path, model, commands);
}

}  // namespace
