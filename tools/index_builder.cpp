// The layouts follow the readers' (table/index/*_pages.cpp): numbers little
// endian but for FoxPro's node pointers in branches, which these files do
// not have. Page capacities are computed as the engines compute them.
#include "tools/index_builder.h"

#include <algorithm>
#include <stdexcept>

namespace {

void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void PutLong(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& bytes, size_t at, const std::string& text, size_t room) {
  if (text.size() >= room) throw std::invalid_argument("index builder: text too long: " + text);
  bytes.replace(at, text.size(), text);
}

void CheckKeyLength(const IndexTagShape& tag, uint16_t most) {
  if (tag.KeyLength == 0 || tag.KeyLength > most)
    throw std::invalid_argument("index builder: key length of " + tag.Key + " out of range");
}

// Bits needed to write values up to value.
uint8_t BitsFor(uint32_t value) {
  uint8_t bits = 0;
  while (value > 0) {
    ++bits;
    value >>= 1;
  }
  return std::max<uint8_t>(bits, 1);
}

// --- Clipper .ntx: a 1024-byte header, then 1024-byte pages.

constexpr uint32_t NtxPage = 1024;

std::string NtxEmptyLeaf(uint16_t maxItems, uint16_t itemSize) {
  std::string page(NtxPage, '\0');
  const uint32_t tableEnd = 2u + 2u * (maxItems + 1u);
  for (uint32_t i = 0; i <= maxItems; ++i) PutWord(page, 2 + 2 * i, static_cast<uint16_t>(tableEnd + i * itemSize));
  return page;
}

// --- FoxPro: 512-byte nodes; a compact tag's header takes two.

constexpr uint32_t FoxNode = 512;
constexpr uint32_t FoxHeader = 1024;
constexpr uint8_t FoxUnique = 0x01;
constexpr uint8_t FoxCandidate = 0x04;
constexpr uint8_t FoxFor = 0x08;
constexpr uint8_t FoxCompact = 0x20;
constexpr uint8_t FoxCompound = 0x40;
constexpr uint8_t FoxDirectory = 0x80;
constexpr uint32_t NoNeighbour = 0xFFFFFFFF;

std::string FoxTagHeader(uint32_t root, uint16_t keyLength, uint8_t options, bool descending, const std::string& key,
                         const std::string& forText) {
  std::string header(FoxHeader, '\0');
  PutLong(header, 0, root);
  PutWord(header, 12, keyLength);
  header[14] = static_cast<char>(options | (forText.empty() ? 0 : FoxFor));
  header[15] = 1;  // signature
  PutWord(header, 502, descending ? 1 : 0);
  // Both expressions in the pool from 512, each ending in a zero byte.
  const auto keyRoom = static_cast<uint16_t>(key.size() + 1);
  const auto forRoom = static_cast<uint16_t>(forText.size() + 1);
  if (keyRoom + forRoom > 512) throw std::invalid_argument("index builder: expressions too long");
  PutWord(header, 504, static_cast<uint16_t>(keyRoom + forRoom - 1));
  PutWord(header, 506, forRoom);
  PutWord(header, 510, keyRoom);
  header.replace(512, key.size(), key);
  header.replace(512 + keyRoom, forText.size(), forText);
  return header;
}

// A compact leaf holding keys (sorted, each keyLength bytes) with their
// records, trailing blanks dropped, shared leading bytes written once;
// attributes 3 (root and leaf), no neighbours.
std::string FoxLeaf(const std::vector<std::pair<std::string, uint32_t>>& entries, uint16_t keyLength,
                    uint32_t largestRecord) {
  std::string node(FoxNode, '\0');
  const uint8_t countBits = BitsFor(keyLength);
  uint8_t tripleBytes = static_cast<uint8_t>((BitsFor(largestRecord) + 2 * countBits + 7) / 8);
  tripleBytes = std::max<uint8_t>(tripleBytes, 2);
  const auto recordBits = static_cast<uint8_t>(8 * tripleBytes - 2 * countBits);
  PutWord(node, 0, 3);
  PutWord(node, 2, static_cast<uint16_t>(entries.size()));
  PutLong(node, 4, NoNeighbour);
  PutLong(node, 8, NoNeighbour);
  PutLong(node, 14, recordBits >= 32 ? 0xFFFFFFFFu : (1u << recordBits) - 1);
  node[18] = static_cast<char>((1u << countBits) - 1);
  node[19] = static_cast<char>((1u << countBits) - 1);
  node[20] = static_cast<char>(recordBits);
  node[21] = static_cast<char>(countBits);
  node[22] = static_cast<char>(countBits);
  node[23] = static_cast<char>(tripleBytes);
  uint32_t dataEnd = FoxNode;
  std::string previous;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& key = entries[i].first;
    size_t trailing = 0;
    while (trailing < key.size() && key[key.size() - 1 - trailing] == ' ') ++trailing;
    size_t shared = 0;
    while (i > 0 && shared < key.size() - trailing && key[shared] == previous[shared]) ++shared;
    const size_t stored = key.size() - trailing - shared;
    dataEnd -= static_cast<uint32_t>(stored);
    node.replace(dataEnd, stored, key.substr(shared, stored));
    const uint64_t triple = entries[i].second | (static_cast<uint64_t>(shared) << recordBits) |
                            (static_cast<uint64_t>(trailing) << (recordBits + countBits));
    for (uint32_t b = 0; b < tripleBytes; ++b)
      node[24 + i * tripleBytes + b] = static_cast<char>((triple >> (8 * b)) & 0xFF);
    previous = key;
  }
  PutWord(node, 12, static_cast<uint16_t>(dataEnd - 24 - entries.size() * tripleBytes));
  return node;
}

uint8_t FoxOptions(const IndexTagShape& tag) {
  return static_cast<uint8_t>(FoxCompact | (tag.Unique ? FoxUnique : 0) | (tag.Candidate ? FoxCandidate : 0));
}

// --- dBASE IV .mdx: a 2048-byte header and tag table, then blocks of two
// 512-byte pages: each tag's header block, then its root block.

constexpr uint32_t MdxUnit = 512;
constexpr uint32_t MdxBlockPages = 2;
constexpr uint32_t MdxBlock = MdxUnit * MdxBlockPages;
constexpr uint32_t MdxFirstBlockPage = 4;
constexpr uint32_t MdxTagEntry = 32;
constexpr uint32_t MdxMaxTags = 47;

}  // namespace

std::string EmptyNtx(const IndexTagShape& tag) {
  CheckKeyLength(tag, 256);
  std::string header(NtxPage, '\0');
  const auto itemSize = static_cast<uint16_t>(tag.KeyLength + 8);
  // Clipper's capacity: the items and their offsets in a page, one item
  // kept spare, made even so that a split halves a page.
  uint16_t maxItems = static_cast<uint16_t>((NtxPage - 2) / (itemSize + 2) - 1);
  maxItems = static_cast<uint16_t>(maxItems / 2 * 2);
  PutWord(header, 0, tag.For.empty() ? 0x06 : 0x07);
  PutWord(header, 2, 1);  // the update counter
  PutLong(header, 4, NtxPage);
  PutLong(header, 8, 0);  // no free page
  PutWord(header, 12, itemSize);
  PutWord(header, 14, tag.KeyLength);
  PutWord(header, 16, tag.Decimals);
  PutWord(header, 18, maxItems);
  PutWord(header, 20, static_cast<uint16_t>(maxItems / 2));
  PutText(header, 22, tag.Key, 256);
  header[278] = tag.Unique ? 1 : 0;
  header[280] = tag.Descending ? 1 : 0;
  PutText(header, 282, tag.For, 256);
  return header + NtxEmptyLeaf(maxItems, itemSize);
}

std::string EmptyNdx(const IndexTagShape& tag) {
  CheckKeyLength(tag, 100);
  const bool numeric = tag.KeyType != 'C';
  if (numeric && tag.KeyLength != 8) throw std::invalid_argument("index builder: NDX numbers take 8 bytes");
  std::string header(MdxUnit, '\0');
  const auto entry = static_cast<uint16_t>((tag.KeyLength + 8 + 3) / 4 * 4);
  PutLong(header, 0, 1);  // the root block
  PutLong(header, 4, 2);  // blocks in the file
  PutWord(header, 12, tag.KeyLength);
  PutWord(header, 14, static_cast<uint16_t>((MdxUnit - 8) / entry));
  PutWord(header, 16, numeric ? 1 : 0);
  PutWord(header, 18, entry);
  header[23] = tag.Unique ? 1 : 0;
  PutText(header, 24, tag.Key, 488);
  return header + std::string(MdxUnit, '\0');
}

std::string EmptyCompactIdx(const IndexTagShape& tag) {
  CheckKeyLength(tag, 240);
  return FoxTagHeader(FoxHeader, tag.KeyLength, FoxOptions(tag), tag.Descending, tag.Key, tag.For) +
         FoxLeaf({}, tag.KeyLength, 0);
}

std::string EmptyCdx(const std::vector<IndexTagShape>& tags) {
  constexpr uint16_t NameLength = 10;
  // The directory's header and root, then each tag's header and root.
  const uint32_t tagsAt = FoxHeader + FoxNode;
  std::vector<std::pair<std::string, uint32_t>> names;
  std::string tagBytes;
  for (size_t i = 0; i < tags.size(); ++i) {
    const IndexTagShape& tag = tags[i];
    CheckKeyLength(tag, 240);
    if (tag.Name.empty() || tag.Name.size() > NameLength) throw std::invalid_argument("index builder: tag name");
    const auto header = static_cast<uint32_t>(tagsAt + i * (FoxHeader + FoxNode));
    std::string name = tag.Name;
    name.resize(NameLength, ' ');
    names.emplace_back(name, header);
    tagBytes += FoxTagHeader(header + FoxHeader, tag.KeyLength, static_cast<uint8_t>(FoxOptions(tag) | FoxCompound),
                             tag.Descending, tag.Key, tag.For);
    tagBytes += FoxLeaf({}, tag.KeyLength, 0);
  }
  std::sort(names.begin(), names.end());
  const uint32_t largest = names.empty() ? 0 : std::max_element(names.begin(), names.end(), [](auto& a, auto& b) {
                                                 return a.second < b.second;
                                               })->second;
  return FoxTagHeader(FoxHeader, NameLength, FoxCompact | FoxCompound | FoxDirectory, false, "", "") +
         FoxLeaf(names, NameLength, largest) + tagBytes;
}

std::string EmptyMdx(const std::string& tableName, const std::vector<IndexTagShape>& tags) {
  if (tags.empty() || tags.size() > MdxMaxTags) throw std::invalid_argument("index builder: MDX tag count");
  std::string header(MdxFirstBlockPage * MdxUnit, '\0');
  header[0] = 2;  // dBASE IV
  header[1] = 93;
  header[2] = 5;
  header[3] = 7;
  PutText(header, 4, tableName, 16);
  PutWord(header, 20, MdxBlockPages);
  PutWord(header, 22, MdxBlock);
  header[24] = 1;  // production
  header[25] = static_cast<char>(MdxMaxTags + 1);
  header[26] = MdxTagEntry;
  PutWord(header, 28, static_cast<uint16_t>(tags.size()));
  const auto pages = static_cast<uint32_t>(MdxFirstBlockPage + tags.size() * 2 * MdxBlockPages);
  PutLong(header, 32, pages);  // the next page to take
  PutLong(header, 36, 0);      // no free block
  std::string blocks;
  for (size_t i = 0; i < tags.size(); ++i) {
    const IndexTagShape& tag = tags[i];
    const char type = tag.KeyType;
    const uint16_t length = type == 'N' ? 12 : type == 'D' ? 8 : tag.KeyLength;
    if (type != 'C' && tag.KeyLength != length)
      throw std::invalid_argument("index builder: MDX key length of " + tag.Key);
    CheckKeyLength(tag, 100);
    const auto headerPage = static_cast<uint32_t>(MdxFirstBlockPage + i * 2 * MdxBlockPages);
    const size_t entry = 544 + i * MdxTagEntry;
    PutLong(header, entry, headerPage);
    PutText(header, entry + 4, tag.Name, 11);
    const uint8_t format = static_cast<uint8_t>((tag.Descending ? 0x08 : 0) | (tag.Unique ? 0x40 : 0));
    header[entry + 15] = static_cast<char>(format);
    header[entry + 20] = type;
    std::string tagHeader(MdxBlock, '\0');
    const auto item = static_cast<uint16_t>((length + 4 + 3) / 4 * 4);
    PutLong(tagHeader, 0, headerPage + MdxBlockPages);  // the root block
    PutLong(tagHeader, 4, pages);
    tagHeader[8] = static_cast<char>(format);
    tagHeader[9] = type;
    PutWord(tagHeader, 12, length);
    // The keys, the child after the last one and the block's own two
    // words.
    PutWord(tagHeader, 14, static_cast<uint16_t>((MdxBlock - 12) / item));
    PutWord(tagHeader, 18, item);
    tagHeader[23] = tag.Unique ? 1 : 0;
    PutText(tagHeader, 24, tag.Key, 220);
    blocks += tagHeader + std::string(MdxBlock, '\0');
  }
  return header + blocks;
}
