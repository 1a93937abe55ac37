// The finder of a table's indexes. The structural index is the table's
// namesake .cdx or .mdx in any case; the folder scan opens every .ntx,
// .ndx, .idx, .cdx and .mdx beside the table, keeps those whose expressions
// name only the table's fields, and reads a bounded sample of each tag to
// tell the table's indexes from another table's.
#include "table/index/table_indexes.h"

#include <algorithm>

#include "platform/block_file.h"
#include "table/companion_files.h"
#include "text/text_utils.h"

namespace {

Text Lower(Text text) {
  for (char& ch : text) ch = LowerCase(ch);
  return text;
}

// extension ("cdx") spelled as the table's own extension is: upper case
// unless that has a lower-case letter.
Text InCaseOf(const Text& tableExtension, Text extension) {
  bool lower = false;
  for (const char ch : tableExtension) lower = lower || UpperCase(ch) != ch;
  if (!lower)
    for (char& ch : extension) ch = UpperCase(ch);
  return extension;
}

struct PathParts {
  std::string Folder;  // with its trailing '/', or empty
  std::string Stem;
  std::string Extension;  // without the dot
};

PathParts Split(const std::string& path) {
  PathParts parts;
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  parts.Folder = path.substr(0, start);
  const std::string name = path.substr(start);
  const size_t dot = name.rfind('.');
  parts.Stem = dot == std::string::npos ? name : name.substr(0, dot);
  parts.Extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  return parts;
}

bool IsIndexExtension(const std::string& extension) {
  const std::string lower = Lower(extension);
  return lower == "ntx" || lower == "ndx" || lower == "idx" || lower == "cdx" || lower == "mdx";
}

// dBASE IV's table versions (with and without a memo file): their
// structural index is an .mdx; every other table's a .cdx.
bool IsDbaseFour(uint8_t version) { return version == 0x04 || version == 0x8B || version == 0x7B || version == 0xCB; }

// Prepares every tag's keys; a CDX or IDX tag takes its key type from the
// key expression.
void PrepareKeys(const IndexedTable& table, TableIndex& index) {
  index.Keys.clear();
  for (IndexTag& tag : index.File.Tags) {
    TagKeys keys = PrepareTagKeys(tag.KeyExpression, tag.ForExpression, KeyLayoutOf(index.File, tag), table.Fields,
                                  *table.Encoding);
    const bool fox = index.File.Format == IndexFormat::Cdx || index.File.Format == IndexFormat::CompactIdx ||
                     index.File.Format == IndexFormat::Idx;
    if (fox && keys.Key.Understood) {
      const bool character = keys.Key.Result == ValueKind::Character;
      tag.KeyType = character ? IndexKeyType::Character : IndexKeyType::Binary;
      tag.TrailByte = character ? ' ' : 0;
    }
    index.Keys.push_back(std::move(keys));
  }
}

bool NamesOtherFields(const TagKeys& keys) {
  const auto foreign = [](const IndexExpression& expression) {
    return !expression.Understood && expression.Problem.find("no field ") != std::string::npos;
  };
  return foreign(keys.Key) || foreign(keys.For);
}

// Reads record (from 1) into bytes; false when it cannot be read.
bool ReadTableRecord(BlockFile& file, const IndexedTable& table, uint32_t record, std::vector<uint8_t>& bytes) {
  bytes.resize(table.RecordSize);
  const uint64_t offset = table.HeaderSize + static_cast<uint64_t>(record - 1) * table.RecordSize;
  return file.ReadAt(offset, bytes.data(), table.RecordSize) == table.RecordSize;
}

// Samples each tag of a found index: record numbers past the count mean
// another table's; keys mostly unlike the records' mean a stale or foreign
// index, which is guarded.
void JudgeFound(const IndexedTable& table, BlockFile* records, TableIndex& index) {
  uint64_t sampled = 0;
  uint64_t agreeing = 0;
  bool pastCount = false;
  std::vector<uint8_t> bytes;
  for (size_t t = 0; t < index.File.Tags.size(); ++t) {
    if (!index.File.Tags[t].NotUnderstood.empty()) continue;
    const TagKeys& keys = index.Keys[t];
    WalkTag(
        index.File, t,
        [&](const IndexEntry& entry) {
          if (entry.RecordNumber == 0 || entry.RecordNumber > table.RecordCount) {
            pastCount = true;
            return false;
          }
          if (!keys.Reproducible || records == nullptr) return true;
          if (!ReadTableRecord(*records, table, entry.RecordNumber, bytes)) return true;
          ++sampled;
          std::string key;
          std::string problem;
          const RecordView view{bytes.data(), bytes.size(), &table.Fields};
          if (RecordKey(keys, view, key, problem) == KeyOutcome::Key && key.size() == entry.KeyLength &&
              std::equal(key.begin(), key.end(), entry.Key)) {
            ++agreeing;
          }
          return true;
        },
        IndexSampleEntries);
    if (pastCount) break;
  }
  if (pastCount) {
    index.Standing = IndexStanding::OtherTable;
    index.Why = "it names this table's fields but holds record numbers past its " + std::to_string(table.RecordCount) +
                " records: another table's index";
  } else if (sampled > 0 && agreeing * 2 < sampled) {
    index.Standing = IndexStanding::Disagreeing;
    index.Why = "it names this table's fields, but " + std::to_string(sampled - agreeing) + " of " +
                std::to_string(sampled) + " sampled keys differ from the records: guarded, never written";
  } else {
    index.Why = "its expressions name only this table's fields and its entries fit it";
  }
}

}  // namespace

const char* IndexStandingName(IndexStanding standing) {
  switch (standing) {
    case IndexStanding::Structural:
      return "structural";
    case IndexStanding::Named:
      return "named";
    case IndexStanding::Found:
      return "found beside the table";
    case IndexStanding::Disagreeing:
      return "found beside the table, keys disagree";
    case IndexStanding::OtherTable:
      break;
  }
  return "another table's";
}

IndexedTable DescribedTable(const Base& base, const std::string& path, const TableEncoding& encoding) {
  IndexedTable table;
  table.Path = path;
  table.Fields = base.Fields;
  table.RecordCount = static_cast<uint32_t>(base.RecordCount);
  table.HeaderSize = base.HeaderSize;
  table.RecordSize = base.RecordSize;
  table.Version = base.Version;
  table.Flags = base.TableFlags;
  table.Encoding = &encoding;
  return table;
}

TableIndexes FindTableIndexes(const IndexedTable& table, const std::vector<std::string>& named) {
  TableIndexes found;
  const PathParts parts = Split(table.Path);
  const std::vector<std::string> names = RegularFilesIn(parts.Folder.empty() ? "." : parts.Folder);
  std::string structural;
  found.StructuralAnnounced = (table.Flags & 0x01) != 0;
  if (found.StructuralAnnounced) {
    const std::string preferred = IsDbaseFour(table.Version) ? "mdx" : "cdx";
    // The companion rule keeps the table's name as it is spelled; the
    // structural index may differ in the case of the name too (customers.dbf
    // has Customers.CDX), which is looked for in the folder after it.
    std::vector<std::string> matches;
    for (const std::string& extension : {preferred, std::string(preferred == "cdx" ? "mdx" : "cdx")}) {
      matches = FindCompanions(table.Path, extension);
      if (matches.empty()) {
        for (const std::string& name : names) {
          if (Lower(name) == Lower(parts.Stem + "." + extension)) matches.push_back(parts.Folder + name);
        }
      }
      if (!matches.empty()) break;
    }
    if (matches.empty()) {
      found.StructuralMissing = true;
      found.StructuralExpected = parts.Stem + "." + InCaseOf(parts.Extension, preferred);
    } else {
      // The companion rule's first spelling wins.
      const std::string& chosen = matches.front();
      if (matches.size() > 1) {
        std::string all;
        for (const std::string& path : matches)
          all += (all.empty() ? "" : ", ") + Split(path).Stem + "." + Split(path).Extension;
        found.Warnings.push_back("several files may be the structural index (" + all + "); " + Split(chosen).Stem +
                                 "." + Split(chosen).Extension + " is taken");
      }
      structural = Split(chosen).Stem + "." + Split(chosen).Extension;
      TableIndex index;
      Text why;
      if (OpenIndexFile(chosen, index.File, why)) {
        index.Standing = IndexStanding::Structural;
        index.Why = "header byte 28 announces it";
        PrepareKeys(table, index);
        found.Indexes.push_back(std::move(index));
      } else {
        found.Warnings.push_back("the structural index " + structural + " " + why);
      }
    }
  }

  if (!named.empty()) {
    for (const std::string& path : named) {
      TableIndex index;
      Text why;
      if (!OpenIndexFile(path, index.File, why)) {
        found.Warnings.push_back("the index " + path + " " + why);
        continue;
      }
      index.Standing = IndexStanding::Named;
      index.Why = "named by --index";
      PrepareKeys(table, index);
      found.Indexes.push_back(std::move(index));
    }
    return found;
  }

  std::unique_ptr<BlockFile> records = BlockFile::Open(table.Path);
  std::vector<std::string> candidates;
  for (const std::string& name : names) {
    if (name != structural && IsIndexExtension(Split(name).Extension)) candidates.push_back(name);
  }
  std::sort(candidates.begin(), candidates.end());
  for (const std::string& name : candidates) {
    TableIndex index;
    Text why;
    if (!OpenIndexFile(parts.Folder + name, index.File, why)) continue;
    if (!index.File.NotUnderstood.empty() || index.File.Tags.empty()) {
      CloseIndexFile(index.File);
      continue;
    }
    PrepareKeys(table, index);
    const bool foreign = std::any_of(index.Keys.begin(), index.Keys.end(), NamesOtherFields);
    if (foreign) {
      CloseIndexFile(index.File);
      continue;
    }
    JudgeFound(table, records.get(), index);
    found.Indexes.push_back(std::move(index));
  }
  return found;
}

void CloseTableIndexes(TableIndexes& indexes) {
  for (TableIndex& index : indexes.Indexes) CloseIndexFile(index.File);
}
