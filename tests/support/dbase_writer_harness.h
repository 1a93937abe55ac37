// For the NDX and MDX writer tests: keys made as the program makes them
// from a field's bytes, entries kept in a sorted model, one change applied
// through a format's writer and written to the file, and the file then read
// back: the reader's walk, and each branch key checked to be the greatest
// key under its child.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "table/index/index_file.h"
#include "table/index/index_keys.h"
#include "table/index/index_pages.h"
#include "table/index/tag_writer.h"
#include "tests/support/dbase_index_files.h"
#include "tests/table/index_steps.h"
#include "text/table_encoding.h"

// The key a record whose one field F (type, length, decimals) holds text
// has in a tag on F of the format, as the program computes it.
inline std::string FieldKey(IndexFormat format, char type, uint16_t length, uint8_t decimals, char storedType,
                            uint16_t keyLength, const std::string& text) {
  FieldDesc field;
  field.Name[0] = 'F';
  field.FieldType = type;
  field.Length = length;
  field.Decimals = decimals;
  field.Offset = 1;
  const std::vector<FieldDesc> fields{field};
  std::string bytes = " " + text;
  bytes.resize(1 + length, ' ');
  KeyLayout layout;
  layout.Format = format;
  layout.KeyLength = keyLength;
  layout.StoredKeyType = storedType;
  const TagKeys keys = PrepareTagKeys("F", "", layout, fields, *EncodingOfNumber(1252));
  std::string key, problem;
  const RecordView record{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &fields};
  EXPECT_EQ(RecordKey(keys, record, key, problem), KeyOutcome::Key) << problem;
  return key;
}

// A text key padded with blanks to length.
inline std::string TextKey(const std::string& text, size_t length) {
  std::string key = text.substr(0, length);
  key.resize(length, ' ');
  return key;
}

// The order a tag keeps entries in: by key as the format compares them
// (the other way in a descending tag), then by record.
struct EntryOrder {
  IndexFile File;
  IndexTag Tag;
  EntryOrder(IndexFormat format, IndexKeyType type, uint16_t keyLength, bool descending) {
    File.Format = format;
    Tag.KeyType = type;
    Tag.KeyLength = keyLength;
    Tag.Descending = descending;
  }
  bool operator()(const KeyedRecord& left, const KeyedRecord& right) const {
    int order = CompareIndexKeys(File, Tag, reinterpret_cast<const uint8_t*>(left.Key.data()),
                                 reinterpret_cast<const uint8_t*>(right.Key.data()));
    if (Tag.Descending) order = -order;
    return order != 0 ? order < 0 : left.Record < right.Record;
  }
};

inline std::vector<KeyedRecord> Sorted(std::vector<KeyedRecord> entries, const EntryOrder& order) {
  std::sort(entries.begin(), entries.end(), order);
  return entries;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry of the tag in the walk's order; faults counted.
inline std::vector<KeyedRecord> WalkedEntries(const IndexFile& file, size_t tag, uint64_t& faults) {
  std::vector<KeyedRecord> entries;
  const TagWalkResult walk = WalkTag(file, tag, [&entries](const IndexEntry& entry) {
    entries.push_back({std::string(reinterpret_cast<const char*>(entry.Key), entry.KeyLength), entry.RecordNumber});
    return true;
  });
  faults = walk.FaultCount;
  return entries;
}

// Checks the block at offset and below: each branch has a key, each
// branch key is the greatest key under its child, and every leaf is as
// deep as the first (leafDepth, -1 until one is seen); greatest is the
// subtree's greatest key (empty for an empty leaf).
inline void CheckBranchKeys(const IndexFile& file, size_t tag, PageDecoder decode, const std::string& bytes,
                            uint64_t offset, std::string& greatest, int& leafDepth, int depth = 0) {
  ASSERT_LT(depth, 40);
  ASSERT_LE(offset + file.PageSize, bytes.size());
  const std::vector<uint8_t> page(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(offset + file.PageSize));
  DecodedPage decoded;
  decode(file, file.Tags[tag], page, decoded);
  ASSERT_EQ(decoded.Fault, "") << offset;
  const uint16_t length = file.Tags[tag].KeyLength;
  greatest.clear();
  const bool branch = !decoded.Items.empty() && decoded.Items.front().Child != 0;
  if (!branch) {
    if (leafDepth < 0) leafDepth = depth;
    EXPECT_EQ(depth, leafDepth) << "a leaf at another depth than the first: " << offset;
  }
  if (branch) {
    ASSERT_GE(decoded.Items.size(), 2u) << "a branch without a key at " << offset;
  }
  for (const PageItem& item : decoded.Items) {
    const std::string key =
        item.HasKey ? std::string(decoded.Keys.begin() + item.KeyAt, decoded.Keys.begin() + item.KeyAt + length)
                    : std::string();
    if (item.Child != 0) {
      std::string below;
      CheckBranchKeys(file, tag, decode, bytes, item.Child, below, leafDepth, depth + 1);
      if (item.HasKey) {
        EXPECT_EQ(key, below) << "the key of the child at " << item.Child;
      }
      greatest = below;
    } else {
      greatest = key;
    }
  }
}

// One change of one tag: an entry in or out.
struct TagChange {
  bool Insert = true;
  KeyedRecord Entry;
};

struct TaggedChange {
  size_t Tag = 0;
  TagChange Change;
};

// Applies changes to the index file at path through the format's writer
// (one page set for them all, FinishFile after), writes the steps, and
// keeps models[tag] (each tag's expected entries, in orders[tag]) in step.
// Each Remove is expected to find its entry.
inline void ApplyTaggedChanges(const std::string& path, const std::vector<TaggedChange>& changes,
                               std::vector<std::vector<KeyedRecord>>& models, const std::vector<EntryOrder>& orders) {
  IndexFile file;
  Text why;
  ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
  const TagWriter* writer = TagWriterFor(file.Format);
  ASSERT_NE(writer, nullptr);
  IndexPageSet pages(file.Handle, file.Size);
  for (const auto& [tag, change] : changes) {
    const TagEntry entry{change.Entry.Key, change.Entry.Record};
    std::vector<KeyedRecord>& model = models[tag];
    const auto at = std::lower_bound(model.begin(), model.end(), change.Entry, orders[tag]);
    const bool held = at != model.end() && !orders[tag](change.Entry, *at);
    if (change.Insert) {
      ASSERT_TRUE(writer->Insert(file, tag, pages, entry, why)) << why;
      if (!held) model.insert(at, change.Entry);
    } else {
      bool removed = false;
      ASSERT_TRUE(writer->Remove(file, tag, pages, entry, removed, why)) << why;
      EXPECT_EQ(removed, held);
      if (held) model.erase(at);
    }
  }
  if (writer->FinishFile != nullptr) {
    ASSERT_TRUE(writer->FinishFile(file, pages, why)) << why;
  }
  const std::vector<PlanStep> steps = pages.Steps(1);
  CloseIndexFile(file);
  ASSERT_TRUE(WriteStepsToFile(path, steps));
}

// The same for one tag.
inline void ApplyChanges(const std::string& path, size_t tag, const std::vector<TagChange>& changes,
                         std::vector<KeyedRecord>& model, const EntryOrder& order) {
  std::vector<TaggedChange> tagged;
  for (const TagChange& change : changes) tagged.push_back({tag, change});
  std::vector<std::vector<KeyedRecord>> models(tag + 1);
  std::vector<EntryOrder> orders(tag + 1, order);
  models[tag] = std::move(model);
  ApplyTaggedChanges(path, tagged, models, orders);
  model = std::move(models[tag]);
}

// Reads the file at path back: the walk of tag gives model, without faults,
// and every branch key is the greatest key under its child.
inline void ExpectTag(const std::string& path, size_t tag, PageDecoder decode, const std::vector<KeyedRecord>& model) {
  IndexFile file;
  Text why;
  ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
  ASSERT_LT(tag, file.Tags.size());
  ASSERT_EQ(file.Tags[tag].NotUnderstood, "");
  uint64_t faults = 0;
  const std::vector<KeyedRecord> walked = WalkedEntries(file, tag, faults);
  EXPECT_EQ(faults, 0u);
  EXPECT_EQ(walked.size(), model.size());
  for (size_t i = 0; i < std::min(walked.size(), model.size()); ++i) {
    if (walked[i].Key != model[i].Key || walked[i].Record != model[i].Record) {
      ADD_FAILURE() << "entry " << i << ": record " << walked[i].Record << " where the model has " << model[i].Record;
      break;
    }
  }
  std::string greatest;
  int leafDepth = -1;
  CheckBranchKeys(file, tag, decode, FileBytes(path), file.Tags[tag].RootOffset, greatest, leafDepth);
  CloseIndexFile(file);
}

// A byte change another program made to an index the program had opened,
// and the start of what the writer then says.
struct IndexRefusal {
  const char* Name;
  size_t At;
  std::string With;
  std::string Why;
};

// For each refusal: the index at path opened as good holds, then changed
// under it; inserts of entries of key into tag (enough that a leaf splits
// and a block is taken) must be refused, with its why, and the file left
// as changed.
inline void ExpectInsertsRefused(const std::string& path, const std::string& good, IndexFormat format, size_t tag,
                                 const std::string& key, uint32_t inserts, const std::vector<IndexRefusal>& refusals) {
  for (const IndexRefusal& r : refusals) {
    SCOPED_TRACE(r.Name);
    std::string bytes = good;
    bytes.replace(r.At, r.With.size(), r.With);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << good;
    IndexFile file;
    Text why;
    ASSERT_TRUE(OpenIndexFile(path, file, why)) << why;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;  // changed after the program opened it
    IndexPageSet pages(file.Handle, bytes.size());
    const TagWriter& writer = *TagWriterFor(format);
    bool ok = true;
    for (uint32_t n = 0; n < inserts && ok; ++n) ok = writer.Insert(file, tag, pages, {key, 100 + n}, why);
    EXPECT_FALSE(ok);
    EXPECT_EQ(why.rfind(r.Why, 0), 0u) << why;
    CloseIndexFile(file);
    EXPECT_EQ(FileBytes(path), bytes);
  }
}
