// Checking indexes against their table. A tag's entries and the table's
// records are each read once: every entry adds a fingerprint of (record
// number, key) to one sum, every record that belongs in the tag adds the
// fingerprint of the key its fields give to another, and a bitmap of the
// records seen finds the missing and the doubled. Only a tag whose sums
// differ is read a second time, to name the records whose keys differ, with
// one 32-bit fingerprint a record. Memory stays a few bits a record a tag.
#include "table/index/index_check.h"

#include <memory>

#include "platform/block_file.h"
#include "table/companion_files.h"

namespace {

// Records named in one finding at most.
constexpr size_t NamedRecords = 5;
// Bytes of records read at a time.
constexpr size_t ScanBytes = 1 << 20;

uint64_t Fingerprint(const uint8_t* key, size_t length, uint32_t record) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ key[i]) * 0x100000001b3ull;
  hash ^= static_cast<uint64_t>(record) * 0x9e3779b97f4a7c15ull;
  hash ^= hash >> 31;
  hash *= 0xbf58476d1ce4e5b9ull;
  return hash ^ (hash >> 29);
}

std::string RecordList(const std::vector<uint32_t>& records, uint64_t count) {
  std::string text;
  for (const uint32_t record : records) text += (text.empty() ? "" : ", ") + std::to_string(record);
  if (count > records.size()) text += ", ...";
  return text;
}

struct Examples {
  uint64_t Count = 0;
  std::vector<uint32_t> Records;
  void Add(uint32_t record) {
    ++Count;
    if (Records.size() < NamedRecords) Records.push_back(record);
  }
};

struct TagState {
  const TableIndex* Index = nullptr;
  size_t Tag = 0;
  bool Compared = false;  // the keys can be had from the records
  std::vector<uint8_t> Seen;
  TagWalkResult Walk;
  Examples OutOfOrder, PastCount, Doubled, Missing, Excluded, Differing, Uncomputed;
  uint64_t IndexSum = 0;
  uint64_t TableSum = 0;

  const IndexTag& Header() const { return Index->File.Tags[Tag]; }
  const TagKeys& Keys() const { return Index->Keys[Tag]; }
  bool WasSeen(uint32_t record) const { return (Seen[record / 8] >> (record % 8)) & 1; }
};

// Walks the tag once: structure, order, record numbers, the index's sum.
void WalkOnce(const IndexedTable& table, TagState& state) {
  state.Seen.assign(table.RecordCount / 8 + 1, 0);
  const IndexTag& header = state.Header();
  std::vector<uint8_t> previous(header.KeyLength);
  bool first = true;
  state.Walk = WalkTag(state.Index->File, state.Tag, [&](const IndexEntry& entry) {
    if (!first) {
      int order = CompareIndexKeys(state.Index->File, header, previous.data(), entry.Key);
      if (header.Descending) order = -order;
      if (order > 0 || (order == 0 && header.Unique)) state.OutOfOrder.Add(entry.RecordNumber);
    }
    first = false;
    std::copy(entry.Key, entry.Key + entry.KeyLength, previous.begin());
    if (entry.RecordNumber == 0 || entry.RecordNumber > table.RecordCount) {
      state.PastCount.Add(entry.RecordNumber);
      return true;
    }
    uint8_t& byte = state.Seen[entry.RecordNumber / 8];
    const uint8_t bit = static_cast<uint8_t>(1u << (entry.RecordNumber % 8));
    if (byte & bit) state.Doubled.Add(entry.RecordNumber);
    byte |= bit;
    state.IndexSum += Fingerprint(entry.Key, entry.KeyLength, entry.RecordNumber);
    return true;
  });
}

// Reads every record once, handing each (number, bytes) to visit.
template <typename Visit>
bool ScanRecords(const IndexedTable& table, Visit visit) {
  std::unique_ptr<BlockFile> file = BlockFile::Open(table.Path);
  if (!file || table.RecordSize == 0) return false;
  const size_t perRead = ScanBytes / table.RecordSize + 1;
  std::vector<uint8_t> block(perRead * table.RecordSize);
  uint32_t record = 1;
  while (record <= table.RecordCount) {
    const size_t wanted = std::min<uint64_t>(perRead, table.RecordCount - record + 1);
    const uint64_t offset = table.HeaderSize + static_cast<uint64_t>(record - 1) * table.RecordSize;
    const size_t got = file->ReadAt(offset, block.data(), wanted * table.RecordSize) / table.RecordSize;
    for (size_t i = 0; i < got; ++i) visit(record + static_cast<uint32_t>(i), block.data() + i * table.RecordSize);
    if (got < wanted) return false;
    record += static_cast<uint32_t>(got);
  }
  return true;
}

void CompareRecord(const IndexedTable& table, TagState& state, uint32_t record, const uint8_t* bytes,
                   std::string& key) {
  const RecordView view{bytes, table.RecordSize, &table.Fields};
  std::string problem;
  switch (RecordKey(state.Keys(), view, key, problem)) {
    case KeyOutcome::Key:
      if (state.WasSeen(record)) {
        state.TableSum += Fingerprint(reinterpret_cast<const uint8_t*>(key.data()), key.size(), record);
      } else if (!state.Header().Unique) {
        state.Missing.Add(record);
      }
      break;
    case KeyOutcome::NotInTag:
      if (state.WasSeen(record)) state.Excluded.Add(record);
      break;
    case KeyOutcome::Failed:
      state.Uncomputed.Add(record);
      break;
  }
}

// The second reading of a stale tag: which records' keys differ.
void NameDifferingKeys(const IndexedTable& table, TagState& state) {
  std::vector<uint32_t> stored(static_cast<size_t>(table.RecordCount) + 1, 0);
  WalkTag(state.Index->File, state.Tag, [&](const IndexEntry& entry) {
    if (entry.RecordNumber >= 1 && entry.RecordNumber <= table.RecordCount) {
      stored[entry.RecordNumber] =
          static_cast<uint32_t>(Fingerprint(entry.Key, entry.KeyLength, entry.RecordNumber)) | 1u;
    }
    return true;
  });
  std::string key;
  std::string problem;
  ScanRecords(table, [&](uint32_t record, const uint8_t* bytes) {
    if (stored[record] == 0) return;
    const RecordView view{bytes, table.RecordSize, &table.Fields};
    if (RecordKey(state.Keys(), view, key, problem) != KeyOutcome::Key) return;
    const uint32_t given =
        static_cast<uint32_t>(Fingerprint(reinterpret_cast<const uint8_t*>(key.data()), key.size(), record)) | 1u;
    if (given != stored[record]) state.Differing.Add(record);
  });
}

std::string TagName(const TagState& state) {
  const IndexTag& tag = state.Header();
  return "index " + NameInFolder(state.Index->File.Path) + " tag " + tag.Name + " (" + tag.KeyExpression +
         (tag.ForExpression.empty() ? "" : " FOR " + tag.ForExpression) + ")";
}

void Report(const IndexedTable& table, const TagState& state, std::vector<CheckFinding>& findings) {
  const std::string name = TagName(state);
  if (state.Walk.FaultCount > 0) {
    const IndexFault& fault = state.Walk.Faults.front();
    findings.push_back(
        {CheckLevel::Error,
         name + " is broken: " + fault.What + " (at offset " + std::to_string(fault.Offset) + ")" +
             (state.Walk.FaultCount > 1 ? ", and " + std::to_string(state.Walk.FaultCount - 1) + " more" : "")});
  }
  std::vector<std::string> stale;
  const auto add = [&stale](const Examples& examples, const std::string& what) {
    if (examples.Count > 0)
      stale.push_back(std::to_string(examples.Count) + " " + what + " (" +
                      RecordList(examples.Records, examples.Count) + ")");
  };
  // Engines sort character keys by collations the files do not all store
  // (Visual FoxPro folds accents, the xsharp engine case): out of byte order
  // is stale only for the other keys.
  const bool character = state.Header().KeyType == IndexKeyType::Character;
  if (!character) add(state.OutOfOrder, "keys out of order at records");
  add(state.PastCount, "entries for record numbers past the table's " + std::to_string(table.RecordCount));
  add(state.Doubled, "records held twice");
  add(state.Missing, "records missing from the tag");
  add(state.Excluded, "records held that its FOR expression leaves out");
  add(state.Differing, "keys that differ from what the records' fields give, records");
  if (state.Compared && stale.empty() && state.IndexSum != state.TableSum) {
    stale.push_back("keys that differ from what the records' fields give");
  }
  const std::string holds =
      "holds " + std::to_string(state.Walk.Entries) + " entries for " + std::to_string(table.RecordCount) + " records";
  if (!stale.empty()) {
    std::string text = name + " is stale: " + holds;
    for (const std::string& part : stale) text += "; " + part;
    findings.push_back({CheckLevel::Warning, text});
  } else if (state.Walk.FaultCount == 0) {
    findings.push_back({CheckLevel::Note, name + (state.Compared ? " is current: " : ": ") + holds +
                                              (state.Compared ? "" : "; keys not compared: " + state.Keys().Reason)});
  }
  if (character && state.OutOfOrder.Count > 0) {
    findings.push_back({CheckLevel::Note, name + ": " + std::to_string(state.OutOfOrder.Count) +
                                              " keys are not in byte order (records " +
                                              RecordList(state.OutOfOrder.Records, state.OutOfOrder.Count) +
                                              "): the tag's collation is not byte order"});
  }
  if (state.Uncomputed.Count > 0) {
    findings.push_back({CheckLevel::Note, name + ": the key of " + std::to_string(state.Uncomputed.Count) +
                                              " records cannot be computed (" +
                                              RecordList(state.Uncomputed.Records, state.Uncomputed.Count) + ")"});
  }
}

}  // namespace

std::vector<CheckFinding> CheckTableIndexes(const IndexedTable& table, const TableIndexes& indexes) {
  std::vector<CheckFinding> findings;
  if (indexes.StructuralMissing) {
    findings.push_back({CheckLevel::Warning,
                        "header byte 28 announces a structural index, but no .cdx or .mdx of the table's name is "
                        "beside it"});
  }
  for (const std::string& warning : indexes.Warnings) findings.push_back({CheckLevel::Warning, warning});

  std::vector<TagState> states;
  for (const TableIndex& index : indexes.Indexes) {
    const std::string file = NameInFolder(index.File.Path);
    if (index.Standing == IndexStanding::OtherTable) {
      findings.push_back({CheckLevel::Note, "index " + file + " is not this table's: " + index.Why});
      continue;
    }
    if (!index.File.NotUnderstood.empty()) {
      findings.push_back({CheckLevel::Warning, "index " + file + " (" + IndexStandingName(index.Standing) +
                                                   ") is not understood: " + index.File.NotUnderstood +
                                                   "; the editor guards every field"});
      continue;
    }
    findings.push_back({index.Standing == IndexStanding::Disagreeing ? CheckLevel::Warning : CheckLevel::Note,
                        "index " + file + " (" + IndexFormatName(index.File.Format) + ", " +
                            IndexStandingName(index.Standing) + ", " + std::to_string(index.File.Tags.size()) +
                            (index.File.Tags.size() == 1 ? " tag" : " tags") + "): " + index.Why});
    // A found index whose sample disagrees with the records is most likely
    // another table's (region.cdx beside territories.dbf): named once above,
    // its tags not judged against this table.
    if (index.Standing == IndexStanding::Disagreeing) continue;
    for (size_t tag = 0; tag < index.File.Tags.size(); ++tag) {
      const IndexTag& header = index.File.Tags[tag];
      if (!header.NotUnderstood.empty()) {
        findings.push_back({CheckLevel::Warning, "index " + file + " tag " + header.Name + " is not understood: " +
                                                     header.NotUnderstood + "; the editor guards every field"});
        continue;
      }
      TagState state;
      state.Index = &index;
      state.Tag = tag;
      state.Compared = index.Keys[tag].Reproducible;
      states.push_back(std::move(state));
    }
  }
  for (TagState& state : states) WalkOnce(table, state);
  bool anyCompared = false;
  for (const TagState& state : states) anyCompared = anyCompared || state.Compared;
  if (anyCompared) {
    std::string key;
    ScanRecords(table, [&](uint32_t record, const uint8_t* bytes) {
      for (TagState& state : states) {
        if (state.Compared) CompareRecord(table, state, record, bytes, key);
      }
    });
  }
  for (TagState& state : states) {
    if (state.Compared && state.IndexSum != state.TableSum) NameDifferingKeys(table, state);
    Report(table, state, findings);
  }
  return findings;
}
