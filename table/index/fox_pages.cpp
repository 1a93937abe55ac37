// FoxBASE and FoxPro indexes: .idx (whole keys), compact .idx and the
// compound .cdx, whose tag directory is itself a compact tag of tag names,
// each entry's record number being the offset of that tag's header. Nodes
// are 512 bytes: attributes (01h root, 02h leaf), the key count, the left and
// right neighbours, then the keys. Branch keys are whole: the key, and in a
// compact tag the record number, then the child's offset, both big-endian.
// Compact leaves hold bit-packed (record number, duplicate count, trailing
// count) triples from the front and the keys' remaining bytes from the end.
#include "table/byte_order.h"
#include "table/index/fox_nodes.h"
#include "table/index/index_pages.h"

namespace {

constexpr uint16_t NodeSize = FoxNodeSize;
constexpr uint32_t NodeKeysAt = 12;
constexpr uint32_t NodeKeyArea = NodeSize - NodeKeysAt;

// Option bits of a FoxPro index header.
constexpr uint8_t UniqueBit = 0x01;
// Visual FoxPro sets 02h on the tags of fields that may be null (each key
// then starts with a byte that tells a null from a value, and is one byte
// longer than the field) and 04h on candidate keys (the tags of the tables'
// primary keys), in the directory of a table with one too.
constexpr uint8_t NullableBit = 0x02;
constexpr uint8_t CandidateBit = 0x04;
constexpr uint8_t ForClauseBit = 0x08;
constexpr uint8_t CompactBit = 0x20;
constexpr uint8_t CompoundBit = 0x40;
// Set in a compound file's directory header (the tags of a structural .cdx).
constexpr uint8_t DirectoryBit = 0x80;
constexpr uint8_t KnownBits =
    UniqueBit | NullableBit | CandidateBit | ForClauseBit | CompactBit | CompoundBit | DirectoryBit;

// Compact header fields (the tag header is 1024 bytes: 512 of fields, then
// the expressions).
constexpr uint32_t KeyLengthAt = 12;
constexpr uint32_t OptionsAt = 14;
constexpr uint32_t SignatureAt = 15;
constexpr uint32_t OrderAt = 502;
constexpr uint32_t ForLengthAt = 506;
constexpr uint32_t KeyPositionAt = 508;
constexpr uint32_t KeyLengthInPoolAt = 510;
constexpr uint32_t PoolAt = 512;
constexpr uint32_t PoolLength = 512;
constexpr uint32_t CompactHeaderSize = PoolAt + PoolLength;
static_assert(CompactHeaderSize == FoxHeaderSize);
// FoxBASE .idx header fields (512 bytes).
constexpr uint32_t OldKeyExpressionAt = 16;
constexpr uint32_t OldForExpressionAt = 236;
constexpr uint32_t OldExpressionLength = 220;

// The most tags a compound file's directory may name before the reader
// calls it broken.
constexpr uint64_t MaxTags = 1000;

Text OptionWords(uint8_t options) {
  Text words;
  const auto add = [&words](const char* word) {
    if (!words.empty()) words += ", ";
    words += word;
  };
  if (options & UniqueBit) add("unique");
  if (options & NullableBit) add("null flag byte");
  if (options & CandidateBit) add("candidate");
  if (options & ForClauseBit) add("FOR clause");
  if (options & CompactBit) add("compact");
  if (options & CompoundBit) add("compound");
  if (options & DirectoryBit) add("tag directory");
  return words;
}

bool DecodeNodeHead(const std::vector<uint8_t>& page, DecodedPage& decoded, uint16_t& attributes, uint16_t& count) {
  // Bit 04h, which Visual FoxPro sets on some nodes, changes nothing of
  // their layout.
  attributes = Word(page.data());
  count = Word(page.data() + 2);
  if (attributes > 7) {
    decoded.Fault = "a node's attributes (" + std::to_string(attributes) + ") are not those of a FoxPro node";
    return false;
  }
  return true;
}

// A branch node of a compact tag, or any node of a FoxBASE .idx: whole keys,
// each followed by pointers (big-endian).
void DecodeWholeKeys(const IndexTag& tag, const std::vector<uint8_t>& page, bool compact, DecodedPage& decoded) {
  uint16_t attributes = 0;
  uint16_t count = 0;
  if (!DecodeNodeHead(page, decoded, attributes, count)) return;
  const bool leaf = (attributes & 0x02) != 0;
  const uint32_t pointers = compact ? 8 : 4;
  const uint32_t itemLength = tag.KeyLength + pointers;
  if (static_cast<uint64_t>(count) * itemLength > NodeKeyArea) {
    decoded.Fault = "a node holds " + std::to_string(count) + " keys, more than fit in it";
    return;
  }
  decoded.Keys.reserve(static_cast<size_t>(count) * tag.KeyLength);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* item = page.data() + NodeKeysAt + i * itemLength;
    PageItem entry;
    const uint32_t last = BigEndianLong(item + itemLength - 4);
    // A branch item's key (and in a compact tag its record) is the
    // greatest entry of its child: kept for the writer, not an entry.
    entry.KeyAt = static_cast<uint32_t>(decoded.Keys.size());
    decoded.Keys.insert(decoded.Keys.end(), item, item + tag.KeyLength);
    if (leaf) {
      entry.HasEntry = true;
      entry.RecordNumber = last;
    } else {
      if (last == 0) {
        decoded.Fault = "a branch node points to the file's header";
        return;
      }
      entry.Child = last;
      if (compact) entry.RecordNumber = BigEndianLong(item + tag.KeyLength);
    }
    decoded.Items.push_back(entry);
  }
}

void DecodeCompactLeaf(const IndexTag& tag, const std::vector<uint8_t>& page, DecodedPage& decoded) {
  uint16_t attributes = 0;
  uint16_t count = 0;
  if (!DecodeNodeHead(page, decoded, attributes, count)) return;
  if (!(attributes & 0x02)) {
    DecodeWholeKeys(tag, page, true, decoded);
    return;
  }
  const uint32_t recordMask = Long(page.data() + 14);
  const uint8_t duplicateMask = page[18];
  const uint8_t trailingMask = page[19];
  const uint8_t recordBits = page[20];
  const uint8_t duplicateBits = page[21];
  const uint8_t trailingBits = page[22];
  const uint8_t tripleBytes = page[23];
  if (tripleBytes == 0 || tripleBytes > 8 || recordBits + duplicateBits + trailingBits > tripleBytes * 8 ||
      recordBits > 32 || duplicateBits > 8 || trailingBits > 8) {
    decoded.Fault = "a leaf's bit layout is impossible";
    return;
  }
  const uint32_t triplesEnd = 24 + static_cast<uint32_t>(count) * tripleBytes;
  if (triplesEnd > NodeSize) {
    decoded.Fault = "a leaf holds " + std::to_string(count) + " keys, more than fit in it";
    return;
  }
  decoded.Keys.resize(static_cast<size_t>(count) * tag.KeyLength);
  uint32_t dataEnd = NodeSize;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t triple = 0;
    for (uint32_t b = 0; b < tripleBytes; ++b)
      triple |= static_cast<uint64_t>(page[24 + i * tripleBytes + b]) << (8 * b);
    const uint32_t record = static_cast<uint32_t>(triple) & recordMask;
    const uint32_t duplicates = static_cast<uint32_t>(triple >> recordBits) & duplicateMask;
    const uint32_t trailing = static_cast<uint32_t>(triple >> (recordBits + duplicateBits)) & trailingMask;
    if (duplicates + trailing > tag.KeyLength || (i == 0 && duplicates > 0)) {
      decoded.Fault = "a leaf key's shared and trailing byte counts do not fit the key";
      return;
    }
    const uint32_t stored = tag.KeyLength - duplicates - trailing;
    if (dataEnd < triplesEnd + stored) {
      decoded.Fault = "a leaf's keys overrun its record numbers";
      return;
    }
    dataEnd -= stored;
    uint8_t* key = decoded.Keys.data() + static_cast<size_t>(i) * tag.KeyLength;
    if (duplicates > 0) std::copy(key - tag.KeyLength, key - tag.KeyLength + duplicates, key);
    std::copy(page.begin() + dataEnd, page.begin() + dataEnd + stored, key + duplicates);
    std::fill(key + duplicates + stored, key + tag.KeyLength, tag.TrailByte);
    PageItem entry;
    entry.HasEntry = true;
    entry.RecordNumber = record;
    entry.KeyAt = i * tag.KeyLength;
    decoded.Items.push_back(entry);
  }
}

void DecodeCompactPage(const IndexFile&, const IndexTag& tag, const std::vector<uint8_t>& page, DecodedPage& decoded) {
  DecodeCompactLeaf(tag, page, decoded);
}

void DecodeOldPage(const IndexFile&, const IndexTag& tag, const std::vector<uint8_t>& page, DecodedPage& decoded) {
  DecodeWholeKeys(tag, page, false, decoded);
}

// The fields of a compact tag header at offset; false (with file.NotUnderstood
// or tag.NotUnderstood set) when it cannot be read.
bool ReadCompactTagHeader(IndexFile& file, uint64_t offset, IndexTag& tag) {
  std::vector<uint8_t> header;
  if (!ReadIndexBytes(file, offset, CompactHeaderSize, header)) {
    tag.NotUnderstood = "the tag's header lies past the end of the file";
    return false;
  }
  DecodeFoxTagHeader(header, offset, file.Size, tag);
  return true;
}

}  // namespace

void DecodeFoxTagHeader(const std::vector<uint8_t>& header, uint64_t offset, uint64_t fileSize, IndexTag& tag) {
  tag.HeaderOffset = offset;
  tag.RootOffset = Long(header.data());
  tag.KeyLength = Word(header.data() + KeyLengthAt);
  const uint8_t options = header[OptionsAt];
  tag.OptionBits = options | (static_cast<uint32_t>(header[SignatureAt]) << 8);
  tag.Options = OptionWords(options);
  tag.Unique = (options & UniqueBit) != 0;
  tag.Candidate = (options & CandidateBit) != 0;
  const uint16_t order = Word(header.data() + OrderAt);
  tag.Descending = order == 1;
  const uint16_t keyPosition = Word(header.data() + KeyPositionAt);
  const uint16_t keyLength = Word(header.data() + KeyLengthInPoolAt);
  const uint16_t forLength = Word(header.data() + ForLengthAt);
  if (static_cast<uint32_t>(keyPosition) + keyLength + forLength <= PoolLength) {
    tag.KeyExpression = FieldText(header.data() + PoolAt + keyPosition, keyLength);
    tag.ForExpression = FieldText(header.data() + PoolAt + keyPosition + keyLength, forLength);
  } else {
    tag.NotUnderstood = "the expressions' lengths run past the header";
    return;
  }
  if (options & ~KnownBits) {
    tag.NotUnderstood = "option bits " + std::to_string(options & ~KnownBits) + " are not known";
  } else if (!(options & CompactBit)) {
    tag.NotUnderstood = "a compound file's tag is not compact";
  } else if (order > 1) {
    tag.NotUnderstood = "the sort order word (" + std::to_string(order) + ") is neither ascending nor descending";
  } else if (tag.KeyLength == 0 || tag.KeyLength > 240) {
    tag.NotUnderstood = "the key length " + std::to_string(tag.KeyLength) + " does not fit a node";
  } else if (tag.RootOffset == 0 || tag.RootOffset % NodeSize != 0 || tag.RootOffset >= fileSize) {
    tag.NotUnderstood = "the root node's offset is not a node of the file";
  } else if (tag.ForExpression.empty() != !(options & ForClauseBit)) {
    tag.NotUnderstood = "the FOR clause bit and the stored FOR expression disagree";
  }
}

namespace {

void ReadCompound(IndexFile& file) {
  IndexTag directory;
  if (!ReadCompactTagHeader(file, 0, directory) || !directory.NotUnderstood.empty()) {
    file.NotUnderstood = "the tag directory: " + directory.NotUnderstood;
    return;
  }
  std::vector<std::pair<Text, uint32_t>> names;
  file.Tags.push_back(directory);
  const TagWalkResult walk = WalkPages(
      file, 0, DecodeCompactPage, NodeSize,
      [&names](const IndexEntry& entry) {
        Text name(reinterpret_cast<const char*>(entry.Key), entry.KeyLength);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        names.emplace_back(name, entry.RecordNumber);
        return true;
      },
      MaxTags);
  file.Tags.clear();
  if (walk.FaultCount > 0) {
    file.NotUnderstood = "the tag directory is broken: " + walk.Faults.front().What;
    return;
  }
  if (walk.Stopped) {
    file.NotUnderstood = "the tag directory names more than " + std::to_string(MaxTags) + " tags";
    return;
  }
  for (const auto& [name, offset] : names) {
    IndexTag tag;
    tag.Name = name;
    if (offset % NodeSize != 0) {
      tag.HeaderOffset = offset;
      tag.NotUnderstood = "the tag's header is not on a node boundary";
    } else {
      ReadCompactTagHeader(file, offset, tag);
    }
    if (tag.NotUnderstood.empty() && (tag.OptionBits & CompoundBit) == 0) {
      // A tag of a compound file carries the compound bit itself.
      tag.NotUnderstood = "the tag's header lacks the compound bit";
    }
    file.Tags.push_back(tag);
  }
}

void ReadOldIdx(IndexFile& file) {
  std::vector<uint8_t> header;
  if (!ReadIndexBytes(file, 0, NodeSize, header)) {
    file.NotUnderstood = "shorter than an IDX header (512 bytes)";
    return;
  }
  IndexTag tag;
  tag.Name = IndexBaseName(file.Path);
  tag.RootOffset = Long(header.data());
  tag.KeyLength = Word(header.data() + KeyLengthAt);
  const uint8_t options = header[OptionsAt];
  tag.OptionBits = options | (static_cast<uint32_t>(header[SignatureAt]) << 8);
  tag.Options = OptionWords(options);
  tag.Unique = (options & UniqueBit) != 0;
  tag.KeyExpression = FieldText(header.data() + OldKeyExpressionAt, OldExpressionLength);
  tag.ForExpression = FieldText(header.data() + OldForExpressionAt, OldExpressionLength);
  if (options & ~(UniqueBit | ForClauseBit)) {
    tag.NotUnderstood = "option bits " + std::to_string(options) + " are not those of an IDX file";
  } else if (tag.KeyLength == 0 || tag.KeyLength > 100) {
    tag.NotUnderstood = "the key length " + std::to_string(tag.KeyLength) + " does not fit a node";
  } else if (tag.RootOffset == 0 || tag.RootOffset % NodeSize != 0 || tag.RootOffset >= file.Size) {
    tag.NotUnderstood = "the root node's offset is not a node of the file";
  }
  file.Tags.push_back(tag);
}

}  // namespace

void ReadFoxHeader(IndexFile& file) {
  file.PageSize = NodeSize;
  std::vector<uint8_t> head;
  if (!ReadIndexBytes(file, 0, NodeSize, head)) {
    file.NotUnderstood = "shorter than a FoxPro index header (512 bytes)";
    return;
  }
  const uint8_t options = head[OptionsAt];
  if (options & CompoundBit) {
    file.Format = IndexFormat::Cdx;
    ReadCompound(file);
  } else if (options & CompactBit) {
    file.Format = IndexFormat::CompactIdx;
    IndexTag tag;
    tag.Name = IndexBaseName(file.Path);
    if (!ReadCompactTagHeader(file, 0, tag)) {
      file.NotUnderstood = "shorter than a compact IDX header (1024 bytes)";
      return;
    }
    file.Tags.push_back(tag);
  } else {
    file.Format = IndexFormat::Idx;
    ReadOldIdx(file);
  }
}

bool DecodeFoxNode(const IndexTag& tag, const std::vector<uint8_t>& page, FoxNode& node, Text& why) {
  DecodedPage decoded;
  if (page.size() == NodeSize)
    DecodeCompactLeaf(tag, page, decoded);
  else
    decoded.Fault = "a node is not " + std::to_string(NodeSize) + " bytes";
  if (!decoded.Fault.empty()) {
    why = decoded.Fault;
    return false;
  }
  node = FoxNode{};
  node.Attributes = Word(page.data());
  node.Left = Long(page.data() + 4);
  node.Right = Long(page.data() + 8);
  if (node.IsLeaf()) node.Layout = {page[20], page[21], page[22], page[23]};
  for (const PageItem& item : decoded.Items) {
    const auto key = decoded.Keys.begin() + item.KeyAt;
    node.Keys.emplace_back(key, key + tag.KeyLength);
    node.Records.push_back(item.RecordNumber);
    if (!node.IsLeaf()) node.Children.push_back(static_cast<uint32_t>(item.Child));
  }
  return true;
}

TagWalkResult WalkFoxTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit) {
  const PageDecoder decode = file.Format == IndexFormat::Idx ? DecodeOldPage : DecodeCompactPage;
  return WalkPages(file, tag, decode, NodeSize, visit, entryLimit);
}
