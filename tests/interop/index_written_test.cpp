// NDX, MDX and FoxBASE IDX files written here from their documented layouts (no program
// on the machine writes them) over a table of numbered records: the reader
// walks them as XBase::Index reads them, and --check finds them current, or
// stale once a key field changes. Hostile variants of real and written
// index files: the reader reports them, never hangs, and nothing changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "table/index/index_file.h"
#include "table/table_check.h"
#include "tests/interop/index_entries.h"
#include "tests/interop/tool_run.h"
#include "tests/support/dbase_index_files.h"
#include "tests/support/dbase_writer_harness.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

// The NAME keys of NumberedTable(count): "R<n>" padded to 10, in key order.
std::vector<KeyedRecord> NameKeys(int count) {
  std::vector<KeyedRecord> keys;
  for (int n = 1; n <= count; ++n) {
    std::string key = "R" + std::to_string(n);
    key.resize(10, ' ');
    keys.push_back({key, static_cast<uint32_t>(n)});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const KeyedRecord& a, const KeyedRecord& b) { return a.Key < b.Key; });
  return keys;
}

// The QTY keys of NumberedTable(count) as an NDX stores numbers: doubles.
std::vector<KeyedRecord> QuantityKeys(int count) {
  std::vector<KeyedRecord> keys;
  for (int n = 1; n <= count; ++n) {
    const double value = n;
    std::string key(8, '\0');
    std::memcpy(key.data(), &value, 8);
    keys.push_back({key, static_cast<uint32_t>(n)});
  }
  return keys;
}

// A FoxBASE .idx (whole keys, 512-byte nodes): leaves of (key, record
// number big-endian), then a root branch of (key, child offset).
std::string OldIdxFile(const std::vector<KeyedRecord>& keys, uint16_t perNode) {
  const auto putBig = [](std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xff);
  };
  std::vector<std::string> nodes;
  std::vector<std::string> lastKeys;
  for (size_t start = 0; start < keys.size(); start += perNode) {
    std::string node(512, '\0');
    const size_t count = std::min<size_t>(perNode, keys.size() - start);
    PutWord(node, 0, 2);
    PutWord(node, 2, static_cast<uint16_t>(count));
    PutLongAt(node, 4, 0xffffffff);
    PutLongAt(node, 8, 0xffffffff);
    for (size_t i = 0; i < count; ++i) {
      PutText(node, 12 + i * 14, keys[start + i].Key);
      putBig(node, 12 + i * 14 + 10, keys[start + i].Record);
    }
    nodes.push_back(node);
    lastKeys.push_back(keys[start + count - 1].Key);
  }
  std::string root(512, '\0');
  PutWord(root, 0, 1);
  PutWord(root, 2, static_cast<uint16_t>(nodes.size()));
  PutLongAt(root, 4, 0xffffffff);
  PutLongAt(root, 8, 0xffffffff);
  for (size_t i = 0; i < nodes.size(); ++i) {
    PutText(root, 12 + i * 14, lastKeys[i]);
    putBig(root, 12 + i * 14 + 10, static_cast<uint32_t>(512 * (i + 1)));
  }
  std::string header(512, '\0');
  PutLongAt(header, 0, static_cast<uint32_t>(512 * (nodes.size() + 1)));
  PutLongAt(header, 4, 0xffffffff);
  PutLongAt(header, 8, static_cast<uint32_t>(512 * (nodes.size() + 2)));
  PutWord(header, 12, 10);
  PutText(header, 16, "NAME");
  std::string file = header;
  for (const std::string& node : nodes) file += node;
  return file + root;
}

std::vector<Entry> Expected(const std::vector<KeyedRecord>& keys) {
  std::vector<Entry> entries;
  for (const KeyedRecord& key : keys) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char ch : key.Key) {
      hex += digits[static_cast<uint8_t>(ch) >> 4];
      hex += digits[static_cast<uint8_t>(ch) & 15];
    }
    entries.push_back({hex, key.Record});
  }
  return entries;
}

// XBase::Index's reading of the file: record numbers in key order, and the
// keys (character keys as their bytes, numbers as it prints them).
std::string XBaseReading(const std::string& path, const std::string& tag) {
  const std::string script = "use XBase::Index; my $i = XBase::Index->new($ARGV[0], " +
                             std::string(tag.empty() ? "" : "tag => $ARGV[1], ") +
                             "type => 'C') or die XBase::Index->errstr; $i->prepare_select; "
                             "while (my ($k, $v) = $i->fetch) { print \"$v $k\\n\" }";
  const ToolResult run =
      RunTool("perl -e " + ShellQuoted(script) + " " + ShellQuoted(path) + (tag.empty() ? "" : " " + tag));
  EXPECT_TRUE(run.Succeeded) << run.Errors;
  return run.Output;
}

std::string OursAsXBasePrints(const std::vector<KeyedRecord>& keys, bool numeric) {
  std::ostringstream out;
  for (const KeyedRecord& key : keys) {
    if (numeric) {
      double value = 0;
      std::memcpy(&value, key.Key.data(), 8);
      out << key.Record << " " << value << "\n";
    } else {
      out << key.Record << " " << key.Key << "\n";
    }
  }
  return out.str();
}

std::string WriteNumberedTable(const std::string& folder, int count) {
  return NumberedTable(count).WriteTo(folder + "/numbered.dbf");
}

bool CheckSays(const std::vector<CheckFinding>& findings, CheckLevel level, const std::string& start) {
  return std::any_of(findings.begin(), findings.end(), [&](const CheckFinding& finding) {
    return finding.Level == level && finding.Text.rfind(start, 0) == 0;
  });
}

TEST(WrittenIndexes, NdxMdxAndIdxReadAsXBaseIndexReadsThem) {
  const bool xbase = RunTool("perl -MXBase::Index -e 1").Succeeded;
  const std::string folder = ScratchDir("written_indexes");
  const std::string table = WriteNumberedTable(folder, 60);
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<KeyedRecord> Keys;
    bool Numeric;
    IndexFormat Format;
  };
  const Case cases[] = {
      {"name.ndx", NdxFile("NAME", NameKeys(60), false, 25), NameKeys(60), false, IndexFormat::Ndx},
      {"qty.ndx", NdxFile("QTY", QuantityKeys(60), true, 25), QuantityKeys(60), true, IndexFormat::Ndx},
      {"numbered.mdx", MdxFile(NameKeys(60), 25), NameKeys(60), false, IndexFormat::Mdx},
      {"name.idx", OldIdxFile(NameKeys(60), 25), NameKeys(60), false, IndexFormat::Idx},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder + "/" + c.Name;
    WriteFileBytes(path, c.Bytes);
    IndexFile file;
    Text why;
    ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
    ASSERT_EQ(file.Format, c.Format);
    ASSERT_EQ(file.NotUnderstood, "");
    ASSERT_EQ(file.Tags.size(), 1u);
    EXPECT_EQ(file.Tags[0].NotUnderstood, "");
    const TagEntries ours = ReadTagEntries(file, 0, false);
    EXPECT_EQ(ours.Faults, 0u);
    EXPECT_EQ(ours.Entries, Expected(c.Keys));
    if (xbase) {
      const std::string tag = c.Format == IndexFormat::Mdx ? "NAME" : "";
      EXPECT_EQ(XBaseReading(path, tag), OursAsXBasePrints(c.Keys, c.Numeric));
    }
    CloseIndexFile(file);
    const std::vector<CheckFinding> findings = CheckTable(table, nullptr, {path});
    EXPECT_TRUE(CheckSays(findings, CheckLevel::Note, std::string("index ") + c.Name + " tag "));
    EXPECT_FALSE(CheckSays(findings, CheckLevel::Warning, "index ")) << findings.back().Text;
    EXPECT_FALSE(CheckSays(findings, CheckLevel::Error, "index "));
  }
  // Record 7 made "R7x": every index on NAME is stale and names it.
  std::string bytes = ReadFileBytes(table);
  const std::string::size_type at = bytes.find("R7 ");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 3, "R7x");
  WriteFileBytes(table, bytes);
  for (const char* name : {"name.ndx", "numbered.mdx", "name.idx"}) {
    const std::vector<CheckFinding> findings = CheckTable(table, nullptr, {folder + "/" + name});
    EXPECT_TRUE(CheckSays(findings, CheckLevel::Warning, std::string("index ") + name)) << name;
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const CheckFinding& finding) {
      return finding.Text.find("records (7)") != std::string::npos;
    })) << name;
  }
  if (!xbase) GTEST_SKIP() << "libdbd-xbase-perl is not installed: only this program's reading was compared";
}

// Mutations of index files: each is reported (a fault of the walk, a header
// not understood, or an error or warning of --check), the walk ends, and
// neither the index nor the table changes.
TEST(HostileIndexes, AreReportedAndNeverChanged) {
  const std::string folder = ScratchDir("hostile_indexes");
  const std::string table = WriteNumberedTable(folder, 60);
  const std::string ndx = NdxFile("NAME", NameKeys(60), false, 25);
  const std::string mdx = MdxFile(NameKeys(60), 25);
  struct Mutation {
    const char* Name;
    const char* File;  // the name it is written under
    std::string Bytes;
  };
  std::vector<Mutation> cases;
  const auto mutate = [&cases](const char* name, const char* file, std::string bytes, size_t at,
                               const std::string& with) {
    if (at + with.size() <= bytes.size()) bytes.replace(at, with.size(), with);
    cases.push_back({name, file, bytes});
  };
  mutate("NDX root past the end", "a.ndx", ndx, 0, std::string("\xff\x00\x00\x00", 4));
  mutate("NDX root at the header", "a.ndx", ndx, 0, std::string("\x00\x00\x00\x00", 4));
  mutate("NDX branch points to itself", "a.ndx", ndx, 4 * 512 + 4, std::string("\x04\x00\x00\x00", 4));
  mutate("NDX key count past the block", "a.ndx", ndx, 512, std::string("\xff\x00\x00\x00", 4));
  mutate("NDX key length 0", "a.ndx", ndx, 12, std::string("\x00\x00", 2));
  mutate("NDX entry length past a block", "a.ndx", ndx, 18, std::string("\x00\x02", 2));
  mutate("NDX cut short", "a.ndx", ndx.substr(0, 700), 0, "");
  mutate("MDX block size 0", "a.mdx", mdx, 20, std::string("\x00\x00", 2));
  mutate("MDX 48 tags", "a.mdx", mdx, 28, std::string("\x30\x00", 2));
  mutate("MDX tag header past the end", "a.mdx", mdx, 544, std::string("\xff\xff\x00\x00", 4));
  mutate("MDX root loops to a leaf's parent", "a.mdx", mdx, 4096 + 8, std::string("\x0e\x00\x00\x00", 4));
  mutate("MDX key count huge", "a.mdx", mdx, 4096, std::string("\xff\xff\xff\x7f", 4));
  if (!FixturesDir().empty()) {
    const std::string cdx = ReadFileBytes(FixturesDir() + "/peers/xsharp/vfp-northwind/Customers.CDX");
    const std::string ntx = ReadFileBytes(FixturesDir() + "/peers/xsharp/byor/CUSTNUM.NTX");
    mutate("CDX directory root past the end", "a.cdx", cdx, 0, std::string("\x00\xff\xff\x00", 4));
    mutate("CDX tag root loops to the directory", "a.cdx", cdx, 0x1a00, std::string("\x00\x04\x00\x00", 4));
    mutate("CDX leaf key count past the node", "a.cdx", cdx, 0x1e00 + 2, std::string("\xff\x7f", 2));
    mutate("CDX leaf bit layout impossible", "a.cdx", cdx, 0x1e00 + 20, std::string("\x40\x40\x40\x09", 4));
    mutate("CDX key length past a node", "a.cdx", cdx, 0x1a00 + 12, std::string("\xff\x7f", 2));
    mutate("CDX options unknown", "a.cdx", cdx, 0x1a00 + 14, std::string("\x70", 1));
    mutate("CDX cut in a tag header", "a.cdx", cdx.substr(0, 0x1a00 + 300), 0, "");
    mutate("NTX item offsets outside the page", "a.ntx", ntx, 1024 + 2, std::string("\xff\xff", 2));
    mutate("NTX root not a page", "a.ntx", ntx, 4, std::string("\x01\x02\x00\x00", 4));
    mutate("NTX signature unknown", "a.ntx", ntx, 0, std::string("\x99\x00", 2));
    mutate("NTX key count past the page", "a.ntx", ntx, 1024, std::string("\xff\x00", 2));
    mutate("NTX max items past a page", "a.ntx", ntx, 18, std::string("\xff\x00", 2));
  }
  const std::string tableBytes = ReadFileBytes(table);
  for (const Mutation& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder + "/" + c.File;
    WriteFileBytes(path, c.Bytes);
    IndexFile file;
    Text why;
    ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
    bool reported = !file.NotUnderstood.empty();
    for (size_t tag = 0; tag < file.Tags.size(); ++tag) {
      if (!file.Tags[tag].NotUnderstood.empty()) reported = true;
      if (ReadTagEntries(file, tag, false).Faults > 0) reported = true;
    }
    CloseIndexFile(file);
    const std::vector<CheckFinding> findings = CheckTable(table, nullptr, {path});
    const bool checkReports =
        CheckSays(findings, CheckLevel::Error, "index ") || CheckSays(findings, CheckLevel::Warning, "index ");
    EXPECT_TRUE(reported || checkReports);
    EXPECT_TRUE(checkReports);
    EXPECT_EQ(ReadFileBytes(path), c.Bytes);
    EXPECT_EQ(ReadFileBytes(table), tableBytes);
  }
}

// Random entries in and out through the format's writer, each command
// checked by the reader against the model, which holds the tag's entries.
void ChangeRandomly(const std::string& path, size_t tag, PageDecoder decode, const EntryOrder& order,
                    const std::function<std::string(int)>& keyOf, int values, int commands,
                    std::vector<KeyedRecord>& model) {
  std::mt19937 random(1999);
  uint32_t nextRecord = static_cast<uint32_t>(model.size()) + 1;
  for (int step = 0; step < commands && !::testing::Test::HasFailure(); ++step) {
    std::vector<TagChange> command;
    if (!model.empty() && random() % 3 == 0) {
      const KeyedRecord gone = model[random() % model.size()];
      command.push_back({false, gone});
    }
    command.push_back({true, {keyOf(static_cast<int>(random() % values)), nextRecord++}});
    ApplyChanges(path, tag, command, model, order);
    ExpectTag(path, tag, decode, model);
  }
}

// XBase::Index's reading of one tag as (record, key) lines; keys as hex.
std::vector<std::string> XBaseEntries(const std::string& path, const std::string& tag) {
  const ToolResult run = RunTool("perl " + ShellQuoted(SourcePath("tests/interop/read_index.pl")) + " " +
                                 ShellQuoted(path) + (tag.empty() ? "" : " " + ShellQuoted(tag)));
  EXPECT_TRUE(run.Succeeded) << run.Errors;
  std::vector<std::string> lines;
  std::istringstream in(run.Output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ModelEntries(const std::vector<KeyedRecord>& model, bool recordsOnly) {
  std::vector<std::string> lines;
  for (const Entry& entry : Expected(model)) {
    lines.push_back(std::to_string(entry.Record) + (recordsOnly ? "" : " " + entry.KeyHex));
  }
  return lines;
}

std::vector<std::string> RecordsOnly(std::vector<std::string> lines) {
  for (std::string& line : lines) line = line.substr(0, line.find(' '));
  return lines;
}

// Indexes changed through this program's writers, from empty and from
// full files, with splits through several levels, emptied blocks and
// duplicate keys: XBase::Index reads the entries the model holds, in its
// order (numbers, which it decodes, by their records).
TEST(WrittenIndexes, ChangedByTheWritersReadAsXBaseIndexReadsThem) {
  if (!RunTool("perl -MXBase::Index -e 1").Succeeded) GTEST_SKIP() << "libdbd-xbase-perl is not installed";
  const std::string folder = ScratchDir("writer_indexes");
  const auto name = [](int value) { return TextKey("N" + std::to_string(value), 10); };
  const auto wide = [](int value) { return TextKey("W" + std::to_string(value), 100); };
  const auto number = [](int value) {
    return FieldKey(IndexFormat::Ndx, 'N', 8, 1, 'N', 8, NumberText(value - 150, 8, 1));
  };
  struct Case {
    const char* Name;
    bool Numeric;
    uint16_t KeyLength;
    std::function<std::string(int)> KeyOf;
    int Values;
    int Initial;  // entries the file is written with
  };
  const Case cases[] = {
      {"text.ndx", false, 10, name, 400, 200},
      {"wide.ndx", false, 100, wide, 60, 0},
      {"number.ndx", true, 8, number, 300, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntryOrder order(IndexFormat::Ndx, c.Numeric ? IndexKeyType::Numeric : IndexKeyType::Character, c.KeyLength,
                           false);
    std::vector<KeyedRecord> model;
    for (int n = 1; n <= c.Initial; ++n) model.push_back({c.KeyOf(n * 7 % c.Values), static_cast<uint32_t>(n)});
    model = Sorted(model, order);
    const std::string path = folder + "/" + c.Name;
    WriteFileBytes(path, NdxFile("F", model, c.Numeric, c.KeyLength == 100 ? 4 : 25, c.KeyLength));
    ChangeRandomly(path, 0, DecodeNdxBlock, order, c.KeyOf, c.Values, 400, model);
    const std::vector<std::string> xbase = XBaseEntries(path, "");
    EXPECT_GT(model.size(), 200u);
    if (c.Numeric) {
      EXPECT_EQ(RecordsOnly(xbase), ModelEntries(model, true));
    } else {
      EXPECT_EQ(xbase, ModelEntries(model, false));
    }
  }
}

// An MDX of text, wide text, numeric, date and descending tags, changed
// by random commands over all of them (edits and appends, as the program
// makes them): XBase::Index reads every tag's entries, keys as stored, as
// the model holds them.
TEST(WrittenIndexes, MdxTagsChangedByTheWriterReadAsXBaseIndexReadsThem) {
  if (!RunTool("perl -MXBase::Index -e 1").Succeeded) GTEST_SKIP() << "libdbd-xbase-perl is not installed";
  const std::string path = ScratchDir("writer_mdx") + "/numbered.mdx";
  struct Tag {
    const char* Name;
    char Type;
    uint16_t KeyLength;
    IndexKeyType KeyType;
    bool Descending;
    std::function<std::string(int)> KeyOf;
  };
  const Tag tags[] = {
      {"NAME", 'C', 10, IndexKeyType::Character, false,
       [](int v) { return TextKey("N" + std::to_string(v % 300), 10); }},
      {"WIDE", 'C', 100, IndexKeyType::Character, false,
       [](int v) { return TextKey("W" + std::to_string(v % 80), 100); }},
      {"QTY", 'N', 12, IndexKeyType::Numeric, false,
       [](int v) { return FieldKey(IndexFormat::Mdx, 'N', 10, 2, 'N', 12, NumberText((v % 500 - 250) / 8.0, 10, 2)); }},
      {"WHEN", 'D', 8, IndexKeyType::Date, false,
       [](int v) {
         return FieldKey(IndexFormat::Mdx, 'D', 8, 0, 'D', 8, "19" + std::to_string(50 + v % 40) + "0315");
       }},
      {"DOWN", 'C', 10, IndexKeyType::Character, true,
       [](int v) { return TextKey("D" + std::to_string(v % 120), 10); }},
  };
  std::vector<MdxTagShape> shapes;
  std::vector<EntryOrder> orders;
  for (const Tag& tag : tags) {
    MdxTagShape shape;
    shape.Name = tag.Name;
    shape.KeyType = tag.Type;
    shape.KeyLength = tag.KeyLength;
    shape.Descending = tag.Descending;
    shapes.push_back(shape);
    orders.emplace_back(IndexFormat::Mdx, tag.KeyType, tag.KeyLength, tag.Descending);
  }
  WriteFileBytes(path, MdxFile(shapes));
  std::vector<std::vector<KeyedRecord>> models(shapes.size());
  std::mt19937 random(1988);
  std::vector<int> values;
  for (int step = 0; step < 300 && !::testing::Test::HasFailure(); ++step) {
    const bool edit = !values.empty() && random() % 3 == 0;
    const size_t record = edit ? random() % values.size() : values.size();
    if (!edit) values.push_back(-1);
    const int after = static_cast<int>(random() % 10000);
    std::vector<TaggedChange> command;
    for (size_t tag = 0; tag < shapes.size(); ++tag) {
      const uint32_t number = static_cast<uint32_t>(record + 1);
      if (values[record] >= 0) command.push_back({tag, {false, {tags[tag].KeyOf(values[record]), number}}});
      command.push_back({tag, {true, {tags[tag].KeyOf(after), number}}});
    }
    values[record] = after;
    ApplyTaggedChanges(path, command, models, orders);
  }
  for (size_t tag = 0; tag < shapes.size(); ++tag) {
    SCOPED_TRACE(tags[tag].Name);
    ExpectTag(path, tag, DecodeMdxBlock, models[tag]);
    EXPECT_GT(models[tag].size(), 150u);
    EXPECT_EQ(XBaseEntries(path, tags[tag].Name), ModelEntries(models[tag], false));
  }
}

}  // namespace
