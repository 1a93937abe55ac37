// Keeping a tag of a FoxPro compact .idx or compound .cdx current: entries
// found, removed and inserted in its B+ tree of 512-byte nodes, as the
// engines keep it. Every entry sits in a leaf; each branch item names a
// child with the child's greatest entry (key and record), so that a change
// of a node's last entry is carried up. A node that no longer fits is split
// in half, the new node taking the upper half beside it on the same level
// (the left and right links of both levels kept) and a new root grown above
// a split root; a node left empty is unlinked from its neighbours and its
// parent and put on the tag's free list, which the next split takes from
// before the file grows. Each call reads the tag's header afresh: another
// program may have moved the root or the free list since the file was
// opened.
#include <algorithm>
#include <set>

#include "table/byte_order.h"
#include "table/index/fox_nodes.h"
#include "table/index/tag_writer.h"

namespace {

// Deeper than a tree of 2^32 entries with two keys a node: a loop.
constexpr size_t MaxDepth = 40;

const char* const ChangedElsewhere = "the index was changed by another program";

// One call's view of a tag: its header as it stands in the page set, and
// the root and free list as this call changes them (written back last).
struct Fox {
  const IndexFile& File;
  const IndexTag& Tag;
  IndexPageSet& Pages;
  Text& Why;
  uint32_t Root = 0;
  uint32_t Free = 0;           // 0: the free list is empty
  uint32_t EmptyList = 0;      // how this file writes an empty free list (0 or FoxNoNode)
  bool HeaderChanged = false;  // Root or Free changed
};

bool Fail(Fox& fox, const Text& why) {
  fox.Why = why;
  return false;
}

bool FailAt(Fox& fox, uint64_t offset, const Text& why) {
  return Fail(fox, "the node at " + std::to_string(offset) + ": " + why);
}

// Reads the tag's header through the page set and checks that it is still
// the tag the IndexFile describes.
bool OpenTag(Fox& fox) {
  // The filler dropped from the keys' ends depends on their type, which
  // the file does not store: the caller sets it from the key expression.
  if (fox.Tag.KeyType == IndexKeyType::Unknown) return Fail(fox, "the type of the tag's keys is not known");
  const std::vector<uint8_t>* header = fox.Pages.Read(fox.Tag.HeaderOffset, FoxHeaderSize);
  if (header == nullptr) return Fail(fox, "the tag's header cannot be read");
  IndexTag now;
  DecodeFoxTagHeader(*header, fox.Tag.HeaderOffset, fox.Pages.Size(), now);
  if (now.KeyLength != fox.Tag.KeyLength || now.OptionBits != fox.Tag.OptionBits ||
      now.Descending != fox.Tag.Descending || now.KeyExpression != fox.Tag.KeyExpression ||
      now.ForExpression != fox.Tag.ForExpression)
    return Fail(fox, ChangedElsewhere);
  if (!now.NotUnderstood.empty()) return Fail(fox, "the tag's header: " + now.NotUnderstood);
  fox.Root = static_cast<uint32_t>(now.RootOffset);
  const uint32_t free = Long(header->data() + FoxFreeListAt);
  fox.EmptyList = free == FoxNoNode ? FoxNoNode : 0;
  fox.Free = free == FoxNoNode ? 0 : free;
  return true;
}

// True when offset can be a node of the tag: on a node boundary, inside the
// file, not the tag's own header.
bool IsNodeOffset(const Fox& fox, uint64_t offset) {
  return offset != 0 && offset % FoxNodeSize == 0 && offset <= fox.Pages.Size() - FoxNodeSize &&
         (offset + FoxNodeSize <= fox.Tag.HeaderOffset || offset >= fox.Tag.HeaderOffset + FoxHeaderSize);
}

bool LoadNode(Fox& fox, uint64_t offset, FoxNode& node) {
  if (!IsNodeOffset(fox, offset)) return FailAt(fox, offset, "not a node of the file");
  const std::vector<uint8_t>* page = fox.Pages.Read(offset, FoxNodeSize);
  if (page == nullptr) return FailAt(fox, offset, "cannot be read");
  Text why;
  if (!DecodeFoxNode(fox.Tag, *page, node, why)) return FailAt(fox, offset, why);
  if (!node.IsLeaf() && node.Keys.empty()) return FailAt(fox, offset, "a branch node holds no keys");
  return true;
}

uint32_t GreatestRecord(const FoxNode& node) {
  return node.Records.empty() ? 0 : *std::max_element(node.Records.begin(), node.Records.end());
}

// The node's bytes, its leaf layout widened first where a record or the
// key length needs more bits; false when its entries do not fit one node.
bool Encode(const Fox& fox, FoxNode& node, std::vector<uint8_t>& page) {
  if (node.IsLeaf() && !FoxLayoutHolds(node.Layout, fox.Tag.KeyLength, GreatestRecord(node)))
    node.Layout = FoxLeafLayoutFor(fox.Tag.KeyLength, GreatestRecord(node));
  return EncodeFoxNode(fox.Tag, node, page);
}

bool StorePage(Fox& fox, uint64_t offset, const std::vector<uint8_t>& page) {
  std::vector<uint8_t>* bytes = fox.Pages.Change(offset, FoxNodeSize);
  if (bytes == nullptr) return FailAt(fox, offset, "cannot be changed");
  *bytes = page;
  return true;
}

// Stores a node known to fit (a neighbour whose link changed).
bool StoreNode(Fox& fox, uint64_t offset, FoxNode& node) {
  std::vector<uint8_t> page;
  if (!Encode(fox, node, page)) return FailAt(fox, offset, "its keys no longer fit in it");
  return StorePage(fox, offset, page);
}

// The free node at offset as FreeNode leaves it (nothing but the next
// one's offset); nullptr for anything else, which is never taken: a list
// another program chained in its own way is left to it.
const std::vector<uint8_t>* FreedNode(Fox& fox, uint32_t offset) {
  if (!IsNodeOffset(fox, offset)) return nullptr;
  const std::vector<uint8_t>* page = fox.Pages.Read(offset, FoxNodeSize);
  if (page == nullptr || std::any_of(page->begin() + 4, page->end(), [](uint8_t byte) { return byte != 0; }))
    return nullptr;
  const uint32_t next = Long(page->data());
  return next == 0 || next == FoxNoNode || IsNodeOffset(fox, next) ? page : nullptr;
}

// A node for a split: the first of the free list, else a new one at the
// file's end.
bool TakeNode(Fox& fox, uint32_t& offset) {
  if (const std::vector<uint8_t>* page = fox.Free == 0 ? nullptr : FreedNode(fox, fox.Free)) {
    offset = fox.Free;
    const uint32_t next = Long(page->data());
    fox.Free = next == FoxNoNode ? 0 : next;
    fox.HeaderChanged = true;
    return true;
  }
  const uint64_t grown = fox.Pages.Grow(FoxNodeSize, FoxNodeSize);
  if (grown > FoxNoNode - FoxNodeSize) return Fail(fox, "the index file would grow past 4 GB");
  offset = static_cast<uint32_t>(grown);
  return true;
}

// Puts a node on the free list: zeros but for the next free node's offset
// in its first four bytes.
bool FreeNode(Fox& fox, uint32_t offset) {
  std::vector<uint8_t> page(FoxNodeSize, 0);
  PutLong(page.data(), fox.Free == 0 ? fox.EmptyList : fox.Free);
  if (!StorePage(fox, offset, page)) return false;
  fox.Free = offset;
  fox.HeaderChanged = true;
  return true;
}

bool WriteHeader(Fox& fox) {
  if (!fox.HeaderChanged) return true;
  std::vector<uint8_t>* header = fox.Pages.Change(fox.Tag.HeaderOffset, FoxHeaderSize);
  if (header == nullptr) return Fail(fox, "the tag's header cannot be changed");
  PutLong(header->data() + FoxRootAt, fox.Root);
  PutLong(header->data() + FoxFreeListAt, fox.Free == 0 ? fox.EmptyList : fox.Free);
  return true;
}

int KeyOrder(const Fox& fox, const std::string& left, const std::string& right) {
  const int order = CompareIndexKeys(fox.File, fox.Tag, reinterpret_cast<const uint8_t*>(left.data()),
                                     reinterpret_cast<const uint8_t*>(right.data()));
  return fox.Tag.Descending ? -order : order;
}

// The tag's order of entries: by key, equal keys by record.
int EntryOrder(const Fox& fox, const std::string& key, uint32_t record, const std::string& otherKey,
               uint32_t otherRecord) {
  const int order = KeyOrder(fox, key, otherKey);
  if (order != 0) return order;
  return record < otherRecord ? -1 : (record > otherRecord ? 1 : 0);
}

// One node on the way from the root, and the item taken there.
struct Level {
  uint32_t Offset = 0;
  FoxNode Node;
  size_t At = 0;
};
using Path = std::vector<Level>;

// The way to the place of (key, record) in the tag's order: in each node
// the first item not before it (in a branch, the last when all are).
bool Descend(Fox& fox, const std::string& key, uint32_t record, Path& path) {
  path.clear();
  uint32_t offset = fox.Root;
  while (true) {
    if (path.size() == MaxDepth) return FailAt(fox, offset, "the tree is deeper than any real index");
    Level level;
    level.Offset = offset;
    if (!LoadNode(fox, offset, level.Node)) return false;
    const FoxNode& node = level.Node;
    size_t at = 0;
    while (at < node.Keys.size() && EntryOrder(fox, node.Keys[at], node.Records[at], key, record) < 0) ++at;
    const bool leaf = node.IsLeaf();
    if (!leaf && at == node.Keys.size()) --at;
    const uint32_t child = leaf ? 0 : node.Children[at];
    level.At = at;
    path.push_back(std::move(level));
    if (leaf) return true;
    offset = child;
  }
}

bool HoldsAt(const Fox& fox, const Level& leaf, const std::string& key, uint32_t record) {
  return leaf.At < leaf.Node.Keys.size() && leaf.Node.Records[leaf.At] == record &&
         KeyOrder(fox, leaf.Node.Keys[leaf.At], key) == 0;
}

// Depth first through the nodes that may hold key (every node, when
// anywhere) until the entry (key, record) is found: for a tag whose equal
// keys are not in record order, or whose engine ordered a few keys other
// than byte by byte (X#'s files put "Dickens" before "DiFrancesco").
bool SearchEntry(Fox& fox, uint32_t offset, const std::string& key, uint32_t record, bool anywhere, Path& path,
                 std::set<uint32_t>& seen, bool& found) {
  if (path.size() == MaxDepth) return FailAt(fox, offset, "the tree is deeper than any real index");
  if (!seen.insert(offset).second) return FailAt(fox, offset, "reached twice");
  Level level;
  level.Offset = offset;
  if (!LoadNode(fox, offset, level.Node)) return false;
  path.push_back(std::move(level));
  const FoxNode& node = path.back().Node;
  for (size_t at = 0; at < node.Keys.size(); ++at) {
    const int order = anywhere ? 0 : KeyOrder(fox, node.Keys[at], key);
    if (order < 0) continue;
    path.back().At = at;
    if (node.IsLeaf()) {
      if (order > 0) break;
      if (node.Records[at] == record && node.Keys[at] == key) {
        found = true;
        return true;
      }
      continue;
    }
    if (!SearchEntry(fox, node.Children[at], key, record, anywhere, path, seen, found)) return false;
    if (found) return true;
    if (order > 0) break;
  }
  path.pop_back();
  return true;
}

// The way to the entry (key, record); found false when the tag holds none.
// Its place in the tag's order first; where it is not there, the nodes of
// its key, then (a tag that is stale or not in byte order) every node.
bool FindEntry(Fox& fox, const std::string& key, uint32_t record, Path& path, bool& found) {
  found = false;
  if (!Descend(fox, key, record, path)) return false;
  if (HoldsAt(fox, path.back(), key, record)) {
    found = true;
    return true;
  }
  for (const bool anywhere : {false, true}) {
    path.clear();
    std::set<uint32_t> seen;
    if (!SearchEntry(fox, fox.Root, key, record, anywhere, path, seen, found)) return false;
    if (found) return true;
  }
  return true;
}

// Moves the upper half of node (at offset) to a node of its own beside it;
// right: the new node and its offset.
bool SplitNode(Fox& fox, uint32_t offset, FoxNode& node, FoxNode& right, uint32_t& rightOffset) {
  const size_t count = node.Keys.size();
  right = FoxNode{};
  right.Attributes = static_cast<uint16_t>(node.Attributes & ~FoxRootBit);
  right.Layout = node.Layout;
  node.Attributes = right.Attributes;
  // Half the keys each; compressed leaves whose halves differ much in size
  // move the cut until both fit.
  std::vector<uint8_t> page;
  for (size_t step = 0; step < 2 * count; ++step) {
    // count / 2, then one more, one less, two more, ...
    const size_t away = (step + 1) / 2;
    if (step % 2 == 0 && away > count / 2) continue;
    const size_t cut = step % 2 ? count / 2 + away : count / 2 - away;
    if (cut == 0 || cut >= count) continue;
    FoxNode lower = node;
    FoxNode upper = right;
    lower.Keys.resize(cut);
    lower.Records.resize(cut);
    upper.Keys.assign(node.Keys.begin() + static_cast<std::ptrdiff_t>(cut), node.Keys.end());
    upper.Records.assign(node.Records.begin() + static_cast<std::ptrdiff_t>(cut), node.Records.end());
    if (!node.IsLeaf()) {
      lower.Children.resize(cut);
      upper.Children.assign(node.Children.begin() + static_cast<std::ptrdiff_t>(cut), node.Children.end());
    }
    std::vector<uint8_t> upperPage;
    if (!Encode(fox, lower, page) || !Encode(fox, upper, upperPage)) continue;
    if (!TakeNode(fox, rightOffset)) return false;
    upper.Left = offset;
    upper.Right = node.Right;
    lower.Right = rightOffset;
    node = std::move(lower);
    right = std::move(upper);
    if (!StoreNode(fox, offset, node) || !StoreNode(fox, rightOffset, right)) return false;
    if (right.Right == FoxNoNode) return true;
    FoxNode after;
    if (!LoadNode(fox, right.Right, after)) return false;
    after.Left = rightOffset;
    return StoreNode(fox, right.Right, after);
  }
  return FailAt(fox, offset, "its keys cannot be split over two nodes");
}

// After path[level].Node changed: stores it (split when it no longer fits)
// and carries the change up, to the parent's item for it and further while
// that changes too; a split root gets a new root above it.
bool Commit(Fox& fox, Path& path, size_t level) {
  for (size_t at = level + 1; at-- > 0;) {
    Level& here = path[at];
    std::vector<uint8_t> page;
    if (Encode(fox, here.Node, page)) {
      if (!StorePage(fox, here.Offset, page)) return false;
      if (at == 0 || here.Node.Keys.empty()) return true;
      FoxNode& parent = path[at - 1].Node;
      const size_t item = path[at - 1].At;
      if (parent.Keys[item] == here.Node.Keys.back() && parent.Records[item] == here.Node.Records.back()) return true;
      parent.Keys[item] = here.Node.Keys.back();
      parent.Records[item] = here.Node.Records.back();
      continue;
    }
    const bool root = here.Node.IsRoot();
    FoxNode right;
    uint32_t rightOffset = 0;
    if (!SplitNode(fox, here.Offset, here.Node, right, rightOffset)) return false;
    if (root) {
      uint32_t rootOffset = 0;
      if (!TakeNode(fox, rootOffset)) return false;
      FoxNode top;
      top.Attributes = FoxRootBit;
      top.Keys = {here.Node.Keys.back(), right.Keys.back()};
      top.Records = {here.Node.Records.back(), right.Records.back()};
      top.Children = {here.Offset, rightOffset};
      if (!StoreNode(fox, rootOffset, top)) return false;
      fox.Root = rootOffset;
      fox.HeaderChanged = true;
      return true;
    }
    FoxNode& parent = path[at - 1].Node;
    const size_t item = path[at - 1].At;
    parent.Keys[item] = here.Node.Keys.back();
    parent.Records[item] = here.Node.Records.back();
    parent.Keys.insert(parent.Keys.begin() + static_cast<std::ptrdiff_t>(item) + 1, right.Keys.back());
    parent.Records.insert(parent.Records.begin() + static_cast<std::ptrdiff_t>(item) + 1, right.Records.back());
    parent.Children.insert(parent.Children.begin() + static_cast<std::ptrdiff_t>(item) + 1, rightOffset);
  }
  return true;
}

// Takes node out of its level's chain of neighbours.
bool Unlink(Fox& fox, const FoxNode& node) {
  if (node.Left != FoxNoNode) {
    FoxNode before;
    if (!LoadNode(fox, node.Left, before)) return false;
    before.Right = node.Right;
    if (!StoreNode(fox, node.Left, before)) return false;
  }
  if (node.Right != FoxNoNode) {
    FoxNode after;
    if (!LoadNode(fox, node.Right, after)) return false;
    after.Left = node.Left;
    if (!StoreNode(fox, node.Right, after)) return false;
  }
  return true;
}

bool CheckEntry(Fox& fox, const TagEntry& entry) {
  if (entry.Key.size() != fox.Tag.KeyLength)
    return Fail(fox, "a key of " + std::to_string(entry.Key.size()) + " bytes for a tag of " +
                         std::to_string(fox.Tag.KeyLength));
  if (entry.Record == 0) return Fail(fox, "record number 0");
  return true;
}

bool FindFirst(Fox& fox, const std::string& key, TagEntry& found) {
  found = TagEntry{};
  Path path;
  if (!Descend(fox, key, 0, path)) return false;
  const Level& leaf = path.back();
  if (leaf.At < leaf.Node.Keys.size() && KeyOrder(fox, leaf.Node.Keys[leaf.At], key) == 0) {
    found.Key = leaf.Node.Keys[leaf.At];
    found.Record = leaf.Node.Records[leaf.At];
  }
  return true;
}

bool FindKey(const IndexFile& file, size_t tag, IndexPageSet& pages, const std::string& key, TagEntry& found,
             Text& why) {
  Fox fox{file, file.Tags[tag], pages, why};
  found = TagEntry{};
  if (!OpenTag(fox) || !CheckEntry(fox, {key, 1})) return false;
  return FindFirst(fox, key, found);
}

bool Remove(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, bool& removed, Text& why) {
  Fox fox{file, file.Tags[tag], pages, why};
  removed = false;
  if (!OpenTag(fox) || !CheckEntry(fox, entry)) return false;
  Path path;
  bool found = false;
  if (!FindEntry(fox, entry.Key, entry.Record, path, found)) return false;
  if (!found) return true;
  size_t level = path.size() - 1;
  auto erase = [&path](size_t at) {
    FoxNode& node = path[at].Node;
    const auto item = static_cast<std::ptrdiff_t>(path[at].At);
    node.Keys.erase(node.Keys.begin() + item);
    node.Records.erase(node.Records.begin() + item);
    if (!node.IsLeaf()) node.Children.erase(node.Children.begin() + item);
  };
  erase(level);
  const FoxLeafLayout leafLayout = path[level].Node.Layout;
  // Empty nodes leave their level and their parent, up to the root.
  while (level > 0 && path[level].Node.Keys.empty()) {
    if (!Unlink(fox, path[level].Node) || !FreeNode(fox, path[level].Offset)) return false;
    path.pop_back();
    --level;
    erase(level);
  }
  FoxNode& top = path[level].Node;
  if (level == 0 && !top.IsLeaf() && top.Keys.empty()) {
    // The tag's last entry left: its root becomes an empty leaf.
    top.Attributes = static_cast<uint16_t>(top.Attributes | FoxLeafBit);
    top.Layout = leafLayout;
  }
  removed = true;
  return Commit(fox, path, level) && WriteHeader(fox);
}

bool Insert(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, Text& why) {
  Fox fox{file, file.Tags[tag], pages, why};
  if (!OpenTag(fox) || !CheckEntry(fox, entry)) return false;
  if (fox.Tag.Unique || fox.Tag.Candidate) {
    // The tag keeps the first record of each key only.
    TagEntry held;
    if (!FindFirst(fox, entry.Key, held)) return false;
    if (held.Record != 0) return true;
  }
  Path path;
  if (!Descend(fox, entry.Key, entry.Record, path)) return false;
  Level& leaf = path.back();
  if (HoldsAt(fox, leaf, entry.Key, entry.Record)) return true;
  const auto at = static_cast<std::ptrdiff_t>(leaf.At);
  leaf.Node.Keys.insert(leaf.Node.Keys.begin() + at, entry.Key);
  leaf.Node.Records.insert(leaf.Node.Records.begin() + at, entry.Record);
  return Commit(fox, path, path.size() - 1) && WriteHeader(fox);
}

}  // namespace

const TagWriter FoxTagWriter{FindKey, Remove, Insert, nullptr};
