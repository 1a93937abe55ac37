// dBASE IV .mdx files: a file header naming the table and the block size,
// a table of up to 48 tags from offset 544 (each the page of its header, its
// name and key type), a header for each tag, then blocks of the stated size,
// addressed by 512-byte page number. A block holds its key count, a word
// this reader does not use, then entries of the tag's entry length: a
// reference (a record number in a leaf, a child's page number in a branch)
// and the key. A branch has one reference more than its keys: the child
// with the keys after its last key; a leaf has none there. Character keys
// are text, numeric keys 12-byte BCD numbers, date keys 8-byte doubles.
#include <algorithm>

#include "table/byte_order.h"
#include "table/index/dbase_layout.h"
#include "table/index/index_pages.h"

using namespace mdx;

namespace {

void ReadMdxTag(IndexFile& file, const uint8_t* entry, IndexTag& tag) {
  tag.Name = FieldText(entry + TagNameAt, TagNameLength);
  tag.HeaderOffset = static_cast<uint64_t>(Long(entry + TagHeaderPageAt)) * PageUnit;
  std::vector<uint8_t> header;
  if (tag.HeaderOffset < FileHeaderSize || !ReadIndexBytes(file, tag.HeaderOffset, TagHeaderSize, header)) {
    tag.NotUnderstood = "the tag's header is not inside the file";
    return;
  }
  tag.RootOffset = static_cast<uint64_t>(Long(header.data() + RootPageAt)) * PageUnit;
  const uint8_t format = header[KeyFormatAt];
  const char type = static_cast<char>(header[KeyTypeAt]);
  tag.KeyLength = Word(header.data() + KeyLengthAt);
  tag.KeysPerPage = Word(header.data() + KeysPerBlockAt);
  tag.ItemLength = Word(header.data() + EntryLengthAt);
  tag.Unique = (format & UniqueBit) != 0 || header[UniqueAt] != 0;
  tag.Descending = (format & DescendingBit) != 0;
  tag.OptionBits = format | (static_cast<uint32_t>(header[UniqueAt]) << 8);
  tag.Options = Text("key type ") + (type >= 0x20 && type < 0x7f ? Text(1, type) : Text("?"));
  if (format & FieldKeyBit) tag.Options += ", key on one field";
  if (tag.Unique) tag.Options += ", unique";
  if (tag.Descending) tag.Options += ", descending";
  tag.KeyExpression = FieldText(header.data() + KeyExpressionAt, KeyExpressionLength);
  const char listed = static_cast<char>(entry[TagKeyTypeAt]);
  uint16_t expectedLength = tag.KeyLength;
  if (type == 'C') {
    tag.KeyType = IndexKeyType::Character;
  } else if (type == 'N') {
    tag.KeyType = IndexKeyType::Numeric;
    expectedLength = 12;
  } else if (type == 'D') {
    tag.KeyType = IndexKeyType::Date;
    expectedLength = 8;
  }
  if (format & ~KnownFormatBits) {
    tag.NotUnderstood = "key format bits " + std::to_string(format & ~KnownFormatBits) + " are not known";
  } else if (tag.KeyType == IndexKeyType::Unknown || listed != type) {
    tag.NotUnderstood = "the key type is not C, N or D, or the tag table names another";
  } else if (tag.KeyLength == 0 || tag.KeyLength != expectedLength || tag.ItemLength < tag.KeyLength + 4 ||
             tag.KeysPerPage == 0 || 8u + static_cast<uint32_t>(tag.KeysPerPage) * tag.ItemLength > file.PageSize) {
    tag.NotUnderstood = "the key length, entry length and keys a block do not fit a block";
  } else if (tag.RootOffset < FileHeaderSize || tag.RootOffset >= file.Size) {
    tag.NotUnderstood = "the root block is not a block of the file";
  }
}

}  // namespace

void DecodeMdxBlock(const IndexFile& file, const IndexTag& tag, const std::vector<uint8_t>& page,
                    DecodedPage& decoded) {
  if (page.size() != file.PageSize || file.PageSize < EntriesAt) {
    decoded.Fault = "a block is not of the file's block size";
    return;
  }
  const uint32_t count = Long(page.data());
  if (count > tag.KeysPerPage || EntriesAt + static_cast<uint64_t>(count) * tag.ItemLength > file.PageSize) {
    decoded.Fault = "a block holds " + std::to_string(count) + " keys, more than fit in it";
    return;
  }
  const uint32_t after = EntriesAt + count * tag.ItemLength;
  const uint32_t last = after + 4 <= file.PageSize ? Long(page.data() + after) : 0;
  const bool branch = last != 0;
  decoded.Keys.reserve(static_cast<size_t>(count) * tag.KeyLength);
  decoded.Items.reserve(count + 1u);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* item = page.data() + EntriesAt + i * tag.ItemLength;
    const uint32_t reference = Long(item);
    PageItem entry;
    if (branch) {
      if (reference == 0) {
        decoded.Fault = "a branch block lacks a child";
        return;
      }
      entry.Child = static_cast<uint64_t>(reference) * PageUnit;
    } else {
      entry.HasEntry = true;
      entry.RecordNumber = reference;
    }
    entry.HasKey = true;
    entry.KeyAt = static_cast<uint32_t>(decoded.Keys.size());
    decoded.Keys.insert(decoded.Keys.end(), item + 4, item + 4 + tag.KeyLength);
    decoded.Items.push_back(entry);
  }
  if (branch) {
    PageItem entry;
    entry.Child = static_cast<uint64_t>(last) * PageUnit;
    decoded.Items.push_back(entry);
  }
}

bool EncodeMdxBlock(const IndexFile& file, const IndexTag& tag, const DecodedPage& decoded,
                    std::vector<uint8_t>& bytes) {
  const bool branch = !decoded.Items.empty() && decoded.Items.back().Child != 0;
  const size_t count = branch ? decoded.Items.size() - 1 : decoded.Items.size();
  const size_t used = EntriesAt + count * tag.ItemLength;
  if (bytes.size() != file.PageSize || count > tag.KeysPerPage || used > file.PageSize ||
      (branch && used + 4 > file.PageSize))
    return false;
  PutLong(bytes.data(), static_cast<uint32_t>(count));
  for (size_t i = 0; i < decoded.Items.size(); ++i) {
    const PageItem& entry = decoded.Items[i];
    uint8_t* item = bytes.data() + EntriesAt + i * tag.ItemLength;
    if (branch != (entry.Child != 0) || entry.Child % PageUnit != 0 || entry.Child / PageUnit > UINT32_MAX)
      return false;
    PutLong(item, branch ? static_cast<uint32_t>(entry.Child / PageUnit) : entry.RecordNumber);
    if (i == count) break;
    if (!entry.HasKey || entry.KeyAt + static_cast<size_t>(tag.KeyLength) > decoded.Keys.size()) return false;
    std::copy_n(decoded.Keys.begin() + entry.KeyAt, tag.KeyLength, item + 4);
    std::fill(item + 4 + tag.KeyLength, item + tag.ItemLength, 0);
  }
  // Zeros behind a leaf's entries: a zero reference after the last tells a
  // leaf from a branch.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(branch ? used + 4 : used), bytes.end(), 0);
  return true;
}

void ReadMdxHeader(IndexFile& file) {
  std::vector<uint8_t> header;
  if (!ReadIndexBytes(file, 0, FileHeaderSize, header)) {
    file.NotUnderstood = "shorter than an MDX header (544 bytes)";
    return;
  }
  file.TableName = FieldText(header.data() + TableNameAt, TableNameLength);
  file.Production = header[ProductionAt] != 0;
  const uint16_t blockPages = Word(header.data() + BlockPagesAt);
  const uint16_t blockBytes = Word(header.data() + BlockBytesAt);
  const uint8_t entryLength = header[TagEntryLengthAt];
  const uint16_t tags = Word(header.data() + TagsInUseAt);
  if (blockPages == 0 || blockPages > 32 || blockBytes != blockPages * PageUnit) {
    file.NotUnderstood = "the block size is not a whole number of 512-byte pages";
    return;
  }
  if (entryLength < 32 || tags > MaxTags) {
    file.NotUnderstood = "the tag table's layout is not dBASE IV's";
    return;
  }
  file.PageSize = blockBytes;
  std::vector<uint8_t> table;
  if (!ReadIndexBytes(file, TagTableAt, static_cast<uint32_t>(tags) * entryLength, table)) {
    file.NotUnderstood = "the tag table runs past the end of the file";
    return;
  }
  for (uint16_t i = 0; i < tags; ++i) {
    IndexTag tag;
    ReadMdxTag(file, table.data() + static_cast<size_t>(i) * entryLength, tag);
    file.Tags.push_back(tag);
  }
}

TagWalkResult WalkMdxTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit) {
  return WalkPages(file, tag, DecodeMdxBlock, PageUnit, visit, entryLimit);
}
