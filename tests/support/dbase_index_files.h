// dBASE III .ndx and dBASE IV .mdx files written for tests from their
// documented layouts (no program on the machine writes them): a tree built
// bottom up from entries in key order, leaves of a given fill, branches
// whose keys are the greatest key under each child, the root last.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

inline void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

inline void PutLongAt(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

inline void PutText(std::string& bytes, size_t at, const std::string& text) { bytes.replace(at, text.size(), text); }

struct KeyedRecord {
  std::string Key;
  uint32_t Record;
};

// How a block is coded: its size, where its items start, an item's length,
// and whether an item holds a child and a record (NDX) or one reference (MDX).
struct TreeCoding {
  uint32_t BlockSize;
  uint32_t ItemsAt;
  uint16_t ItemLength;
  bool ChildAndRecord;
};

// The blocks of a tree over keys (in key order), perBlock entries a leaf
// and keys a branch, numbered from firstBlock in steps of blockStep; the
// root is the last block. An empty tree is one empty leaf.
inline std::vector<std::string> TreeBlocks(const TreeCoding& coding, const std::vector<KeyedRecord>& keys,
                                           uint16_t perBlock, uint32_t firstBlock, uint32_t blockStep) {
  std::vector<std::string> blocks;
  struct Child {
    uint32_t Block;
    std::string Greatest;
  };
  std::vector<Child> level;
  const auto item = [&coding](size_t i) { return coding.ItemsAt + i * coding.ItemLength; };
  size_t start = 0;
  do {
    std::string block(coding.BlockSize, '\0');
    const size_t count = std::min<size_t>(perBlock, keys.size() - start);
    PutLongAt(block, 0, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
      const size_t at = item(i);
      PutLongAt(block, at + (coding.ChildAndRecord ? 4 : 0), keys[start + i].Record);
      PutText(block, at + (coding.ChildAndRecord ? 8 : 4), keys[start + i].Key);
    }
    level.push_back({firstBlock + static_cast<uint32_t>(blocks.size()) * blockStep,
                     count == 0 ? std::string() : keys[start + count - 1].Key});
    blocks.push_back(block);
    start += count;
  } while (start < keys.size());
  while (level.size() > 1) {
    std::vector<Child> upper;
    for (size_t first = 0; first < level.size(); first += perBlock + 1u) {
      std::string block(coding.BlockSize, '\0');
      const size_t children = std::min<size_t>(perBlock + 1u, level.size() - first);
      PutLongAt(block, 0, static_cast<uint32_t>(children - 1));
      for (size_t i = 0; i < children; ++i) {
        const size_t at = item(i);
        PutLongAt(block, at, level[first + i].Block);
        if (i + 1 < children) PutText(block, at + (coding.ChildAndRecord ? 8 : 4), level[first + i].Greatest);
      }
      upper.push_back(
          {firstBlock + static_cast<uint32_t>(blocks.size()) * blockStep, level[first + children - 1].Greatest});
      blocks.push_back(block);
    }
    level = upper;
  }
  return blocks;
}

// A dBASE III .ndx on expression: 512-byte blocks; numeric keys are 8-byte
// doubles; keyLength 0: 10 for text, 8 for numbers.
inline std::string NdxFile(const std::string& expression, const std::vector<KeyedRecord>& keys, bool numeric,
                           uint16_t perBlock, uint16_t keyLength = 0, bool unique = false) {
  if (keyLength == 0) keyLength = numeric ? 8 : 10;
  const uint16_t entryLength = static_cast<uint16_t>((keyLength + 8 + 3) / 4 * 4);
  const std::vector<std::string> blocks = TreeBlocks({512, 4, entryLength, true}, keys, perBlock, 1, 1);
  const uint32_t rootBlock = static_cast<uint32_t>(blocks.size());
  std::string header(512, '\0');
  PutLongAt(header, 0, rootBlock);
  PutLongAt(header, 4, rootBlock + 1);
  PutWord(header, 12, keyLength);
  PutWord(header, 14, static_cast<uint16_t>((512 - 4) / entryLength));
  PutWord(header, 16, numeric ? 1 : 0);
  PutWord(header, 18, entryLength);
  header[23] = unique ? 1 : 0;
  PutText(header, 24, expression);
  std::string file = header;
  for (const std::string& block : blocks) file += block;
  return file;
}

// One tag of a dBASE IV .mdx.
struct MdxTagShape {
  std::string Name;  // also its key expression
  char KeyType = 'C';
  uint16_t KeyLength = 10;
  std::vector<KeyedRecord> Keys;  // in the tag's order
  uint16_t PerBlock = 25;
  bool Descending = false;
  bool Unique = false;
};

// A dBASE IV .mdx of 1024-byte blocks for table NUMBERED: the file header
// and tag table (pages 0 to 3), the tags' headers from page 6, then each
// tag's blocks (two pages each), its root last.
inline std::string MdxFile(const std::vector<MdxTagShape>& tags) {
  const uint32_t headerPages = 6 + static_cast<uint32_t>(tags.size());
  uint32_t page = (headerPages + 1) / 2 * 2;
  std::string file(static_cast<size_t>(page) * 512, '\0');
  file[0] = 2;
  PutText(file, 4, "NUMBERED");
  PutWord(file, 20, 2);
  PutWord(file, 22, 1024);
  file[24] = 1;
  file[25] = 48;
  file[26] = 32;
  PutWord(file, 28, static_cast<uint16_t>(tags.size()));
  std::vector<uint32_t> roots;
  for (const MdxTagShape& tag : tags) {
    const uint16_t itemLength = static_cast<uint16_t>((tag.KeyLength + 4 + 3) / 4 * 4);
    const std::vector<std::string> blocks = TreeBlocks({1024, 8, itemLength, false}, tag.Keys, tag.PerBlock, page, 2);
    for (const std::string& block : blocks) file += block;
    page += static_cast<uint32_t>(blocks.size()) * 2;
    roots.push_back(page - 2);
  }
  PutLongAt(file, 32, page);
  for (size_t i = 0; i < tags.size(); ++i) {
    const MdxTagShape& tag = tags[i];
    const uint16_t itemLength = static_cast<uint16_t>((tag.KeyLength + 4 + 3) / 4 * 4);
    const uint8_t format = static_cast<uint8_t>(0x10 | (tag.Descending ? 0x08 : 0) | (tag.Unique ? 0x40 : 0));
    const size_t entry = 544 + 32 * i;
    const uint32_t headerPage = 6 + static_cast<uint32_t>(i);
    PutLongAt(file, entry, headerPage);
    PutText(file, entry + 4, tag.Name);
    file[entry + 15] = 0x10;
    file[entry + 20] = tag.KeyType;
    const size_t at = static_cast<size_t>(headerPage) * 512;
    PutLongAt(file, at, roots[i]);
    PutLongAt(file, at + 4, page);
    file[at + 8] = static_cast<char>(format);
    file[at + 9] = tag.KeyType;
    PutWord(file, at + 12, tag.KeyLength);
    PutWord(file, at + 14, static_cast<uint16_t>((1024 - 8) / itemLength));
    PutWord(file, at + 18, itemLength);
    file[at + 23] = tag.Unique ? 1 : 0;
    PutText(file, at + 24, tag.Name);
  }
  return file;
}

// The single NAME tag the interop tests write.
inline std::string MdxFile(const std::vector<KeyedRecord>& keys, uint16_t perBlock) {
  MdxTagShape tag;
  tag.Name = "NAME";
  tag.Keys = keys;
  tag.PerBlock = perBlock;
  return MdxFile(std::vector<MdxTagShape>{tag});
}
