// Keeping the table's indexes from going stale: while the table has index
// files, a change that would alter what a tag holds is refused before
// anything is written, with a box that names the index, the tag and the
// field. Until the program can write index pages (and put them in the same
// write plan as the record), this is the one place that decides; a writer
// replaces GuardChange with one that updates the tags instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/dbf_layout.h"
#include "table/index/table_indexes.h"

struct GuardVerdict {
  bool Refused = false;
  std::string Index;   // the index file's name (no folder)
  std::string Tag;     // the tag's name; empty when the whole file guards
  std::string Field;   // the field whose change the tag would miss; "DELETED()" for F8
  std::string Reason;  // why, in words, for the box's second line
};

// The change from before to after (both RecordSize bytes; for an append,
// before is empty and after the new record): refused when a tag of a file
// that belongs to the table uses a byte that changes (a field its key or
// FOR expression names, the deletion flag for DELETED()), when a new record
// would need an entry in any tag, and for every change when an index file
// or a tag of it is not understood (it may use any field).
GuardVerdict GuardChange(const TableIndexes& indexes, const std::vector<FieldDesc>& fields,
                         const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);

// The guard over the open table's indexes (App.Indexes): true, after the
// box, when the change is refused; false, with nothing shown, otherwise.
bool RefusedByIndexes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);
