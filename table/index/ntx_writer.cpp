// Changing the entries of a Clipper .ntx tag in its pages, as Clipper lays
// them out. The tag is a B-tree whose branch pages hold entries too: item i
// of a page leads (through its child) to the entries before its own, and the
// item behind the last entry holds only the child with the entries after
// it. An entry goes into its leaf by taking the page's first free item slot
// and moving only the offset table; a full page splits at its middle, the
// lower half going to a new page and the middle entry up into the parent,
// and a full root gets a new root above it. An entry leaves a branch page by
// taking its neighbour before it from a leaf. A page left with less than
// half a page of entries takes one from its sibling through the parent, or
// is merged with the sibling and put on the header's free list, which new
// pages are taken from before the file grows.
#include <algorithm>
#include <string>
#include <vector>

#include "table/byte_order.h"
#include "table/index/index_pages.h"
#include "table/index/ntx_layout.h"
#include "table/index/tag_writer.h"

namespace {

// Deeper than any tag of 2^32 entries with two keys a page: a deeper
// descent is a loop in the pages.
constexpr size_t MaxDepth = 40;

const char* const ChangedByAnother = "the index was changed by another program";

// One item as the writer moves it between pages.
struct Item {
  uint32_t Child = 0;
  uint32_t Record = 0;
  std::string Key;
};

// What one call knows of the tag: the file's facts, and the header's root
// and free list as this call leaves them (written back at the call's end).
struct NtxTree {
  const IndexFile* File = nullptr;
  const IndexTag* Tag = nullptr;
  IndexPageSet* Pages = nullptr;
  uint16_t MaxItems = 0;
  uint16_t ItemSize = 0;
  uint16_t KeyLength = 0;
  uint32_t Root = 0;
  uint32_t FreeHead = 0;
  uint32_t OldRoot = 0;
  uint32_t OldFreeHead = 0;
};

// The header's own fields against what the file said when it was opened:
// anything else means another program rebuilt or replaced the index.
bool HeaderAgrees(const IndexFile& file, const std::vector<uint8_t>& header) {
  if (file.Format != IndexFormat::Ntx || file.Tags.size() != 1) return false;
  const IndexTag& tag = file.Tags[0];
  const uint8_t* bytes = header.data();
  return tag.NotUnderstood.empty() && Word(bytes + NtxSignatureAt) == tag.OptionBits &&
         Word(bytes + NtxItemSizeAt) == tag.ItemLength && Word(bytes + NtxKeySizeAt) == tag.KeyLength &&
         Word(bytes + NtxKeyDecimalsAt) == tag.KeyDecimals && Word(bytes + NtxMaxItemsAt) == tag.KeysPerPage &&
         (bytes[NtxUniqueAt] != 0) == tag.Unique && (bytes[NtxDescendingAt] != 0) == tag.Descending &&
         FieldText(bytes + NtxKeyExpressionAt, NtxExpressionLength) == tag.KeyExpression &&
         FieldText(bytes + NtxForExpressionAt, NtxExpressionLength) == tag.ForExpression;
}

// A page offset the tree may hold: a whole page of the file past the header.
bool PageOffsetFits(const NtxTree& tree, uint64_t offset) {
  return offset != 0 && offset % NtxPageSize == 0 && offset < tree.Pages->Size() &&
         tree.Pages->Size() - offset >= NtxPageSize;
}

bool OpenTree(const IndexFile& file, size_t tag, IndexPageSet& pages, NtxTree& tree, Text& why) {
  if (file.Format != IndexFormat::Ntx || tag != 0 || file.Tags.size() != 1 || !file.Tags[0].NotUnderstood.empty()) {
    why = "not an NTX tag this program writes";
    return false;
  }
  const std::vector<uint8_t>* header = pages.Read(0, NtxPageSize);
  if (header == nullptr) {
    why = "the index's header cannot be read";
    return false;
  }
  if (!HeaderAgrees(file, *header)) {
    why = ChangedByAnother;
    return false;
  }
  tree.File = &file;
  tree.Tag = &file.Tags[0];
  tree.Pages = &pages;
  tree.MaxItems = tree.Tag->KeysPerPage;
  tree.ItemSize = tree.Tag->ItemLength;
  tree.KeyLength = tree.Tag->KeyLength;
  tree.Root = tree.OldRoot = Long(header->data() + NtxRootAt);
  tree.FreeHead = tree.OldFreeHead = Long(header->data() + NtxFreePageAt);
  if (tree.MaxItems < 2) {
    why = "a page of this index holds fewer than two keys";
    return false;
  }
  if (!PageOffsetFits(tree, tree.Root)) {
    why = "the root page's offset is not a page of the file";
    return false;
  }
  return true;
}

// The root and the free list as the call leaves them, into the header.
bool CloseTree(NtxTree& tree, Text& why) {
  if (tree.Root == tree.OldRoot && tree.FreeHead == tree.OldFreeHead) return true;
  std::vector<uint8_t>* header = tree.Pages->Change(0, NtxPageSize);
  if (header == nullptr) {
    why = "the index's header cannot be read";
    return false;
  }
  PutLong(header->data() + NtxRootAt, tree.Root);
  PutLong(header->data() + NtxFreePageAt, tree.FreeHead);
  return true;
}

// The first count slots of a page's offset table: each inside the page
// behind the table, no two overlapping, so that no item overwrites another.
bool SlotsSound(const NtxTree& tree, const std::vector<uint8_t>& page, uint32_t count) {
  std::vector<uint16_t> slots;
  slots.reserve(count);
  for (uint32_t i = 0; i < count; ++i) slots.push_back(Word(page.data() + NtxItemOffsetsAt + 2 * i));
  std::sort(slots.begin(), slots.end());
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] < NtxItemAreaStart(tree.MaxItems) || slots[i] + tree.ItemSize > NtxPageSize) return false;
    if (i > 0 && slots[i] - slots[i - 1] < tree.ItemSize) return false;
  }
  return true;
}

uint16_t KeyCount(const DecodedPage& page) { return static_cast<uint16_t>(page.Items.size() - 1); }

// A page of the tree, decoded; false (with why) when it cannot be read or is
// not laid out as the format lays pages out.
bool LoadPage(const NtxTree& tree, uint64_t offset, DecodedPage& decoded, Text& why) {
  decoded = DecodedPage{};
  const std::vector<uint8_t>* page = PageOffsetFits(tree, offset) ? tree.Pages->Read(offset, NtxPageSize) : nullptr;
  if (page == nullptr) {
    why = "a page offset " + std::to_string(offset) + " is not a page of the file";
    return false;
  }
  DecodeNtxPage(*tree.File, *tree.Tag, *page, decoded);
  if (decoded.Fault.empty() && !SlotsSound(tree, *page, KeyCount(decoded) + 1u)) decoded.Fault = "item slots overlap";
  for (const PageItem& item : decoded.Items) {
    if (decoded.Fault.empty() && item.Child != 0 && !PageOffsetFits(tree, item.Child))
      decoded.Fault = "a child page's offset is not a page of the file";
  }
  if (!decoded.Fault.empty()) {
    why = "the page at " + std::to_string(offset) + ": " + decoded.Fault;
    return false;
  }
  return true;
}

bool IsLeaf(const DecodedPage& page) { return page.Items.back().Child == 0; }
const uint8_t* KeyOf(const DecodedPage& page, size_t i) { return page.Keys.data() + page.Items[i].KeyAt; }

Item ItemOf(const NtxTree& tree, const DecodedPage& page, size_t i) {
  Item item;
  item.Child = static_cast<uint32_t>(page.Items[i].Child);
  if (page.Items[i].HasEntry) {
    item.Record = page.Items[i].RecordNumber;
    item.Key.assign(reinterpret_cast<const char*>(KeyOf(page, i)), tree.KeyLength);
  }
  return item;
}

// Keys in the tag's order (a descending tag from the greatest).
int CompareKeys(const NtxTree& tree, const uint8_t* left, const uint8_t* right) {
  const int order = CompareIndexKeys(*tree.File, *tree.Tag, left, right);
  return tree.Tag->Descending ? -order : order;
}

// Entries in the tag's order: by key, equal keys by record number.
int CompareEntries(const NtxTree& tree, const uint8_t* key, uint32_t record, const DecodedPage& page, size_t i) {
  const int order = CompareKeys(tree, key, KeyOf(page, i));
  if (order != 0) return order;
  const uint32_t other = page.Items[i].RecordNumber;
  return record < other ? -1 : (record > other ? 1 : 0);
}

const uint8_t* KeyBytes(const std::string& key) { return reinterpret_cast<const uint8_t*>(key.data()); }

// --- Changing a page's bytes in place ---------------------------------------

uint16_t SlotAt(const std::vector<uint8_t>& page, uint32_t i) { return Word(page.data() + NtxItemOffsetsAt + 2 * i); }

void PutSlot(std::vector<uint8_t>& page, uint32_t i, uint16_t slot) {
  PutWord(page.data() + NtxItemOffsetsAt + 2 * i, slot);
}

void PutChild(std::vector<uint8_t>& page, uint32_t i, uint32_t child) {
  PutLong(page.data() + SlotAt(page, i) + NtxItemChildAt, child);
}

void PutEntry(const NtxTree& tree, std::vector<uint8_t>& page, uint32_t i, uint32_t record, const std::string& key) {
  uint8_t* item = page.data() + SlotAt(page, i);
  PutLong(item + NtxItemRecordAt, record);
  std::copy(key.begin(), key.begin() + tree.KeyLength, item + NtxItemKeyAt);
}

// Puts item at position at of a page with room for it: the first free slot
// takes the item, and the offsets from at on move one place up.
void InsertItem(const NtxTree& tree, std::vector<uint8_t>& page, uint32_t at, const Item& item) {
  const uint16_t count = Word(page.data() + NtxKeyCountAt);
  const uint16_t freeSlot = SlotAt(page, count + 1u);
  for (uint32_t i = count + 1u; i > at; --i) PutSlot(page, i, SlotAt(page, i - 1));
  PutSlot(page, at, freeSlot);
  PutChild(page, at, item.Child);
  PutEntry(tree, page, at, item.Record, item.Key);
  PutWord(page.data() + NtxKeyCountAt, static_cast<uint16_t>(count + 1));
}

// Takes the entry at position at out of a page: the offsets behind it move
// one place down and its slot becomes the first free one. The child of the
// entry goes with it; the caller has moved it where it belongs.
void RemoveItem(std::vector<uint8_t>& page, uint32_t at) {
  const uint16_t count = Word(page.data() + NtxKeyCountAt);
  const uint16_t freed = SlotAt(page, at);
  for (uint32_t i = at; i < count; ++i) PutSlot(page, i, SlotAt(page, i + 1));
  PutSlot(page, count, freed);
  PutWord(page.data() + NtxKeyCountAt, static_cast<uint16_t>(count - 1));
}

// A page written afresh, as Clipper makes a new page: the slots in order
// behind the offset table, the items in them, then the item holding only the
// last child.
void LayOutPage(const NtxTree& tree, std::vector<uint8_t>& page, const std::vector<Item>& items, uint32_t lastChild) {
  std::fill(page.begin(), page.end(), 0);
  for (uint32_t i = 0; i <= tree.MaxItems; ++i)
    PutSlot(page, i, static_cast<uint16_t>(NtxItemAreaStart(tree.MaxItems) + i * tree.ItemSize));
  for (uint32_t i = 0; i < items.size(); ++i) {
    PutChild(page, i, items[i].Child);
    PutEntry(tree, page, i, items[i].Record, items[i].Key);
  }
  PutChild(page, static_cast<uint32_t>(items.size()), lastChild);
  PutWord(page.data() + NtxKeyCountAt, static_cast<uint16_t>(items.size()));
}

// A page of the tree to change in place. One whose free slots are not
// sound (a writer that set only the offsets in use) is first laid out
// afresh with the items it holds, so that taking a free slot is safe.
std::vector<uint8_t>* ChangePage(const NtxTree& tree, uint64_t offset, Text& why) {
  DecodedPage decoded;
  if (!LoadPage(tree, offset, decoded, why)) return nullptr;
  std::vector<uint8_t>* page = tree.Pages->Change(offset, NtxPageSize);
  if (page == nullptr) {
    why = "a page to change cannot be read";
    return nullptr;
  }
  if (!SlotsSound(tree, *page, tree.MaxItems + 1u)) {
    std::vector<Item> items;
    for (uint32_t i = 0; i < KeyCount(decoded); ++i) items.push_back(ItemOf(tree, decoded, i));
    LayOutPage(tree, *page, items, static_cast<uint32_t>(decoded.Items.back().Child));
  }
  return page;
}

// --- Pages taken and given back --------------------------------------------

// A page for new items: the free list's first when it has one, else a new
// page at the file's end. The free page's link is taken only when it is a
// page of the file; otherwise the rest of the list is let go (those pages
// stay unused, as they were).
std::vector<uint8_t>* TakePage(NtxTree& tree, uint32_t& offset, Text& why) {
  if (tree.FreeHead != 0 && PageOffsetFits(tree, tree.FreeHead) && tree.FreeHead != tree.Root) {
    std::vector<uint8_t>* page = tree.Pages->Change(tree.FreeHead, NtxPageSize);
    if (page != nullptr) {
      offset = tree.FreeHead;
      const uint32_t next = Long(page->data() + NtxNextFreeAt);
      tree.FreeHead = next != offset && PageOffsetFits(tree, next) ? next : 0;
      return page;
    }
  }
  tree.FreeHead = 0;
  const uint64_t grown = tree.Pages->Grow(NtxPageSize, NtxPageSize);
  std::vector<uint8_t>* page = grown > UINT32_MAX ? nullptr : tree.Pages->Change(grown, NtxPageSize);
  if (page == nullptr) {
    why = "the index file would grow past 4 GB";
    return nullptr;
  }
  offset = static_cast<uint32_t>(grown);
  return page;
}

// Puts an unlinked page at the head of the free list.
bool GiveBackPage(NtxTree& tree, uint64_t offset, Text& why) {
  std::vector<uint8_t>* page = tree.Pages->Change(offset, NtxPageSize);
  if (page == nullptr) {
    why = "a page to free cannot be read";
    return false;
  }
  std::fill(page->begin(), page->end(), 0);
  PutLong(page->data() + NtxNextFreeAt, tree.FreeHead);
  tree.FreeHead = static_cast<uint32_t>(offset);
  return true;
}

// --- Descents ---------------------------------------------------------------

// A page on the way down and the position taken there: the entry's own
// place, or the child descended into.
struct PathStep {
  uint64_t Page = 0;
  uint32_t Position = 0;
};

// From the root to where the entry (key, record) is or belongs: found true
// when the tag holds it (path's last step is its page and position), else
// the last step is the leaf and the position it goes to.
bool DescendTo(const NtxTree& tree, const std::string& key, uint32_t record, std::vector<PathStep>& path, bool& found,
               Text& why) {
  path.clear();
  found = false;
  uint64_t offset = tree.Root;
  DecodedPage page;
  for (;;) {
    if (path.size() >= MaxDepth) {
      why = "the index's pages form a loop";
      return false;
    }
    if (!LoadPage(tree, offset, page, why)) return false;
    const uint16_t count = KeyCount(page);
    uint32_t at = 0;
    while (at < count && CompareEntries(tree, KeyBytes(key), record, page, at) > 0) ++at;
    path.push_back({offset, at});
    if (at < count && CompareEntries(tree, KeyBytes(key), record, page, at) == 0) {
      found = true;
      return true;
    }
    if (IsLeaf(page)) return true;
    offset = page.Items[at].Child;
  }
}

// The entry among every entry of its key, for pages whose equal keys are
// not in record order (as another engine may leave them): each child that
// may hold the key is searched, in key order. Entries of other keys are
// never visited, so this costs only as much as the key has entries.
bool SearchEqualKeys(const NtxTree& tree, uint64_t offset, const std::string& key, uint32_t record,
                     std::vector<PathStep>& path, bool& found, Text& why) {
  if (path.size() >= MaxDepth) {
    why = "the index's pages form a loop";
    return false;
  }
  DecodedPage page;
  if (!LoadPage(tree, offset, page, why)) return false;
  const uint16_t count = KeyCount(page);
  path.push_back({offset, 0});
  for (uint32_t i = 0; i <= count; ++i) {
    const int order = i < count ? CompareKeys(tree, KeyOf(page, i), KeyBytes(key)) : 1;
    path.back().Position = i;
    if (order >= 0 && page.Items[i].Child != 0) {
      if (!SearchEqualKeys(tree, page.Items[i].Child, key, record, path, found, why)) return false;
      if (found) return true;
    }
    if (order > 0) break;
    if (order == 0 && page.Items[i].RecordNumber == record) {
      found = true;
      return true;
    }
  }
  path.pop_back();
  return true;
}

bool CheckKey(const NtxTree& tree, const std::string& key, Text& why) {
  if (key.size() == tree.KeyLength) return true;
  why =
      "a key of " + std::to_string(key.size()) + " bytes for a tag of " + std::to_string(tree.KeyLength) + "-byte keys";
  return false;
}

bool NtxFindKey(const IndexFile& file, size_t tag, IndexPageSet& pages, const std::string& key, TagEntry& found,
                Text& why) {
  found = TagEntry{};
  NtxTree tree;
  if (!OpenTree(file, tag, pages, tree, why) || !CheckKey(tree, key, why)) return false;
  uint64_t offset = tree.Root;
  DecodedPage page;
  for (size_t depth = 0;; ++depth) {
    if (depth >= MaxDepth) {
      why = "the index's pages form a loop";
      return false;
    }
    if (!LoadPage(tree, offset, page, why)) return false;
    const uint16_t count = KeyCount(page);
    uint32_t at = 0;
    while (at < count && CompareKeys(tree, KeyOf(page, at), KeyBytes(key)) < 0) ++at;
    // An equal key here may have earlier ones in the child before it.
    if (at < count && CompareKeys(tree, KeyOf(page, at), KeyBytes(key)) == 0)
      found = {std::string(key), page.Items[at].RecordNumber};
    if (IsLeaf(page)) return true;
    offset = page.Items[at].Child;
  }
}

// --- Insert -----------------------------------------------------------------

// Splits the full page at offset with carried put in at position at: the
// lower half goes to a new page, the upper half stays, and the middle entry
// is carried up, leading to the new page.
bool SplitPage(NtxTree& tree, uint64_t offset, uint32_t at, Item& carried, Text& why) {
  DecodedPage decoded;
  if (!LoadPage(tree, offset, decoded, why)) return false;
  std::vector<Item> items;
  const uint16_t count = KeyCount(decoded);
  items.reserve(count + 1u);
  for (uint32_t i = 0; i < count; ++i) items.push_back(ItemOf(tree, decoded, i));
  items.insert(items.begin() + at, carried);
  const uint32_t lastChild = static_cast<uint32_t>(decoded.Items[count].Child);
  const size_t half = tree.MaxItems / 2;
  const std::vector<Item> lower(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(half));
  const Item middle = items[half];
  const std::vector<Item> upper(items.begin() + static_cast<std::ptrdiff_t>(half) + 1, items.end());

  std::vector<uint8_t>* page = tree.Pages->Change(offset, NtxPageSize);
  if (page == nullptr) {
    why = "a page to split cannot be read";
    return false;
  }
  LayOutPage(tree, *page, upper, lastChild);
  uint32_t lowerOffset = 0;
  std::vector<uint8_t>* lowerPage = TakePage(tree, lowerOffset, why);
  if (lowerPage == nullptr) return false;
  LayOutPage(tree, *lowerPage, lower, middle.Child);
  carried = {lowerOffset, middle.Record, middle.Key};
  return true;
}

bool NtxInsert(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, Text& why) {
  NtxTree tree;
  if (!OpenTree(file, tag, pages, tree, why) || !CheckKey(tree, entry.Key, why)) return false;
  if (tree.Tag->Unique) {
    TagEntry held;
    if (!NtxFindKey(file, tag, pages, entry.Key, held, why)) return false;
    if (held.Record != 0) return true;
  }
  std::vector<PathStep> path;
  bool found = false;
  if (!DescendTo(tree, entry.Key, entry.Record, path, found, why)) return false;
  if (found) return true;

  Item carried{0, entry.Record, entry.Key};
  for (size_t level = path.size(); level-- > 0;) {
    std::vector<uint8_t>* page = ChangePage(tree, path[level].Page, why);
    if (page == nullptr) return false;
    if (Word(page->data() + NtxKeyCountAt) < tree.MaxItems) {
      InsertItem(tree, *page, path[level].Position, carried);
      return CloseTree(tree, why);
    }
    if (!SplitPage(tree, path[level].Page, path[level].Position, carried, why)) return false;
  }
  // The root split: a new root holds the middle entry, between the two halves.
  uint32_t rootOffset = 0;
  std::vector<uint8_t>* root = TakePage(tree, rootOffset, why);
  if (root == nullptr) return false;
  LayOutPage(tree, *root, {carried}, tree.Root);
  tree.Root = rootOffset;
  return CloseTree(tree, why);
}

// --- Remove -----------------------------------------------------------------

// The page at path[level] has lost an entry. A page other than the root
// keeps at least half a page of entries (the header's half page): one with
// fewer takes the parent's entry between it and a sibling and the sibling's
// nearest entry goes up in its place, when the sibling has more than half;
// otherwise the page, that parent's entry and the sibling become one page
// (the sibling's), the page is freed and the parent, one entry shorter, is
// looked at in turn. A root left with no entry but a child gives way to it.
bool RebalancePages(NtxTree& tree, const std::vector<PathStep>& path, size_t level, Text& why) {
  const uint16_t half = tree.MaxItems / 2;
  for (;; --level) {
    DecodedPage page;
    if (!LoadPage(tree, path[level].Page, page, why)) return false;
    const uint16_t count = KeyCount(page);
    const uint32_t pageLast = static_cast<uint32_t>(page.Items[count].Child);
    if (level == 0) {
      if (count > 0 || pageLast == 0) return true;  // an empty leaf: the tag is empty
      tree.Root = pageLast;
      return GiveBackPage(tree, path[0].Page, why);
    }
    if (count >= half) return true;
    const uint64_t parentOffset = path[level - 1].Page;
    const uint32_t at = path[level - 1].Position;
    DecodedPage parent;
    if (!LoadPage(tree, parentOffset, parent, why)) return false;
    const uint16_t parentCount = KeyCount(parent);
    if (parentCount == 0 || at > parentCount || parent.Items[at].Child != path[level].Page) {
      why = "a branch page does not lead to the page below it";
      return false;
    }
    const bool right = at < parentCount;  // the sibling after the page, else the one before
    const uint32_t separatorAt = right ? at : at - 1;
    const uint64_t siblingOffset = parent.Items[right ? at + 1 : at - 1].Child;
    DecodedPage sibling;
    if (!LoadPage(tree, siblingOffset, sibling, why)) return false;
    if (IsLeaf(sibling) != IsLeaf(page)) {
      why = "sibling pages lie at different depths";
      return false;
    }
    const Item separator = ItemOf(tree, parent, separatorAt);
    const uint16_t siblingCount = KeyCount(sibling);
    const uint32_t siblingLast = static_cast<uint32_t>(sibling.Items[siblingCount].Child);
    std::vector<uint8_t>* pageBytes = ChangePage(tree, path[level].Page, why);
    std::vector<uint8_t>* siblingBytes = pageBytes ? ChangePage(tree, siblingOffset, why) : nullptr;
    std::vector<uint8_t>* parentBytes = siblingBytes ? ChangePage(tree, parentOffset, why) : nullptr;
    if (parentBytes == nullptr) return false;
    if (siblingCount <= half) {
      // count + 1 + siblingCount entries: at most a full page.
      if (right) {
        for (uint32_t k = 0; k < count; ++k) InsertItem(tree, *siblingBytes, k, ItemOf(tree, page, k));
        InsertItem(tree, *siblingBytes, count, {pageLast, separator.Record, separator.Key});
        RemoveItem(*parentBytes, separatorAt);
      } else {
        InsertItem(tree, *siblingBytes, siblingCount, {siblingLast, separator.Record, separator.Key});
        for (uint32_t k = 0; k < count; ++k)
          InsertItem(tree, *siblingBytes, siblingCount + 1u + k, ItemOf(tree, page, k));
        PutChild(*siblingBytes, siblingCount + 1u + count, pageLast);
        RemoveItem(*parentBytes, separatorAt);
        PutChild(*parentBytes, parentCount - 1u, static_cast<uint32_t>(siblingOffset));
      }
      if (!GiveBackPage(tree, path[level].Page, why)) return false;
      continue;  // the parent has one entry less
    }
    if (right) {
      const Item first = ItemOf(tree, sibling, 0);
      InsertItem(tree, *pageBytes, count, {pageLast, separator.Record, separator.Key});
      PutChild(*pageBytes, count + 1u, first.Child);
      PutEntry(tree, *parentBytes, separatorAt, first.Record, first.Key);
      RemoveItem(*siblingBytes, 0);
    } else {
      const Item last = ItemOf(tree, sibling, siblingCount - 1u);
      InsertItem(tree, *pageBytes, 0, {siblingLast, separator.Record, separator.Key});
      PutEntry(tree, *parentBytes, separatorAt, last.Record, last.Key);
      RemoveItem(*siblingBytes, siblingCount - 1u);
      PutChild(*siblingBytes, siblingCount - 1u, last.Child);
    }
    return true;
  }
}

bool NtxRemove(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, bool& removed,
               Text& why) {
  removed = false;
  NtxTree tree;
  if (!OpenTree(file, tag, pages, tree, why) || !CheckKey(tree, entry.Key, why)) return false;
  std::vector<PathStep> path;
  bool found = false;
  if (!DescendTo(tree, entry.Key, entry.Record, path, found, why)) return false;
  if (!found) {
    path.clear();
    if (!SearchEqualKeys(tree, tree.Root, entry.Key, entry.Record, path, found, why)) return false;
  }
  if (!found) return true;  // a stale tag: nothing to take out

  const PathStep holder = path.back();
  DecodedPage page;
  if (!LoadPage(tree, holder.Page, page, why)) return false;
  if (!IsLeaf(page)) {
    // The entry before it, the last of the rightmost leaf under its child,
    // takes its place.
    uint64_t offset = page.Items[holder.Position].Child;
    DecodedPage below;
    for (;;) {
      if (path.size() >= MaxDepth) {
        why = "the index's pages form a loop";
        return false;
      }
      if (!LoadPage(tree, offset, below, why)) return false;
      path.push_back({offset, KeyCount(below)});
      if (IsLeaf(below)) break;
      offset = below.Items[KeyCount(below)].Child;
    }
    if (KeyCount(below) == 0) {
      why = "an empty page inside the tag";
      return false;
    }
    const Item before = ItemOf(tree, below, KeyCount(below) - 1u);
    std::vector<uint8_t>* leafBytes = ChangePage(tree, offset, why);
    std::vector<uint8_t>* holderBytes = leafBytes ? ChangePage(tree, holder.Page, why) : nullptr;
    if (holderBytes == nullptr) return false;
    RemoveItem(*leafBytes, KeyCount(below) - 1u);
    PutEntry(tree, *holderBytes, holder.Position, before.Record, before.Key);
  } else {
    std::vector<uint8_t>* leafBytes = ChangePage(tree, holder.Page, why);
    if (leafBytes == nullptr) return false;
    RemoveItem(*leafBytes, holder.Position);
  }
  if (!RebalancePages(tree, path, path.size() - 1, why)) return false;
  removed = true;
  return CloseTree(tree, why);
}

// --- The file ---------------------------------------------------------------

bool NtxFinishFile(const IndexFile& file, IndexPageSet& pages, Text& why) {
  if (!pages.Changed()) return true;
  std::vector<uint8_t>* header = pages.Change(0, NtxPageSize);
  if (header == nullptr) {
    why = "the index's header cannot be read";
    return false;
  }
  if (!HeaderAgrees(file, *header)) {
    why = ChangedByAnother;
    return false;
  }
  PutWord(header->data() + NtxUpdateCounterAt, static_cast<uint16_t>(Word(header->data() + NtxUpdateCounterAt) + 1));
  return true;
}

}  // namespace

const TagWriter NtxTagWriter = {NtxFindKey, NtxRemove, NtxInsert, NtxFinishFile};
