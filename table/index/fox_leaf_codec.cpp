// Packing FoxPro compact nodes. A leaf holds, behind its 24-byte head, one
// fixed-size item per key (record, count of leading bytes shared with the
// key before, count of trailing filler bytes dropped) and, from the node's
// end backwards, each key's remaining bytes; the head says how the items are
// packed and how many bytes are left free between the two. A branch holds
// whole keys, each with the record and the child (big-endian).
#include <algorithm>
#include <bit>

#include "table/byte_order.h"
#include "table/index/fox_nodes.h"

namespace {

constexpr uint32_t HeadSize = 12;
constexpr uint32_t LeafHeadSize = 24;
constexpr uint32_t BranchPointers = 8;  // record and child

void SetBigLong(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t Mask(uint8_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// Bytes of filler at the key's end.
uint32_t TrailingCount(const std::string& key, uint8_t filler) {
  uint32_t count = 0;
  while (count < key.size() && static_cast<uint8_t>(key[key.size() - 1 - count]) == filler) ++count;
  return count;
}

bool EncodeLeaf(const IndexTag& tag, const FoxNode& node, std::vector<uint8_t>& page) {
  const FoxLeafLayout& layout = node.Layout;
  const uint32_t length = tag.KeyLength;
  uint32_t itemAt = LeafHeadSize;
  uint32_t keysAt = FoxNodeSize;
  for (size_t i = 0; i < node.Keys.size(); ++i) {
    const std::string& key = node.Keys[i];
    const uint32_t trailing = TrailingCount(key, tag.TrailByte);
    uint32_t shared = 0;
    if (i > 0) {
      const std::string& before = node.Keys[i - 1];
      while (shared < length - trailing && key[shared] == before[shared]) ++shared;
    }
    const uint32_t stored = length - shared - trailing;
    if (keysAt < itemAt + layout.Bytes + stored) return false;
    keysAt -= stored;
    std::copy(key.begin() + shared, key.begin() + shared + stored, page.begin() + keysAt);
    const uint64_t item = node.Records[i] | (static_cast<uint64_t>(shared) << layout.RecordBits) |
                          (static_cast<uint64_t>(trailing) << (layout.RecordBits + layout.DuplicateBits));
    for (uint32_t b = 0; b < layout.Bytes; ++b) page[itemAt + b] = static_cast<uint8_t>(item >> (8 * b));
    itemAt += layout.Bytes;
  }
  PutWord(page.data() + 12, static_cast<uint16_t>(keysAt - itemAt));
  PutLong(page.data() + 14, Mask(layout.RecordBits));
  page[18] = static_cast<uint8_t>(Mask(layout.DuplicateBits));
  page[19] = static_cast<uint8_t>(Mask(layout.TrailingBits));
  page[20] = layout.RecordBits;
  page[21] = layout.DuplicateBits;
  page[22] = layout.TrailingBits;
  page[23] = layout.Bytes;
  return true;
}

bool EncodeBranch(const IndexTag& tag, const FoxNode& node, std::vector<uint8_t>& page) {
  if (node.Keys.size() > FoxBranchCapacity(tag.KeyLength)) return false;
  uint8_t* item = page.data() + HeadSize;
  for (size_t i = 0; i < node.Keys.size(); ++i) {
    std::copy(node.Keys[i].begin(), node.Keys[i].end(), item);
    SetBigLong(item + tag.KeyLength, node.Records[i]);
    SetBigLong(item + tag.KeyLength + 4, node.Children[i]);
    item += tag.KeyLength + BranchPointers;
  }
  return true;
}

}  // namespace

FoxLeafLayout FoxLeafLayoutFor(uint16_t keyLength, uint32_t greatestRecord) {
  FoxLeafLayout layout;
  layout.DuplicateBits = static_cast<uint8_t>(std::bit_width(keyLength));
  layout.TrailingBits = layout.DuplicateBits;
  const uint32_t recordBits = std::max<uint32_t>(1, std::bit_width(greatestRecord));
  const uint32_t bits = recordBits + 2u * layout.DuplicateBits;
  layout.Bytes = static_cast<uint8_t>((bits + 7) / 8);
  // The record number takes every bit the counts leave.
  layout.RecordBits = static_cast<uint8_t>(std::min<uint32_t>(32, layout.Bytes * 8u - 2u * layout.DuplicateBits));
  return layout;
}

bool FoxLayoutHolds(const FoxLeafLayout& layout, uint16_t keyLength, uint32_t greatestRecord) {
  return layout.Bytes >= 1 && layout.Bytes <= 8 && layout.RecordBits <= 32 && layout.DuplicateBits <= 8 &&
         layout.TrailingBits <= 8 &&
         0u + layout.RecordBits + layout.DuplicateBits + layout.TrailingBits <= layout.Bytes * 8u &&
         greatestRecord <= Mask(layout.RecordBits) && keyLength <= Mask(layout.DuplicateBits) &&
         keyLength <= Mask(layout.TrailingBits);
}

uint32_t FoxBranchCapacity(uint16_t keyLength) { return (FoxNodeSize - HeadSize) / (keyLength + BranchPointers); }

bool EncodeFoxNode(const IndexTag& tag, const FoxNode& node, std::vector<uint8_t>& page) {
  const bool whole = std::all_of(node.Keys.begin(), node.Keys.end(),
                                 [&tag](const std::string& key) { return key.size() == tag.KeyLength; });
  if (!whole || node.Records.size() != node.Keys.size() ||
      (!node.IsLeaf() && node.Children.size() != node.Keys.size()) || node.Keys.size() > UINT16_MAX)
    return false;
  page.assign(FoxNodeSize, 0);
  PutWord(page.data(), node.Attributes);
  PutWord(page.data() + 2, static_cast<uint16_t>(node.Keys.size()));
  PutLong(page.data() + 4, node.Left);
  PutLong(page.data() + 8, node.Right);
  return node.IsLeaf() ? EncodeLeaf(tag, node, page) : EncodeBranch(tag, node, page);
}
