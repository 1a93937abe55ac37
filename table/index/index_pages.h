// The page model the index readers share: a page of any format decoded into
// its items in key order (a child page to descend into, an entry, or both),
// and the walk that reads pages through it, each page at most once. Each
// format decodes its pages in one place (ntx_pages.cpp, ndx_pages.cpp,
// mdx_pages.cpp, fox_pages.cpp), so that a writer can encode them there too.
#pragma once

#include <cstdint>
#include <vector>

#include "table/index/index_file.h"

// One item of a decoded page, in key order: first the child (when there is
// one), then the entry (when there is one).
struct PageItem {
  uint64_t Child = 0;  // the child page's offset in the file; 0: none
  bool HasEntry = false;
  uint32_t RecordNumber = 0;
  // Where the entry's key starts in DecodedPage::Keys; a FoxPro branch
  // item's key (and RecordNumber) too: the greatest entry of its child.
  uint32_t KeyAt = 0;
  // A key at KeyAt: the entry's, or in an NDX or MDX branch the greatest
  // key under Child.
  bool HasKey = false;
};

struct DecodedPage {
  std::vector<PageItem> Items;
  std::vector<uint8_t> Keys;  // the entries' keys, KeyLength bytes each
  // Empty when the page decodes; otherwise what is wrong with it (the walk
  // then reports it and skips the page).
  Text Fault;
};

// Decodes the page of file.Tags[tag] at offset (page.size() bytes, as read).
using PageDecoder = void (*)(const IndexFile& file, const IndexTag& tag, const std::vector<uint8_t>& page,
                             DecodedPage& decoded);

// NDX and MDX blocks both ways: the decoders the walk uses, and the
// encoders the writers put a changed block back with. A decoded leaf holds
// entries; a decoded branch holds items of a child and its key (the
// greatest key under it), then one item of the last child alone. Encode
// writes the key count, the items and (branch) the last child into bytes,
// the block as read, and zeros the rest of its items' room; false when the
// items do not fit the block.
void DecodeNdxBlock(const IndexFile& file, const IndexTag& tag, const std::vector<uint8_t>& page, DecodedPage& decoded);
void DecodeMdxBlock(const IndexFile& file, const IndexTag& tag, const std::vector<uint8_t>& page, DecodedPage& decoded);
bool EncodeNdxBlock(const IndexFile& file, const IndexTag& tag, const DecodedPage& decoded,
                    std::vector<uint8_t>& bytes);
bool EncodeMdxBlock(const IndexFile& file, const IndexTag& tag, const DecodedPage& decoded,
                    std::vector<uint8_t>& bytes);
using PageEncoder = bool (*)(const IndexFile& file, const IndexTag& tag, const DecodedPage& decoded,
                             std::vector<uint8_t>& bytes);

// Walks the tag from its root through decode, as WalkTag promises. Child
// offsets must be multiples of alignment, inside the file, and not yet
// visited.
TagWalkResult WalkPages(const IndexFile& file, size_t tag, PageDecoder decode, uint32_t alignment,
                        const IndexVisitor& visit, uint64_t entryLimit);

// The per-format parts: each reads its headers (file.Tags filled, or
// file.NotUnderstood set) from the open file, and decodes its pages.
void ReadNtxHeader(IndexFile& file);
void ReadNdxHeader(IndexFile& file);
void ReadMdxHeader(IndexFile& file);
void ReadFoxHeader(IndexFile& file);  // IDX, compact IDX and CDX
// The NTX page decoder, which the NTX writer reads its pages through too.
void DecodeNtxPage(const IndexFile& file, const IndexTag& tag, const std::vector<uint8_t>& page, DecodedPage& decoded);
TagWalkResult WalkNtxTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit);
TagWalkResult WalkNdxTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit);
TagWalkResult WalkMdxTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit);
TagWalkResult WalkFoxTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit);

// Reads count bytes at offset into bytes; false (bytes cut to what was
// read) when the file ends first or the read fails.
bool ReadIndexBytes(const IndexFile& file, uint64_t offset, uint32_t count, std::vector<uint8_t>& bytes);

// The text of a zero-terminated field of at most length bytes, trailing
// blanks removed.
Text FieldText(const uint8_t* bytes, uint32_t length);

// The file's name without its folder and extension: the tag name of a
// one-tag file that stores none.
Text IndexBaseName(const Text& path);
