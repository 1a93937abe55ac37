// The nodes of FoxPro's compact .idx and compound .cdx tags as whole values
// (every key with its filler, its record, a branch's children), for the
// writer to change and put back: decoded by the reader's own code
// (fox_pages.cpp) and encoded as the format packs them (fox_leaf_codec.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/index/index_file.h"

constexpr uint32_t FoxNodeSize = 512;
// A compact tag's header: 512 bytes of fields, then the expression pool.
constexpr uint32_t FoxHeaderSize = 1024;
constexpr uint32_t FoxRootAt = 0;      // the root node's offset
constexpr uint32_t FoxFreeListAt = 4;  // the first node of the tag's free list
// A sibling pointer that points nowhere.
constexpr uint32_t FoxNoNode = 0xFFFFFFFF;
constexpr uint16_t FoxRootBit = 0x01;
constexpr uint16_t FoxLeafBit = 0x02;

// How a leaf packs each entry's (record, duplicate count, trailing count)
// into Bytes little-endian bytes, record bits lowest.
struct FoxLeafLayout {
  uint8_t RecordBits = 0;
  uint8_t DuplicateBits = 0;
  uint8_t TrailingBits = 0;
  uint8_t Bytes = 0;
  bool operator==(const FoxLeafLayout&) const = default;
};

struct FoxNode {
  uint16_t Attributes = 0;  // FoxRootBit, FoxLeafBit (and bits kept as read)
  uint32_t Left = FoxNoNode;
  uint32_t Right = FoxNoNode;
  std::vector<std::string> Keys;   // KeyLength bytes each, filler in place
  std::vector<uint32_t> Records;   // one a key
  std::vector<uint32_t> Children;  // a branch's: the node each key is the greatest of
  FoxLeafLayout Layout;            // a leaf's
  bool IsLeaf() const { return (Attributes & FoxLeafBit) != 0; }
  bool IsRoot() const { return (Attributes & FoxRootBit) != 0; }
};

// The fields of a compact tag header (FoxHeaderSize bytes as read at
// offset) into tag, NotUnderstood set where they are not those of a compact
// tag; fileSize: the root must lie inside it.
void DecodeFoxTagHeader(const std::vector<uint8_t>& header, uint64_t offset, uint64_t fileSize, IndexTag& tag);

// Decodes a compact tag's node (FoxNodeSize bytes); false with why when it
// is not laid out as one.
bool DecodeFoxNode(const IndexTag& tag, const std::vector<uint8_t>& page, FoxNode& node, Text& why);

// The layout the engines give a leaf of keys of keyLength bytes whose
// greatest record is greatestRecord: duplicate and trailing counts wide
// enough for the key length, and as few bytes as hold those and the record.
FoxLeafLayout FoxLeafLayoutFor(uint16_t keyLength, uint32_t greatestRecord);
// True when layout holds counts up to keyLength and records up to
// greatestRecord.
bool FoxLayoutHolds(const FoxLeafLayout& layout, uint16_t keyLength, uint32_t greatestRecord);

// The keys a branch node of keyLength-byte keys holds at most.
uint32_t FoxBranchCapacity(uint16_t keyLength);

// Encodes node into page (FoxNodeSize bytes, every byte set): a leaf in its
// Layout (which must hold its records: FoxLayoutHolds), each key after the
// first sharing its leading bytes with the one before and dropping its
// trailing tag.TrailByte bytes; a branch with whole keys. False (page
// unspecified) when the entries do not fit in one node.
bool EncodeFoxNode(const IndexTag& tag, const FoxNode& node, std::vector<uint8_t>& page);
