// NDX, MDX and FoxBASE IDX files written here from their documented layouts (no program
// on the machine writes them) over a table of numbered records: the reader
// walks them as XBase::Index reads them, and --check finds them current, or
// stale once a key field changes. Hostile variants of real and written
// index files: the reader reports them, never hangs, and nothing changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "table/index/index_file.h"
#include "table/table_check.h"
#include "tests/interop/index_entries.h"
#include "tests/interop/tool_run.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void PutLongAt(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void PutText(std::string& bytes, size_t at, const std::string& text) { bytes.replace(at, text.size(), text); }

struct KeyedRecord {
  std::string Key;
  uint32_t Record;
};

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

// A dBASE III .ndx: 512-byte blocks; leaves of (0, record, key) entries,
// then one branch block over them that is the root.
std::string NdxFile(const std::string& expression, const std::vector<KeyedRecord>& keys, bool numeric,
                    uint16_t perBlock) {
  const uint16_t keyLength = numeric ? 8 : 10;
  const uint16_t entryLength = static_cast<uint16_t>((keyLength + 8 + 3) / 4 * 4);
  std::vector<std::string> blocks;
  std::vector<std::string> lastKeys;
  for (size_t start = 0; start < keys.size(); start += perBlock) {
    std::string block(512, '\0');
    const size_t count = std::min<size_t>(perBlock, keys.size() - start);
    PutLongAt(block, 0, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
      PutLongAt(block, 4 + i * entryLength + 4, keys[start + i].Record);
      PutText(block, 4 + i * entryLength + 8, keys[start + i].Key);
    }
    blocks.push_back(block);
    lastKeys.push_back(keys[start + count - 1].Key);
  }
  std::string root(512, '\0');
  PutLongAt(root, 0, static_cast<uint32_t>(blocks.size() - 1));
  for (size_t i = 0; i < blocks.size(); ++i) {
    PutLongAt(root, 4 + i * entryLength, static_cast<uint32_t>(i + 1));
    if (i + 1 < blocks.size()) PutText(root, 4 + i * entryLength + 8, lastKeys[i]);
  }
  const uint32_t rootBlock = static_cast<uint32_t>(blocks.size() + 1);
  std::string header(512, '\0');
  PutLongAt(header, 0, rootBlock);
  PutLongAt(header, 4, rootBlock + 1);
  PutWord(header, 12, keyLength);
  PutWord(header, 14, static_cast<uint16_t>((512 - 4) / entryLength));
  PutWord(header, 16, numeric ? 1 : 0);
  PutWord(header, 18, entryLength);
  PutText(header, 24, expression);
  std::string file = header;
  for (const std::string& block : blocks) file += block;
  return file + root;
}

// A dBASE IV .mdx with one character tag NAME: the file header and tag
// table (pages 0 to 4), the tag header (page 6), then 1024-byte blocks from
// page 8: leaves of (record, key), then the root branch of (child page, key)
// and the last child.
std::string MdxFile(const std::vector<KeyedRecord>& keys, uint16_t perBlock) {
  constexpr uint16_t itemLength = 16;
  std::vector<std::string> blocks;
  std::vector<std::string> lastKeys;
  for (size_t start = 0; start < keys.size(); start += perBlock) {
    std::string block(1024, '\0');
    const size_t count = std::min<size_t>(perBlock, keys.size() - start);
    PutLongAt(block, 0, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
      PutLongAt(block, 8 + i * itemLength, keys[start + i].Record);
      PutText(block, 8 + i * itemLength + 4, keys[start + i].Key);
    }
    blocks.push_back(block);
    lastKeys.push_back(keys[start + count - 1].Key);
  }
  const auto pageOf = [](size_t block) { return static_cast<uint32_t>(8 + 2 * block); };
  std::string root(1024, '\0');
  PutLongAt(root, 0, static_cast<uint32_t>(blocks.size() - 1));
  for (size_t i = 0; i < blocks.size(); ++i) {
    PutLongAt(root, 8 + i * itemLength, pageOf(i));
    if (i + 1 < blocks.size()) PutText(root, 8 + i * itemLength + 4, lastKeys[i]);
  }
  const uint32_t rootPage = pageOf(blocks.size());
  const uint32_t pages = rootPage + 2;
  std::string head(4096, '\0');
  head[0] = 2;
  PutText(head, 4, "NUMBERED");
  PutWord(head, 20, 2);
  PutWord(head, 22, 1024);
  head[24] = 1;
  head[25] = 48;
  head[26] = 32;
  PutWord(head, 28, 1);
  PutLongAt(head, 32, pages);
  PutLongAt(head, 544, 6);
  PutText(head, 548, "NAME");
  head[544 + 15] = 0x10;
  head[544 + 20] = 'C';
  PutLongAt(head, 3072, rootPage);
  PutLongAt(head, 3072 + 4, pages);
  head[3072 + 8] = 0x10;
  head[3072 + 9] = 'C';
  PutWord(head, 3072 + 12, 10);
  PutWord(head, 3072 + 14, (1024 - 8) / itemLength);
  PutWord(head, 3072 + 18, itemLength);
  PutText(head, 3072 + 24, "NAME");
  std::string file = head;
  for (const std::string& block : blocks) file += block;
  return file + root;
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

}  // namespace
