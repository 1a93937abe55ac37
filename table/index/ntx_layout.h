// Where a Clipper .ntx file keeps what its reader (ntx_pages.cpp) and its
// writer (ntx_writer.cpp) both need: the header's fields and the page's
// item table. A page holds its key count, the offsets of its item slots
// (one more than the page's capacity: the last key's item is followed by one
// that holds only a child) and the items, each a child page's file offset, a
// record number and the key.
#pragma once

#include <cstdint>

constexpr uint16_t NtxPageSize = 1024;

// Header fields.
constexpr uint32_t NtxSignatureAt = 0;
constexpr uint32_t NtxUpdateCounterAt = 2;  // raised by every change of the file
constexpr uint32_t NtxRootAt = 4;
constexpr uint32_t NtxFreePageAt = 8;  // the first page of the free list; 0: none
constexpr uint32_t NtxItemSizeAt = 12;
constexpr uint32_t NtxKeySizeAt = 14;
constexpr uint32_t NtxKeyDecimalsAt = 16;
constexpr uint32_t NtxMaxItemsAt = 18;
constexpr uint32_t NtxHalfPageAt = 20;
constexpr uint32_t NtxKeyExpressionAt = 22;
constexpr uint32_t NtxExpressionLength = 256;
constexpr uint32_t NtxUniqueAt = 278;
constexpr uint32_t NtxDescendingAt = 280;
constexpr uint32_t NtxForExpressionAt = 282;
constexpr uint32_t NtxTagNameAt = 538;
constexpr uint32_t NtxTagNameLength = 12;

// The signature: 06h (03h in older files), with bit 01h added to 06h when a
// FOR expression is stored. Any other bit names a variant this program does
// not know (other page addressing, several tags in one file).
constexpr uint16_t NtxForClauseBit = 0x01;

// A free page keeps the offset of the next free page (0: the last) in its
// first four bytes.
constexpr uint32_t NtxNextFreeAt = 0;

// Page fields: the key count, then the item offsets.
constexpr uint32_t NtxKeyCountAt = 0;
constexpr uint32_t NtxItemOffsetsAt = 2;
// Within an item.
constexpr uint32_t NtxItemChildAt = 0;
constexpr uint32_t NtxItemRecordAt = 4;
constexpr uint32_t NtxItemKeyAt = 8;

// Where the items may start: behind the table of maxItems + 1 offsets.
constexpr uint32_t NtxItemAreaStart(uint16_t maxItems) { return NtxItemOffsetsAt + 2u * (maxItems + 1u); }
