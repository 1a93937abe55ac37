// Changing the entries of a dBASE III .ndx file (its one tag) through the
// tree NDX and MDX share. The header keeps the root's block number and the
// count of blocks in the file (the next block to take): a new block is
// taken at the file's end, and the header is changed last, after the
// blocks. The file keeps no list of free blocks.
#include <algorithm>

#include "table/byte_order.h"
#include "table/index/dbase_layout.h"
#include "table/index/dbase_tree.h"

namespace {

struct NdxHeader {
  uint32_t RootBlock = 0;
  uint32_t Blocks = 0;
};

// Reads the header through pages and checks that it still describes the
// tag the file was opened with.
bool ReadHeader(const IndexFile& file, size_t tag, IndexPageSet& pages, NdxHeader& header, Text& why) {
  if (file.Format != IndexFormat::Ndx || tag >= file.Tags.size() || !file.Tags[tag].NotUnderstood.empty()) {
    why = "not an NDX tag this program understands";
    return false;
  }
  const IndexTag& known = file.Tags[tag];
  const std::vector<uint8_t>* bytes = pages.Read(0, ndx::BlockSize);
  if (bytes == nullptr) {
    why = "the index's header cannot be read";
    return false;
  }
  const uint8_t* at = bytes->data();
  const bool numeric = Word(at + ndx::KeyTypeAt) != 0;
  if (Word(at + ndx::KeyLengthAt) != known.KeyLength || Word(at + ndx::KeysPerBlockAt) != known.KeysPerPage ||
      Word(at + ndx::EntryLengthAt) != known.ItemLength || numeric != (known.KeyType != IndexKeyType::Character) ||
      FieldText(at + ndx::KeyExpressionAt, ndx::KeyExpressionLength) != known.KeyExpression) {
    why = "the index was changed by another program";
    return false;
  }
  header.RootBlock = Long(at + ndx::RootAt);
  header.Blocks = Long(at + ndx::NextBlockAt);
  return true;
}

// Runs change over the tag's tree, then puts the root and the block count
// back into the header where they changed.
bool ChangeTree(const IndexFile& file, size_t tag, IndexPageSet& pages, Text& why,
                const std::function<bool(DbaseTree&)>& change) {
  NdxHeader header;
  if (!ReadHeader(file, tag, pages, header, why)) return false;
  NdxHeader now = header;
  DbaseTree tree{file,
                 file.Tags[tag],
                 pages,
                 DecodeNdxBlock,
                 EncodeNdxBlock,
                 ndx::BlockSize,
                 static_cast<uint64_t>(header.RootBlock) * ndx::BlockSize,
                 {}};
  tree.NewBlock = [&pages, &now](uint64_t& offset, Text& reason) {
    const uint64_t end = (pages.Size() + ndx::BlockSize - 1) / ndx::BlockSize * ndx::BlockSize;
    if (static_cast<uint64_t>(now.Blocks) * ndx::BlockSize > end) {
      reason = "the header counts more blocks than the file holds";
      return false;
    }
    offset = pages.Grow(ndx::BlockSize, ndx::BlockSize);
    if (offset / ndx::BlockSize >= UINT32_MAX) {
      reason = "the index has grown past the blocks its numbers can name";
      return false;
    }
    now.Blocks = static_cast<uint32_t>(offset / ndx::BlockSize + 1);
    return true;
  };
  if (!change(tree)) return false;
  now.RootBlock = static_cast<uint32_t>(tree.Root / ndx::BlockSize);
  if (now.RootBlock == header.RootBlock && now.Blocks == header.Blocks) return true;
  std::vector<uint8_t>& bytes = *pages.Change(0, ndx::BlockSize);
  PutLong(bytes.data() + ndx::RootAt, now.RootBlock);
  PutLong(bytes.data() + ndx::NextBlockAt, now.Blocks);
  return true;
}

bool FindNdxKey(const IndexFile& file, size_t tag, IndexPageSet& pages, const std::string& key, TagEntry& found,
                Text& why) {
  return ChangeTree(file, tag, pages, why, [&](DbaseTree& tree) { return FindInTree(tree, key, found, why); });
}

bool RemoveNdxEntry(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, bool& removed,
                    Text& why) {
  return ChangeTree(file, tag, pages, why, [&](DbaseTree& tree) { return RemoveFromTree(tree, entry, removed, why); });
}

bool InsertNdxEntry(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, Text& why) {
  return ChangeTree(file, tag, pages, why, [&](DbaseTree& tree) { return InsertIntoTree(tree, entry, why); });
}

}  // namespace

const TagWriter NdxTagWriter{FindNdxKey, RemoveNdxEntry, InsertNdxEntry, nullptr};
