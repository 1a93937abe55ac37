// The NDX and MDX B-tree changed one entry at a time. Each call descends
// from the root to the one leaf the entry belongs in, choosing at each
// branch the first child whose greatest entry is not below it (where keys
// are equal the child's last entry decides, so that equal keys stay in
// record order across blocks), and changes blocks on the way back up: the
// leaf first, then each parent whose items changed.
#include "table/index/dbase_tree.h"

#include <algorithm>

#include "table/index/dbase_layout.h"

namespace {

// Far deeper than a tree of 2^32 entries gets with two keys a block: a
// deeper descent is a loop in a hostile file.
constexpr uint32_t MaxDepth = 40;

// A block as the tree changes it. A leaf: Keys and Records side by side.
// A branch: Children, one more than Keys.
struct Node {
  bool Branch = false;
  std::vector<std::string> Keys;
  std::vector<uint32_t> Records;
  std::vector<uint64_t> Children;
};

size_t LeafCapacity(const DbaseTree& tree, uint32_t entriesAt) {
  return std::min<size_t>(tree.Tag.KeysPerPage, (tree.File.PageSize - entriesAt) / tree.Tag.ItemLength);
}

// Where a block's entries start: NDX keeps one word before them, MDX two.
uint32_t EntriesAt(const DbaseTree& tree) {
  return tree.File.Format == IndexFormat::Ndx ? ndx::EntriesAt : mdx::EntriesAt;
}

// A branch needs four bytes more for its last child.
size_t BranchCapacity(const DbaseTree& tree, uint32_t entriesAt) {
  return std::min<size_t>(tree.Tag.KeysPerPage, (tree.File.PageSize - entriesAt - 4) / tree.Tag.ItemLength);
}

int CompareKeys(const DbaseTree& tree, const std::string& left, const std::string& right) {
  const int order = CompareIndexKeys(tree.File, tree.Tag, reinterpret_cast<const uint8_t*>(left.data()),
                                     reinterpret_cast<const uint8_t*>(right.data()));
  return tree.Tag.Descending ? -order : order;
}

// The order of two entries in the tag: by key, then by record number.
int CompareEntries(const DbaseTree& tree, const std::string& key, uint32_t record, const std::string& otherKey,
                   uint32_t otherRecord) {
  const int order = CompareKeys(tree, key, otherKey);
  if (order != 0) return order;
  return record < otherRecord ? -1 : (record > otherRecord ? 1 : 0);
}

// The block at offset as its format's decoder reads it. Blocks of both
// formats lie at multiples of 512 bytes (NDX blocks, MDX pages).
bool Decode(const DbaseTree& tree, uint64_t offset, DecodedPage& decoded, Text& why) {
  const uint32_t size = tree.File.PageSize;
  const std::vector<uint8_t>* bytes =
      offset < tree.FirstBlock || offset % mdx::PageUnit != 0 ? nullptr : tree.Pages.Read(offset, size);
  if (bytes == nullptr) {
    why = "a block pointer (" + std::to_string(offset) + ") is not a block of the file";
    return false;
  }
  tree.Decode(tree.File, tree.Tag, *bytes, decoded);
  if (!decoded.Fault.empty()) {
    why = "the block at " + std::to_string(offset) + ": " + decoded.Fault;
    return false;
  }
  return true;
}

bool Load(const DbaseTree& tree, uint64_t offset, Node& node, Text& why) {
  DecodedPage decoded;
  if (!Decode(tree, offset, decoded, why)) return false;
  node = Node();
  node.Branch = !decoded.Items.empty() && decoded.Items.front().Child != 0;
  for (const PageItem& item : decoded.Items) {
    if (node.Branch) node.Children.push_back(item.Child);
    if (!item.HasKey) continue;
    node.Keys.emplace_back(decoded.Keys.begin() + item.KeyAt, decoded.Keys.begin() + item.KeyAt + tree.Tag.KeyLength);
    if (!node.Branch) node.Records.push_back(item.RecordNumber);
  }
  if (node.Branch && node.Children.size() != node.Keys.size() + 1) {
    why = "the block at " + std::to_string(offset) + " is a branch without its last child";
    return false;
  }
  return true;
}

bool Store(const DbaseTree& tree, uint64_t offset, const Node& node, Text& why) {
  std::vector<uint8_t>* bytes = tree.Pages.Change(offset, tree.File.PageSize);
  DecodedPage decoded;
  for (size_t i = 0; i < node.Keys.size(); ++i) {
    PageItem item;
    item.HasKey = true;
    item.KeyAt = static_cast<uint32_t>(decoded.Keys.size());
    decoded.Keys.insert(decoded.Keys.end(), node.Keys[i].begin(), node.Keys[i].end());
    if (node.Branch) {
      item.Child = node.Children[i];
    } else {
      item.HasEntry = true;
      item.RecordNumber = node.Records[i];
    }
    decoded.Items.push_back(item);
  }
  if (node.Branch) {
    PageItem last;
    last.Child = node.Children.back();
    decoded.Items.push_back(last);
  }
  if (bytes == nullptr || !tree.Encode(tree.File, tree.Tag, decoded, *bytes)) {
    why = "the block at " + std::to_string(offset) + " cannot hold its entries";
    return false;
  }
  return true;
}

// The greatest entry under the block at offset; found false when that
// subtree holds none.
bool LastEntry(const DbaseTree& tree, uint64_t offset, uint32_t depth, TagEntry& last, bool& found, Text& why) {
  for (;; ++depth) {
    if (depth > MaxDepth) {
      why = "the tag's blocks nest deeper than any real index (a loop)";
      return false;
    }
    DecodedPage decoded;
    if (!Decode(tree, offset, decoded, why)) return false;
    found = !decoded.Items.empty();
    if (!found) return true;
    const PageItem& item = decoded.Items.back();
    if (item.Child == 0) {
      const auto key = decoded.Keys.begin() + item.KeyAt;
      last = {std::string(key, key + tree.Tag.KeyLength), item.RecordNumber};
      return true;
    }
    offset = item.Child;
  }
}

// The child of a branch that key and record belong under: the first whose
// greatest entry is not below them; the last child when there is none.
bool ChooseChild(const DbaseTree& tree, const Node& node, uint32_t depth, const std::string& key, uint32_t record,
                 size_t& chosen, Text& why) {
  const auto first = std::partition_point(node.Keys.begin(), node.Keys.end(),
                                          [&](const std::string& held) { return CompareKeys(tree, held, key) < 0; });
  const auto after = std::partition_point(first, node.Keys.end(),
                                          [&](const std::string& held) { return CompareKeys(tree, held, key) == 0; });
  size_t low = static_cast<size_t>(first - node.Keys.begin());
  size_t high = static_cast<size_t>(after - node.Keys.begin());
  // Children low..high-1 end in key: their last entries, in record order,
  // tell which one holds the record's place.
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    TagEntry last;
    bool found = false;
    if (!LastEntry(tree, node.Children[middle], depth + 1, last, found, why)) return false;
    if (found && CompareEntries(tree, last.Key, last.Record, key, record) >= 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  chosen = low;
  return true;
}

// The first place in a leaf whose entry is not below key and record.
size_t PlaceInLeaf(const DbaseTree& tree, const Node& leaf, const std::string& key, uint32_t record) {
  size_t low = 0;
  size_t high = leaf.Keys.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (CompareEntries(tree, leaf.Keys[middle], leaf.Records[middle], key, record) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// What an insertion below tells the branch above: the greatest key under
// the block changed; the block split, its lower half now in SplitBlock.
struct Rise {
  bool Present = false;
  bool GreatestChanged = false;
  std::string Greatest;
  bool Split = false;
  std::string SplitKey;  // the greatest key of the lower half
  uint64_t SplitBlock = 0;
};

// Splits node, one item more than a block holds, in halves: the lower to
// a new block, the upper left at offset.
bool SplitNode(DbaseTree& tree, Node& node, Rise& rise, Text& why) {
  Node lower;
  lower.Branch = node.Branch;
  if (node.Branch) {
    const size_t lowerChildren = node.Children.size() / 2;
    lower.Children.assign(node.Children.begin(), node.Children.begin() + static_cast<std::ptrdiff_t>(lowerChildren));
    lower.Keys.assign(node.Keys.begin(), node.Keys.begin() + static_cast<std::ptrdiff_t>(lowerChildren - 1));
    rise.SplitKey = node.Keys[lowerChildren - 1];
    node.Children.erase(node.Children.begin(), node.Children.begin() + static_cast<std::ptrdiff_t>(lowerChildren));
    node.Keys.erase(node.Keys.begin(), node.Keys.begin() + static_cast<std::ptrdiff_t>(lowerChildren));
  } else {
    const size_t lowerCount = node.Keys.size() / 2;
    lower.Keys.assign(node.Keys.begin(), node.Keys.begin() + static_cast<std::ptrdiff_t>(lowerCount));
    lower.Records.assign(node.Records.begin(), node.Records.begin() + static_cast<std::ptrdiff_t>(lowerCount));
    rise.SplitKey = lower.Keys.back();
    node.Keys.erase(node.Keys.begin(), node.Keys.begin() + static_cast<std::ptrdiff_t>(lowerCount));
    node.Records.erase(node.Records.begin(), node.Records.begin() + static_cast<std::ptrdiff_t>(lowerCount));
  }
  if (!tree.NewBlock(rise.SplitBlock, why) || !Store(tree, rise.SplitBlock, lower, why)) return false;
  rise.Split = true;
  return true;
}

bool InsertBelow(DbaseTree& tree, uint64_t offset, uint32_t depth, const TagEntry& entry, Rise& rise, Text& why) {
  if (depth > MaxDepth) {
    why = "the tag's blocks nest deeper than any real index (a loop)";
    return false;
  }
  Node node;
  if (!Load(tree, offset, node, why)) return false;
  const uint32_t entriesAt = EntriesAt(tree);
  if (!node.Branch) {
    const size_t place = PlaceInLeaf(tree, node, entry.Key, entry.Record);
    if (place < node.Keys.size() &&
        CompareEntries(tree, node.Keys[place], node.Records[place], entry.Key, entry.Record) == 0) {
      rise.Present = true;
      return true;
    }
    node.Keys.insert(node.Keys.begin() + static_cast<std::ptrdiff_t>(place), entry.Key);
    node.Records.insert(node.Records.begin() + static_cast<std::ptrdiff_t>(place), entry.Record);
    if (place + 1 == node.Keys.size()) {
      rise.GreatestChanged = true;
      rise.Greatest = entry.Key;
    }
    if (node.Keys.size() > LeafCapacity(tree, entriesAt) && !SplitNode(tree, node, rise, why)) return false;
    return Store(tree, offset, node, why);
  }
  size_t child = 0;
  if (!ChooseChild(tree, node, depth, entry.Key, entry.Record, child, why)) return false;
  Rise below;
  if (!InsertBelow(tree, node.Children[child], depth + 1, entry, below, why)) return false;
  if (below.Present) {
    rise.Present = true;
    return true;
  }
  bool changed = false;
  if (below.Split) {
    node.Keys.insert(node.Keys.begin() + static_cast<std::ptrdiff_t>(child), below.SplitKey);
    node.Children.insert(node.Children.begin() + static_cast<std::ptrdiff_t>(child), below.SplitBlock);
    ++child;
    changed = true;
  }
  if (below.GreatestChanged) {
    if (child < node.Keys.size()) {
      node.Keys[child] = below.Greatest;
      changed = true;
    } else {
      rise.GreatestChanged = true;
      rise.Greatest = below.Greatest;
    }
  }
  if (!changed) return true;
  if (node.Keys.size() > BranchCapacity(tree, entriesAt) && !SplitNode(tree, node, rise, why)) return false;
  return Store(tree, offset, node, why);
}

// What a removal below tells the branch above: the greatest key under the
// block changed; the block holds nothing now; or it is a branch left with
// one child (LoneChild), which the branch above hands to a sibling.
struct Fall {
  bool Removed = false;
  bool GreatestChanged = false;
  std::string Greatest;
  bool Emptied = false;
  uint64_t LoneChild = 0;
};

// The branch node's item child was a branch left with the one child lone:
// lone joins the sibling before it (as its last child) or after it (as its
// first), so that every leaf stays as deep as the others, and the emptied
// branch leaves node. A sibling grown past a block's room splits. A node
// without a sibling branch (another program's tree) takes lone in place.
bool HandLoneChild(DbaseTree& tree, Node& node, size_t child, uint64_t lone, Text& why) {
  const bool before = child > 0;
  const size_t sibling = before ? child - 1 : child + 1;
  Node other;
  if (sibling < node.Children.size() && !Load(tree, node.Children[sibling], other, why)) return false;
  if (!other.Branch) {
    node.Children[child] = lone;
    return true;
  }
  const uint64_t otherOffset = node.Children[sibling];
  if (before) {
    // The sibling's greatest key (its key here) is now the key of its old
    // last child; lone's greatest (the emptied branch's key) becomes the
    // sibling's.
    other.Keys.push_back(node.Keys[sibling]);
    other.Children.push_back(lone);
    node.Keys.erase(node.Keys.begin() + static_cast<std::ptrdiff_t>(sibling));
  } else {
    other.Keys.insert(other.Keys.begin(), node.Keys[child]);
    other.Children.insert(other.Children.begin(), lone);
    node.Keys.erase(node.Keys.begin() + static_cast<std::ptrdiff_t>(child));
  }
  node.Children.erase(node.Children.begin() + static_cast<std::ptrdiff_t>(child));
  const size_t at = before ? sibling : child;  // the sibling's item now
  if (other.Keys.size() > BranchCapacity(tree, EntriesAt(tree))) {
    Rise rise;
    if (!SplitNode(tree, other, rise, why)) return false;
    node.Keys.insert(node.Keys.begin() + static_cast<std::ptrdiff_t>(at), rise.SplitKey);
    node.Children.insert(node.Children.begin() + static_cast<std::ptrdiff_t>(at), rise.SplitBlock);
  }
  return Store(tree, otherOffset, other, why);
}

bool RemoveBelow(DbaseTree& tree, uint64_t offset, uint32_t depth, const TagEntry& entry, Fall& fall, Text& why) {
  if (depth > MaxDepth) {
    why = "the tag's blocks nest deeper than any real index (a loop)";
    return false;
  }
  Node node;
  if (!Load(tree, offset, node, why)) return false;
  if (!node.Branch) {
    const size_t place = PlaceInLeaf(tree, node, entry.Key, entry.Record);
    if (place == node.Keys.size() ||
        CompareEntries(tree, node.Keys[place], node.Records[place], entry.Key, entry.Record) != 0)
      return true;
    fall.Removed = true;
    node.Keys.erase(node.Keys.begin() + static_cast<std::ptrdiff_t>(place));
    node.Records.erase(node.Records.begin() + static_cast<std::ptrdiff_t>(place));
    if (node.Keys.empty()) {
      fall.Emptied = true;
      // The root stays, empty; any other leaf is left as it was, unlinked.
      return depth == 0 ? Store(tree, offset, node, why) : true;
    }
    if (place == node.Keys.size()) {
      fall.GreatestChanged = true;
      fall.Greatest = node.Keys.back();
    }
    return Store(tree, offset, node, why);
  }
  size_t child = 0;
  if (!ChooseChild(tree, node, depth, entry.Key, entry.Record, child, why)) return false;
  Fall below;
  if (!RemoveBelow(tree, node.Children[child], depth + 1, entry, below, why)) return false;
  if (!below.Removed) return true;
  fall.Removed = true;
  const bool last = child == node.Keys.size();
  if (below.Emptied) {
    node.Children.erase(node.Children.begin() + static_cast<std::ptrdiff_t>(child));
    if (node.Children.empty()) {
      // A branch of one child (another program's) whose child emptied.
      fall.Emptied = true;
      return true;
    }
    if (last) {
      // The child before becomes the last: its key goes, and is this
      // block's greatest now.
      fall.GreatestChanged = true;
      fall.Greatest = node.Keys.back();
      node.Keys.pop_back();
    } else {
      node.Keys.erase(node.Keys.begin() + static_cast<std::ptrdiff_t>(child));
    }
  } else if (below.LoneChild != 0) {
    if (below.GreatestChanged && !last) node.Keys[child] = below.Greatest;
    if (below.GreatestChanged && last) {
      fall.GreatestChanged = true;
      fall.Greatest = below.Greatest;
    }
    if (!HandLoneChild(tree, node, child, below.LoneChild, why)) return false;
  } else if (below.GreatestChanged) {
    if (last) {
      fall.GreatestChanged = true;
      fall.Greatest = below.Greatest;
      return true;
    }
    node.Keys[child] = below.Greatest;
  } else {
    return true;
  }
  // A branch of one child has no key to descend by (and NDX readers take
  // a block of no keys for an empty leaf): it leaves the tree, and its
  // child goes to a sibling (or becomes the root).
  if (node.Keys.empty()) {
    fall.LoneChild = node.Children.front();
    return true;
  }
  return Store(tree, offset, node, why);
}

bool CheckEntry(const DbaseTree& tree, const std::string& key, Text& why) {
  if (key.size() != tree.Tag.KeyLength) {
    why = "a key of " + std::to_string(key.size()) + " bytes for a tag of " + std::to_string(tree.Tag.KeyLength);
    return false;
  }
  const uint32_t entriesAt = EntriesAt(tree);
  if (tree.Tag.ItemLength == 0 || tree.File.PageSize < entriesAt + 4 || LeafCapacity(tree, entriesAt) < 2 ||
      BranchCapacity(tree, entriesAt) < 2) {
    why = "the tag's blocks hold fewer than two entries";
    return false;
  }
  return true;
}

}  // namespace

bool FindInTree(DbaseTree& tree, const std::string& key, TagEntry& found, Text& why) {
  found = TagEntry();
  if (!CheckEntry(tree, key, why)) return false;
  uint64_t offset = tree.Root;
  for (uint32_t depth = 0;; ++depth) {
    if (depth > MaxDepth) {
      why = "the tag's blocks nest deeper than any real index (a loop)";
      return false;
    }
    Node node;
    if (!Load(tree, offset, node, why)) return false;
    if (!node.Branch) {
      const size_t place = PlaceInLeaf(tree, node, key, 0);
      if (place < node.Keys.size() && CompareKeys(tree, node.Keys[place], key) == 0)
        found = {node.Keys[place], node.Records[place]};
      return true;
    }
    size_t child = 0;
    if (!ChooseChild(tree, node, depth, key, 0, child, why)) return false;
    offset = node.Children[child];
  }
}

bool RemoveFromTree(DbaseTree& tree, const TagEntry& entry, bool& removed, Text& why) {
  removed = false;
  if (!CheckEntry(tree, entry.Key, why)) return false;
  Fall fall;
  if (!RemoveBelow(tree, tree.Root, 0, entry, fall, why)) return false;
  removed = fall.Removed;
  if (fall.LoneChild != 0) tree.Root = fall.LoneChild;
  // A root branch whose last child emptied is an empty leaf now.
  if (fall.Emptied && fall.LoneChild == 0) {
    Node root;
    if (!Load(tree, tree.Root, root, why)) return false;
    if (root.Branch) return Store(tree, tree.Root, Node(), why);
  }
  return true;
}

bool InsertIntoTree(DbaseTree& tree, const TagEntry& entry, Text& why) {
  if (!CheckEntry(tree, entry.Key, why)) return false;
  if (entry.Record == 0) {
    why = "an entry without a record";
    return false;
  }
  Rise rise;
  if (!InsertBelow(tree, tree.Root, 0, entry, rise, why)) return false;
  if (!rise.Split) return true;
  Node root;
  root.Branch = true;
  root.Keys = {rise.SplitKey};
  root.Children = {rise.SplitBlock, tree.Root};
  uint64_t offset = 0;
  if (!tree.NewBlock(offset, why) || !Store(tree, offset, root, why)) return false;
  tree.Root = offset;
  return true;
}
