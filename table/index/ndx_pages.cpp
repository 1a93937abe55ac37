// dBASE III .ndx files: a 512-byte header, then 512-byte blocks addressed
// by number. A block holds its key count, then entries of the stated entry
// length: the left child's block number (0 in a leaf), the record number (0
// in a branch) and the key. A branch block has one entry more than its key
// count: the child with the keys after its last key. Character keys are
// text; numeric and date keys are 8-byte little-endian doubles (a date as its
// day number).
#include <algorithm>

#include "table/byte_order.h"
#include "table/index/dbase_layout.h"
#include "table/index/index_pages.h"

using namespace ndx;

void DecodeNdxBlock(const IndexFile&, const IndexTag& tag, const std::vector<uint8_t>& page, DecodedPage& decoded) {
  if (page.size() != BlockSize) {
    decoded.Fault = "a block is not 512 bytes";
    return;
  }
  const uint32_t count = Long(page.data());
  if (count > tag.KeysPerPage) {
    decoded.Fault = "a block holds " + std::to_string(count) + " keys, more than the " +
                    std::to_string(tag.KeysPerPage) + " a block has room for";
    return;
  }
  const bool branch = Long(page.data() + 4) != 0;
  const uint32_t items = branch ? count + 1 : count;
  // The last entry of a branch needs only its child's number.
  if (4 + static_cast<uint64_t>(count) * tag.ItemLength + (branch ? 4 : 0) > BlockSize) {
    decoded.Fault = "a block's entries run past its end";
    return;
  }
  decoded.Keys.reserve(static_cast<size_t>(count) * tag.KeyLength);
  decoded.Items.reserve(count + 1u);
  for (uint32_t i = 0; i < items; ++i) {
    const uint8_t* item = page.data() + EntriesAt + i * tag.ItemLength;
    PageItem entry;
    if (i == count) {
      entry.Child = static_cast<uint64_t>(Long(item)) * BlockSize;
      if (entry.Child == 0) {
        decoded.Fault = "a branch block lacks its last child";
        return;
      }
      decoded.Items.push_back(entry);
      break;
    }
    const uint32_t child = Long(item);
    if (branch) {
      if (child == 0) {
        decoded.Fault = "a branch block lacks a child";
        return;
      }
      entry.Child = static_cast<uint64_t>(child) * BlockSize;
    } else if (child != 0) {
      decoded.Fault = "a block is part leaf, part branch";
      return;
    }
    entry.HasEntry = !branch;
    if (!branch) entry.RecordNumber = Long(item + 4);
    entry.HasKey = true;
    entry.KeyAt = static_cast<uint32_t>(decoded.Keys.size());
    decoded.Keys.insert(decoded.Keys.end(), item + 8, item + 8 + tag.KeyLength);
    decoded.Items.push_back(entry);
  }
}

bool EncodeNdxBlock(const IndexFile&, const IndexTag& tag, const DecodedPage& decoded, std::vector<uint8_t>& bytes) {
  const bool branch = !decoded.Items.empty() && decoded.Items.front().Child != 0;
  const size_t count = branch ? decoded.Items.size() - 1 : decoded.Items.size();
  const size_t used = 4 + count * tag.ItemLength + (branch ? 4 : 0);
  if (bytes.size() != BlockSize || count > tag.KeysPerPage || used > BlockSize) return false;
  PutLong(bytes.data(), static_cast<uint32_t>(count));
  for (size_t i = 0; i < decoded.Items.size(); ++i) {
    const PageItem& entry = decoded.Items[i];
    uint8_t* item = bytes.data() + EntriesAt + i * tag.ItemLength;
    if (branch != (entry.Child != 0) || entry.Child % BlockSize != 0 || entry.Child / BlockSize > UINT32_MAX)
      return false;
    PutLong(item, static_cast<uint32_t>(entry.Child / BlockSize));
    if (i == count) break;
    if (!entry.HasKey || entry.KeyAt + static_cast<size_t>(tag.KeyLength) > decoded.Keys.size()) return false;
    PutLong(item + 4, branch ? 0 : entry.RecordNumber);
    std::copy_n(decoded.Keys.begin() + entry.KeyAt, tag.KeyLength, item + 8);
    std::fill(item + 8 + tag.KeyLength, item + tag.ItemLength, 0);
  }
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.end(), 0);
  return true;
}

void ReadNdxHeader(IndexFile& file) {
  std::vector<uint8_t> header;
  file.PageSize = BlockSize;
  if (!ReadIndexBytes(file, 0, BlockSize, header)) {
    file.NotUnderstood = "shorter than an NDX header (512 bytes)";
    return;
  }
  IndexTag tag;
  tag.Name = IndexBaseName(file.Path);
  tag.RootOffset = static_cast<uint64_t>(Long(header.data() + RootAt)) * BlockSize;
  tag.KeyLength = Word(header.data() + KeyLengthAt);
  tag.KeysPerPage = Word(header.data() + KeysPerBlockAt);
  tag.ItemLength = Word(header.data() + EntryLengthAt);
  const uint16_t keyType = Word(header.data() + KeyTypeAt);
  tag.KeyType = keyType == 0 ? IndexKeyType::Character : IndexKeyType::Numeric;
  tag.Unique = header[UniqueAt] != 0;
  tag.OptionBits = keyType | (static_cast<uint32_t>(header[UniqueAt]) << 16);
  tag.Options = keyType == 0 ? "character keys" : "numeric or date keys (doubles)";
  if (tag.Unique) tag.Options += ", unique";
  tag.KeyExpression = FieldText(header.data() + KeyExpressionAt, KeyExpressionLength);
  if (keyType > 1) {
    tag.NotUnderstood = "the key type word (" + std::to_string(keyType) + ") is neither 0 nor 1";
  } else if (tag.KeyLength == 0 || (keyType == 1 && tag.KeyLength != 8)) {
    tag.NotUnderstood = "the key length " + std::to_string(tag.KeyLength) + " does not suit the key type";
  } else if (tag.ItemLength < tag.KeyLength + 8 || tag.KeysPerPage == 0 ||
             4u + static_cast<uint32_t>(tag.KeysPerPage) * tag.ItemLength > BlockSize) {
    tag.NotUnderstood = "the entry length and keys a block do not fit a block";
  } else if (tag.RootOffset == 0 || tag.RootOffset >= file.Size) {
    tag.NotUnderstood = "the root block is not a block of the file";
  }
  file.Tags.push_back(tag);
}

TagWalkResult WalkNdxTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit) {
  return WalkPages(file, tag, DecodeNdxBlock, BlockSize, visit, entryLimit);
}
