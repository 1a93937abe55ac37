// Finding the index files of one table: the structural index that header
// byte 28 announces, the files the command line names (--index), or else
// the index files of the table's folder that fit it. Each is opened
// read-only, its tags' key and FOR expressions prepared against the table's
// fields; the finder writes nothing (a change writes the table's own ones
// through index_update.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/dbf_layout.h"
#include "table/index/index_file.h"
#include "table/index/index_keys.h"
#include "text/table_encoding.h"

// What the finder knows of the table.
struct IndexedTable {
  std::string Path;
  std::vector<FieldDesc> Fields;
  uint32_t RecordCount = 0;
  uint16_t HeaderSize = 0;
  uint16_t RecordSize = 0;
  uint8_t Version = 0;  // header byte 0
  uint8_t Flags = 0;    // header byte 28
  const TableEncoding* Encoding = nullptr;
};

enum class IndexStanding : uint8_t {
  Structural,   // byte 28's .cdx or .mdx
  Named,        // named by --index
  Found,        // in the folder, its expressions name this table's fields, its entries fit
  Disagreeing,  // found so, but most sampled keys differ from the records: guarded, never written
  OtherTable,   // names this table's fields but does not fit it: another table's index
};

struct TableIndex {
  IndexFile File;
  IndexStanding Standing = IndexStanding::Found;
  std::vector<TagKeys> Keys;  // one a tag of File.Tags
  // Why the finder took it or listed it, in words ("its expressions name only
  // this table's fields and its entries fit it").
  std::string Why;
};

struct TableIndexes {
  std::vector<TableIndex> Indexes;
  bool StructuralAnnounced = false;  // byte 28 bit 0
  bool StructuralMissing = false;    // announced, and no such file
  // The file looked for first when it is missing: the table's name with
  // .cdx or .mdx, in the case of the table's extension ("CUSTOMER.CDX").
  std::string StructuralExpected;
  // Things --check warns about: several spellings of the structural file,
  // a named file that does not open.
  std::vector<std::string> Warnings;
};

// What the finder knows of an open table at path, its keys in encoding.
IndexedTable DescribedTable(const Base& base, const std::string& path, const TableEncoding& encoding);

// A bounded sample: the entries the folder scan reads of each tag.
constexpr uint64_t IndexSampleEntries = 64;

// named: the --index files (none: the folder is scanned).
TableIndexes FindTableIndexes(const IndexedTable& table, const std::vector<std::string>& named);
void CloseTableIndexes(TableIndexes& indexes);

// The name of the standing, for reports ("structural", "named", ...).
const char* IndexStandingName(IndexStanding standing);
