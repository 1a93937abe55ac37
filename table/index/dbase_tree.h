// The B-tree dBASE III's .ndx and dBASE IV's .mdx tags share, changed
// through an IndexPageSet: leaves of (record, key) entries; branches of
// (child, key) items, each key the greatest under its child, then the last
// child alone. A full block splits in two halves, its lower half going to a
// new block whose item the parent gets before the old block's; a root that
// splits gets a new root above it. A block left empty is taken out of its
// parent and left unused where it lies (dBASE does not use such blocks
// again); a branch left with one child hands it to a sibling branch (so
// that every leaf stays at one depth) and leaves the tree. The formats
// differ in their blocks' coding (the decoders and encoders of
// ndx_pages.cpp and mdx_pages.cpp) and in how they keep their headers,
// which their writers (ndx_writer.cpp, mdx_writer.cpp) do.
#pragma once

#include <cstdint>
#include <functional>

#include "table/index/index_pages.h"
#include "table/index/tag_writer.h"

struct DbaseTree {
  const IndexFile& File;
  const IndexTag& Tag;
  IndexPageSet& Pages;
  PageDecoder Decode;
  PageEncoder Encode;
  uint64_t FirstBlock = 0;  // no block of the tag lies before it (the headers)
  uint64_t Root = 0;        // the root's offset; the tree changes it when the root changes
  // Takes a new block (File.PageSize bytes) for the tag: its offset.
  std::function<bool(uint64_t& offset, Text& why)> NewBlock;
};

// As TagWriter's FindKey, Remove and Insert promise. Equal keys are kept in
// the order of their record numbers, in ascending and descending tags.
bool FindInTree(DbaseTree& tree, const std::string& key, TagEntry& found, Text& why);
bool RemoveFromTree(DbaseTree& tree, const TagEntry& entry, bool& removed, Text& why);
bool InsertIntoTree(DbaseTree& tree, const TagEntry& entry, Text& why);
