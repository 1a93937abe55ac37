// Changing the entries of one tag of a dBASE IV .mdx file through the tree
// NDX and MDX share. The tag's header keeps its root's page and the pages
// its blocks take; the file header keeps the pages in the file (the next
// page to take) and the date of the last change. A new block is taken at
// the file's end, a block's pages at a time. A block left empty is left
// where it lies, off the free list, as dBASE IV leaves it: the free list
// is kept as found. Each call changes the blocks first, then the tag's
// header, then the file header.
#include "platform/dos_clock.h"
#include "table/byte_order.h"
#include "table/index/dbase_layout.h"
#include "table/index/dbase_tree.h"

namespace {

struct MdxHeaders {
  uint32_t PagesInFile = 0;
  uint16_t BlockPages = 0;
  uint32_t RootPage = 0;
  uint32_t TagPages = 0;
};

char KeyTypeLetter(IndexKeyType type) { return static_cast<char>(type); }

// Reads the file header and the tag's header through pages and checks that
// they still describe the tag the file was opened with.
bool ReadHeaders(const IndexFile& file, size_t tag, IndexPageSet& pages, MdxHeaders& headers, Text& why) {
  if (file.Format != IndexFormat::Mdx || tag >= file.Tags.size() || !file.Tags[tag].NotUnderstood.empty()) {
    why = "not an MDX tag this program understands";
    return false;
  }
  const IndexTag& known = file.Tags[tag];
  const std::vector<uint8_t>* head = pages.Read(0, mdx::PageUnit);
  const std::vector<uint8_t>* tagHead = pages.Read(known.HeaderOffset, mdx::TagHeaderSize);
  if (head == nullptr || tagHead == nullptr) {
    why = "the index's headers cannot be read";
    return false;
  }
  const uint8_t* at = tagHead->data();
  const uint8_t format = at[mdx::KeyFormatAt];
  const bool unique = (format & mdx::UniqueBit) != 0 || at[mdx::UniqueAt] != 0;
  headers.BlockPages = Word(head->data() + mdx::BlockPagesAt);
  if (Word(head->data() + mdx::BlockBytesAt) != file.PageSize ||
      static_cast<uint32_t>(headers.BlockPages) * mdx::PageUnit != file.PageSize ||
      static_cast<char>(at[mdx::KeyTypeAt]) != KeyTypeLetter(known.KeyType) ||
      ((format & mdx::DescendingBit) != 0) != known.Descending || unique != known.Unique ||
      Word(at + mdx::KeyLengthAt) != known.KeyLength || Word(at + mdx::KeysPerBlockAt) != known.KeysPerPage ||
      Word(at + mdx::EntryLengthAt) != known.ItemLength ||
      FieldText(at + mdx::KeyExpressionAt, mdx::KeyExpressionLength) != known.KeyExpression) {
    why = "the index was changed by another program";
    return false;
  }
  // Every tag's header read too: a block pointer into one of them is then
  // refused as a span that overlaps one read before.
  for (const IndexTag& other : file.Tags) {
    if (other.HeaderOffset >= mdx::FirstBlockAt && pages.Read(other.HeaderOffset, mdx::TagHeaderSize) == nullptr) {
      why = "the index's headers cannot be read";
      return false;
    }
  }
  headers.PagesInFile = Long(head->data() + mdx::PagesInFileAt);
  headers.RootPage = Long(at + mdx::RootPageAt);
  headers.TagPages = Long(at + mdx::TagPagesAt);
  return true;
}

// Runs change over the tag's tree, then puts the root and the page counts
// back into the headers where they changed.
bool ChangeTree(const IndexFile& file, size_t tag, IndexPageSet& pages, Text& why,
                const std::function<bool(DbaseTree&)>& change) {
  MdxHeaders headers;
  if (!ReadHeaders(file, tag, pages, headers, why)) return false;
  MdxHeaders now = headers;
  DbaseTree tree{file,
                 file.Tags[tag],
                 pages,
                 DecodeMdxBlock,
                 EncodeMdxBlock,
                 mdx::FirstBlockAt,
                 static_cast<uint64_t>(headers.RootPage) * mdx::PageUnit,
                 {}};
  tree.NewBlock = [&pages, &now, &file](uint64_t& offset, Text& reason) {
    const uint64_t end = (pages.Size() + mdx::PageUnit - 1) / mdx::PageUnit * mdx::PageUnit;
    if (static_cast<uint64_t>(now.PagesInFile) * mdx::PageUnit > end) {
      reason = "the header counts more pages than the file holds";
      return false;
    }
    offset = pages.Grow(file.PageSize, mdx::PageUnit);
    if (offset / mdx::PageUnit + now.BlockPages >= UINT32_MAX) {
      reason = "the index has grown past the pages its numbers can name";
      return false;
    }
    now.PagesInFile = static_cast<uint32_t>(offset / mdx::PageUnit + now.BlockPages);
    now.TagPages += now.BlockPages;
    return true;
  };
  if (!change(tree)) return false;
  now.RootPage = static_cast<uint32_t>(tree.Root / mdx::PageUnit);
  if (now.RootPage != headers.RootPage || now.TagPages != headers.TagPages) {
    std::vector<uint8_t>& bytes = *pages.Change(file.Tags[tag].HeaderOffset, mdx::TagHeaderSize);
    PutLong(bytes.data() + mdx::RootPageAt, now.RootPage);
    PutLong(bytes.data() + mdx::TagPagesAt, now.TagPages);
  }
  if (now.PagesInFile != headers.PagesInFile)
    PutLong(pages.Change(0, mdx::PageUnit)->data() + mdx::PagesInFileAt, now.PagesInFile);
  return true;
}

bool FindMdxKey(const IndexFile& file, size_t tag, IndexPageSet& pages, const std::string& key, TagEntry& found,
                Text& why) {
  return ChangeTree(file, tag, pages, why, [&](DbaseTree& tree) { return FindInTree(tree, key, found, why); });
}

bool RemoveMdxEntry(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, bool& removed,
                    Text& why) {
  return ChangeTree(file, tag, pages, why, [&](DbaseTree& tree) { return RemoveFromTree(tree, entry, removed, why); });
}

bool InsertMdxEntry(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, Text& why) {
  return ChangeTree(file, tag, pages, why, [&](DbaseTree& tree) { return InsertIntoTree(tree, entry, why); });
}

// A file whose tags changed gets today's date as its last change's.
bool FinishMdxFile(const IndexFile&, IndexPageSet& pages, Text& why) {
  if (!pages.Changed()) return true;
  std::vector<uint8_t>* head = pages.Change(0, mdx::PageUnit);
  if (head == nullptr) {
    why = "the index's header cannot be read";
    return false;
  }
  const DosDate today = DosGetDate();
  (*head)[mdx::LastUpdateAt] = static_cast<uint8_t>(today.Year - 1900);
  (*head)[mdx::LastUpdateAt + 1] = today.Month;
  (*head)[mdx::LastUpdateAt + 2] = today.Day;
  return true;
}

}  // namespace

const TagWriter MdxTagWriter{FindMdxKey, RemoveMdxEntry, InsertMdxEntry, FinishMdxFile};
