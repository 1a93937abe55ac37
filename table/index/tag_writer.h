// Changing the entries of one tag in its pages, as the format that made the
// file lays them out: one writer per format (ntx_writer.cpp, ndx_writer.cpp,
// mdx_writer.cpp, fox_writer.cpp), each working only through an
// IndexPageSet, so that what it changes becomes steps of the command's
// write plan. The caller (index_update.cpp) decides which entries leave and
// which come in - the keys from the records, the FOR condition, the unique
// rule - and holds the index file's lock meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "table/index/index_file.h"
#include "table/index/index_page_set.h"

// One entry: the key as the tag stores it (KeyLength bytes, as RecordKey
// gives it: CDX and IDX keys with their trailing filler) and its record.
struct TagEntry {
  std::string Key;
  uint32_t Record = 0;
};

// Every function reads the tag's header and pages through pages (never the
// IndexFile's own handle: the pages may have changed since the file was
// opened) and takes file.Tags[tag] only for what does not change while the
// file is in use (key length, page layout, order). Each returns false, with
// why in words, when the pages are not as the format lays them out; the
// caller then writes nothing of the command. Equal keys are kept in the
// order of their record numbers; a descending tag keeps keys from the
// greatest to the least.
struct TagWriter {
  // found: the first entry holding key, in the tag's order; Record 0 when
  // none does.
  bool (*FindKey)(const IndexFile& file, size_t tag, IndexPageSet& pages, const std::string& key, TagEntry& found,
                  Text& why);
  // Removes the entry (key, record); removed false (and nothing changed)
  // when the tag holds no such entry - a stale tag.
  bool (*Remove)(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, bool& removed,
                 Text& why);
  // Inserts the entry in its place: splitting pages, growing the root, as
  // the format does. An entry the tag holds already is left as it is.
  bool (*Insert)(const IndexFile& file, size_t tag, IndexPageSet& pages, const TagEntry& entry, Text& why);
  // After every tag of the file has its changes: what the file keeps of
  // itself (NTX's update counter, a file-wide free list or size). nullptr
  // where the format keeps nothing.
  bool (*FinishFile)(const IndexFile& file, IndexPageSet& pages, Text& why);
};

// Each format's writer, in its own file.
extern const TagWriter NtxTagWriter;  // ntx_writer.cpp
extern const TagWriter NdxTagWriter;  // ndx_writer.cpp
extern const TagWriter MdxTagWriter;  // mdx_writer.cpp
extern const TagWriter FoxTagWriter;  // fox_writer.cpp: compact .idx and .cdx

// The writer of the file's format; nullptr for a format this program does
// not write (its tags then guard every field, as when it could not be read).
const TagWriter* TagWriterFor(IndexFormat format);
