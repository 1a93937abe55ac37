// Where dBASE III .ndx and dBASE IV .mdx files keep what their readers and
// writers use: the byte offsets of the header fields and the block sizes.
#pragma once

#include <cstdint>

namespace ndx {
constexpr uint16_t BlockSize = 512;  // header and blocks; block numbers count these
// The header (block 0).
constexpr uint32_t RootAt = 0;       // the root's block number
constexpr uint32_t NextBlockAt = 4;  // the blocks in the file: the next one to take
constexpr uint32_t KeyLengthAt = 12;
constexpr uint32_t KeysPerBlockAt = 14;
constexpr uint32_t KeyTypeAt = 16;
constexpr uint32_t EntryLengthAt = 18;
constexpr uint32_t UniqueAt = 23;
constexpr uint32_t KeyExpressionAt = 24;
constexpr uint32_t KeyExpressionLength = 488;
// A block: its key count, then the entries.
constexpr uint32_t EntriesAt = 4;
}  // namespace ndx

namespace mdx {
constexpr uint32_t PageUnit = 512;  // page numbers count these; a block is 1 to 32 of them
// The file header.
constexpr uint32_t FileHeaderSize = 544;
constexpr uint32_t TableNameAt = 4;
constexpr uint32_t TableNameLength = 16;
constexpr uint32_t BlockPagesAt = 20;
constexpr uint32_t BlockBytesAt = 22;
constexpr uint32_t ProductionAt = 24;
constexpr uint32_t TagEntryLengthAt = 26;
constexpr uint32_t TagsInUseAt = 28;
constexpr uint32_t PagesInFileAt = 32;  // the pages in the file: the next one to take
constexpr uint32_t LastUpdateAt = 44;   // three bytes: year - 1900, month, day
constexpr uint32_t TagTableAt = 544;
constexpr uint32_t MaxTags = 47;
constexpr uint32_t FirstBlockAt = 2048;  // behind the file header and the tag table
// A tag table entry.
constexpr uint32_t TagHeaderPageAt = 0;
constexpr uint32_t TagNameAt = 4;
constexpr uint32_t TagNameLength = 11;
constexpr uint32_t TagKeyTypeAt = 20;
// A tag header.
constexpr uint32_t TagHeaderSize = 24 + 220;
constexpr uint32_t RootPageAt = 0;
constexpr uint32_t TagPagesAt = 4;  // the pages the tag's blocks take
constexpr uint32_t KeyFormatAt = 8;
constexpr uint32_t KeyTypeAt = 9;
constexpr uint32_t KeyLengthAt = 12;
constexpr uint32_t KeysPerBlockAt = 14;
constexpr uint32_t EntryLengthAt = 18;
constexpr uint32_t UniqueAt = 23;
constexpr uint32_t KeyExpressionAt = 24;
constexpr uint32_t KeyExpressionLength = 220;
// Key format bits.
constexpr uint8_t DescendingBit = 0x08;
constexpr uint8_t FieldKeyBit = 0x10;
constexpr uint8_t UniqueBit = 0x40;
constexpr uint8_t KnownFormatBits = DescendingBit | FieldKeyBit | UniqueBit;
// A block: its key count, a word this program keeps as found, the entries.
constexpr uint32_t EntriesAt = 8;
}  // namespace mdx
