// Fuzz target: the index writers on hostile index files. An empty index of
// one of the written formats (.ntx, .ndx, .mdx, compact .idx, .cdx; tags on
// a character, a numeric and a date field, unique or descending as the
// input says) is filled with entries through the format's writer, then
// bytes of it are overwritten as the input says, then more changes are
// made: through the writer and an IndexPageSet (inserts, removals, key
// look-ups), their steps written to the file as a write plan would; or
// through the table layer (edits, F9, F8 of a small table with the index,
// see ChangeThroughTable).
//
// Input: format (bit 80h: through the table layer), entries to fill in, a
// seed for their keys, the count of overwritten bytes, that many (offset:
// 3 bytes, value) pairs, then changes of 4 bytes each (kind, tag or
// record, a seed of 2 bytes for the record).
// Faults: any sanitizer report; a writer refusing a change to a file only
// it has written, or refusing without a reason; a step whose old bytes are
// not the file's, or a size change not at the file's end; a tag that walked
// without a fault before a change and does not afterwards; and, in a file
// only the writer has written, a tag afterwards out of order or holding
// other entries than the change leaves (an entry inserted once, a removal
// of exactly the entry named, a look-up finding the first entry of the
// key).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "table/base.h"
#include "table/index/index_file.h"
#include "table/index/index_keys.h"
#include "table/index/index_page_set.h"
#include "table/index/table_indexes.h"
#include "table/index/tag_writer.h"
#include "table/journal.h"
#include "text/table_encoding.h"
#include "tools/dbf_builder.h"
#include "tools/index_builder.h"

namespace {

// The table the tags are of: NAME C(10), QTY N(5), WHEN D (24-byte records).
std::vector<FieldDesc> TableFields() {
  std::vector<FieldDesc> fields(3);
  const char* const names[] = {"NAME", "QTY", "WHEN"};
  const char types[] = {'C', 'N', 'D'};
  const uint16_t lengths[] = {10, 5, 8};
  uint16_t offset = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::memcpy(fields[i].Name, names[i], std::strlen(names[i]));
    fields[i].FieldType = types[i];
    fields[i].Length = lengths[i];
    fields[i].Offset = offset;
    offset = static_cast<uint16_t>(offset + lengths[i]);
  }
  return fields;
}

constexpr uint16_t RecordBytes = 24;

// A record whose fields come from seed: few names (duplicates), negative
// and positive numbers, dates and blank dates.
std::vector<uint8_t> RecordFrom(uint32_t seed) {
  char text[RecordBytes + 1];
  const int qty = static_cast<int>(seed % 1999) - 999;
  const unsigned day = seed % 7 == 0 ? 0 : 19000101 + (seed % 97) * 10000 + (seed % 12) * 100 + seed % 28;
  std::snprintf(text, sizeof text, " N%-9u%5d%8u", seed % 61, qty, day);
  std::vector<uint8_t> record(text, text + RecordBytes);
  if (day == 0) std::fill(record.begin() + 16, record.end(), ' ');
  return record;
}

// The fresh index, its tags chosen by variant's bits.
struct FormatChoice {
  IndexFormat Format;
  const char* Extension;
};
const FormatChoice Formats[] = {{IndexFormat::Ntx, ".ntx"},
                                {IndexFormat::Ndx, ".ndx"},
                                {IndexFormat::Mdx, ".mdx"},
                                {IndexFormat::CompactIdx, ".idx"},
                                {IndexFormat::Cdx, ".cdx"}};

std::string FreshIndex(IndexFormat format, uint8_t variant) {
  const bool unique = (variant & 1) != 0;
  const bool descending = (variant & 2) != 0;
  const bool withFor = (variant & 4) != 0;
  const uint8_t field = static_cast<uint8_t>((variant >> 3) % 3);
  switch (format) {
    case IndexFormat::Ntx: {
      const IndexTagShape shapes[] = {
          {"", "UPPER(NAME)", withFor ? "QTY > 0" : "", 10}, {"", "QTY", "", 5}, {"", "DTOS(WHEN)", "", 8}};
      IndexTagShape shape = shapes[field];
      shape.Unique = unique;
      shape.Descending = descending;
      return EmptyNtx(shape);
    }
    case IndexFormat::Ndx: {
      const IndexTagShape shapes[] = {{"", "NAME", "", 10}, {"", "QTY", "", 8, 'N'}, {"", "WHEN", "", 8, 'D'}};
      IndexTagShape shape = shapes[field];
      shape.Unique = unique;
      return EmptyNdx(shape);
    }
    case IndexFormat::Mdx:
      return EmptyMdx("FUZZ", {{"NAME", "NAME", "", 10, 'C', 0, unique, descending},
                               {"QTY", "QTY", "", 12, 'N', 0, false, !descending},
                               {"WHEN", "WHEN", "", 8, 'D', 0, !unique}});
    case IndexFormat::CompactIdx: {
      const IndexTagShape shapes[] = {
          {"", "UPPER(NAME)", withFor ? "QTY > 0" : "", 10}, {"", "QTY", "", 8}, {"", "DTOS(WHEN)", "", 8}};
      IndexTagShape shape = shapes[field];
      shape.Unique = unique;
      shape.Descending = descending;
      return EmptyCompactIdx(shape);
    }
    default:
      return EmptyCdx({{"NAME", "UPPER(NAME)", withFor ? "QTY > 0" : "", 10, 'C', 0, unique, descending},
                       {"QTY", "QTY", "", 8, 'C', 0, false, !descending},
                       {"WHEN", "WHEN", "", 8, 'C', 0, !unique}});
  }
}

struct Walked {
  std::vector<std::pair<std::string, uint32_t>> Entries;
  bool Sound = false;  // no fault: every page read and decoded
  bool Whole = false;  // and keys in order, no entry twice
};

Walked WalkOf(const IndexFile& file, size_t tag) {
  Walked walked;
  const IndexTag& header = file.Tags[tag];
  bool ordered = true;
  const TagWalkResult result = WalkTag(file, tag, [&](const IndexEntry& entry) {
    std::string key(reinterpret_cast<const char*>(entry.Key), entry.KeyLength);
    if (!walked.Entries.empty()) {
      const auto& [last, record] = walked.Entries.back();
      int order = CompareIndexKeys(file, header, reinterpret_cast<const uint8_t*>(last.data()), entry.Key);
      if (header.Descending) order = -order;
      if (order > 0 || (order == 0 && !header.Descending && record >= entry.RecordNumber)) ordered = false;
    }
    walked.Entries.emplace_back(std::move(key), entry.RecordNumber);
    return walked.Entries.size() < 100000;
  });
  std::vector<std::pair<std::string, uint32_t>> sorted = walked.Entries;
  std::sort(sorted.begin(), sorted.end());
  walked.Sound = result.FaultCount == 0 && !result.Stopped;
  walked.Whole = walked.Sound && ordered && std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
  return walked;
}

uint64_t FileSize(int fd) {
  const off_t end = lseek(fd, 0, SEEK_END);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

// The steps as a write plan writes them, each checked against the file.
void WriteSteps(const std::string& path, const std::vector<PlanStep>& steps) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) FuzzFault("the index file does not open for writing");
  for (const PlanStep& step : steps) {
    if (step.File != 1) FuzzFault("a step names another file");
    const uint64_t size = FileSize(fd);
    if (step.ChangesSize() && step.Offset + step.Old.size() != size) FuzzFault("a size change not at the file's end");
    if (!step.ChangesSize() && step.Offset + step.Old.size() > size) FuzzFault("a step past the file's end");
    std::vector<uint8_t> now(step.Old.size());
    if (!now.empty() &&
        pread(fd, now.data(), now.size(), static_cast<off_t>(step.Offset)) != static_cast<ssize_t>(now.size()))
      FuzzFault("a step's old bytes cannot be read");
    if (now != step.Old) FuzzFault("a step's old bytes are not the file's");
    if (step.ChangesSize() && ftruncate(fd, static_cast<off_t>(step.Offset + step.New.size())) != 0)
      FuzzFault("ftruncate");
    if (!step.New.empty() && pwrite(fd, step.New.data(), step.New.size(), static_cast<off_t>(step.Offset)) !=
                                 static_cast<ssize_t>(step.New.size()))
      FuzzFault("pwrite");
  }
  close(fd);
}

enum class ChangeKind : uint8_t { Insert, Remove, Find, Move };

// Whose bytes the index file holds.
enum class Trust : uint8_t {
  Filling,      // the writer's alone, being filled: a refusal is a fault; walked once at the end (FilledWhole)
  Own,          // the writer's alone: a refusal is a fault, and the tag must hold what the change leaves
  Overwritten,  // overwritten in places: a refusal is an answer; a tag that walked without a fault still must,
                // but a branch key overwritten can lead the writer to the wrong leaf unseen by a walk
};

// One change of one tag through the writer.
void Change(const std::string& path, ChangeKind kind, uint8_t tagPick, uint32_t seed, Trust trust) {
  const bool trusted = trust != Trust::Overwritten;
  static const std::vector<FieldDesc> fields = TableFields();
  static const TableEncoding& encoding = *EncodingOfNumber(DefaultCodePage());
  IndexFile file;
  Text why;
  if (!OpenIndexFile(path, file, why)) FuzzFault("the index file does not open: " + why);
  const TagWriter* writer = TagWriterFor(file.Format);
  if (!file.NotUnderstood.empty() || file.Tags.empty() || writer == nullptr) {
    if (trusted) FuzzFault("a fresh index is not understood: " + file.NotUnderstood);
    CloseIndexFile(file);
    return;
  }
  std::vector<TagKeys> keys;
  for (IndexTag& tag : file.Tags) {
    keys.push_back(PrepareTagKeys(tag.KeyExpression, tag.ForExpression, KeyLayoutOf(file, tag), fields, encoding));
    SetKeyTypeFromExpression(file, tag, keys.back());
  }
  const size_t tag = tagPick % file.Tags.size();
  const std::vector<uint8_t> record = RecordFrom(seed);
  const std::vector<uint8_t> other = RecordFrom(seed * 7 + 3);
  std::string key;
  std::string otherKey;
  std::string problem;
  const bool understood = file.Tags[tag].NotUnderstood.empty() && keys[tag].Reproducible;
  if (!understood || RecordKey(keys[tag], {record.data(), record.size(), &fields}, key, problem) != KeyOutcome::Key ||
      RecordKey(keys[tag], {other.data(), other.size(), &fields}, otherKey, problem) != KeyOutcome::Key ||
      key.size() != file.Tags[tag].KeyLength) {
    if (trusted && !understood) FuzzFault("a fresh tag is not understood");
    CloseIndexFile(file);
    return;
  }
  const uint32_t number = 1 + seed % 4000;
  const Walked before = trust == Trust::Filling ? Walked() : WalkOf(file, tag);
  // What the change must leave can be told only of a tag whose every entry
  // is where a search finds it.
  const bool predictable = trust == Trust::Own && before.Whole;
  IndexPageSet pages(file.Handle, file.Size);
  bool done = true;
  bool removed = false;
  TagEntry found;
  std::vector<std::pair<std::string, uint32_t>> expected = before.Entries;
  const auto erase = [&expected](const std::string& k, uint32_t r) {
    const auto at = std::find(expected.begin(), expected.end(), std::make_pair(k, r));
    if (at == expected.end()) return false;
    expected.erase(at);
    return true;
  };
  const auto add = [&expected](const std::string& k, uint32_t r) {
    if (std::find(expected.begin(), expected.end(), std::make_pair(k, r)) == expected.end())
      expected.emplace_back(k, r);
  };
  // A unique tag takes a key only while it holds none (the caller's rule).
  if (file.Tags[tag].Unique && (kind == ChangeKind::Insert || kind == ChangeKind::Move)) {
    TagEntry holder;
    if (!writer->FindKey(file, tag, pages, key, holder, why)) {
      if (trusted) FuzzFault("the writer refused a look-up in its own file: " + why);
      CloseIndexFile(file);
      return;
    }
    if (holder.Record != 0) {
      if (kind == ChangeKind::Move) key = otherKey;
      kind = kind == ChangeKind::Insert ? ChangeKind::Find : ChangeKind::Remove;
    }
  }
  switch (kind) {
    case ChangeKind::Insert:
      done = writer->Insert(file, tag, pages, {key, number}, why);
      add(key, number);
      break;
    case ChangeKind::Remove:
      done = writer->Remove(file, tag, pages, {key, number}, removed, why);
      if (done && predictable && removed != erase(key, number)) FuzzFault("Remove told wrongly whether it removed");
      break;
    case ChangeKind::Find:
      done = writer->FindKey(file, tag, pages, key, found, why);
      if (done && pages.Changed()) FuzzFault("FindKey changed a page");
      if (done && predictable) {
        uint32_t first = 0;
        for (const auto& [k, r] : before.Entries) {
          if (k == key) {
            first = r;
            break;
          }
        }
        if (found.Record != first) FuzzFault("FindKey found another entry than the first holding the key");
      }
      break;
    case ChangeKind::Move:
      // An edit: the record's entry leaves under one key, comes back under
      // another.
      done = writer->Remove(file, tag, pages, {otherKey, number}, removed, why) &&
             writer->Insert(file, tag, pages, {key, number}, why);
      erase(otherKey, number);
      add(key, number);
      break;
  }
  if (done && pages.Changed() && writer->FinishFile != nullptr) done = writer->FinishFile(file, pages, why);
  if (!done) {
    if (trusted) FuzzFault("the writer refused a change to its own file: " + why);
    if (why.empty()) FuzzFault("a refusal without a reason");
    CloseIndexFile(file);
    return;
  }
  const std::vector<PlanStep> steps = pages.Steps(1);
  CloseIndexFile(file);
  WriteSteps(path, steps);
  if (!before.Sound) return;
  IndexFile after;
  if (!OpenIndexFile(path, after, why) || !after.NotUnderstood.empty() || after.Tags.size() <= tag)
    FuzzFault("the changed index no longer opens: " + after.NotUnderstood);
  SetKeyTypeFromExpression(after, after.Tags[tag], keys[tag]);
  const Walked now = WalkOf(after, tag);
  CloseIndexFile(after);
  if (!now.Sound) FuzzFault("a tag walked without a fault before a change does not afterwards");
  if (!predictable) return;
  if (!now.Whole) FuzzFault("a tag walked whole before a change does not afterwards");
  std::vector<std::pair<std::string, uint32_t>> held = now.Entries;
  std::sort(held.begin(), held.end());
  std::sort(expected.begin(), expected.end());
  if (held != expected) FuzzFault("the tag holds other entries than the change leaves");
}

// After the filling: every tag walks whole.
void FilledWhole(const std::string& path) {
  IndexFile file;
  Text why;
  if (!OpenIndexFile(path, file, why) || !file.NotUnderstood.empty()) FuzzFault("a filled index does not open");
  for (size_t tag = 0; tag < file.Tags.size(); ++tag) {
    if (!WalkOf(file, tag).Whole) FuzzFault("a tag the writer filled does not walk whole");
  }
  CloseIndexFile(file);
}

// The faults of every tag of the index at path: -1 for a tag whose walk
// finds one, 1 for a tag walked whole, 0 otherwise; empty when the file
// does not open.
std::vector<int> TagStates(const std::string& path) {
  static const std::vector<FieldDesc> fields = TableFields();
  static const TableEncoding& encoding = *EncodingOfNumber(DefaultCodePage());
  IndexFile file;
  Text why;
  std::vector<int> states;
  if (!OpenIndexFile(path, file, why)) return states;
  for (IndexTag& tag : file.Tags) {
    const TagKeys keys = PrepareTagKeys(tag.KeyExpression, tag.ForExpression, KeyLayoutOf(file, tag), fields, encoding);
    SetKeyTypeFromExpression(file, tag, keys);
  }
  for (size_t tag = 0; tag < file.Tags.size(); ++tag) {
    const Walked walked = WalkOf(file, tag);
    states.push_back(!walked.Sound ? -1 : walked.Whole ? 1 : 0);
  }
  CloseIndexFile(file);
  return states;
}

// The same kind of index through the table layer, as the editor changes
// it: a table of 12 records with the index named (--index), then edits of
// a record (its fields from a seed), F9 and F8, each a write plan with the
// index's steps. A refusal leaves the table and the index as they were
// (and is a fault on an index only the writer has written); a change
// written leaves every tag that walked without a fault so, and one walked
// whole in a file only the writer has written whole.
void ChangeThroughTable(const std::string& indexPath, const uint8_t* changes, size_t count, Trust trust) {
  static const std::string table = FuzzTablePath("index-update-table");
  FuzzRun run;  // a fresh state folder for the journal
  DbfBuilder builder;
  builder.Fields = {{"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}, {"WHEN", 'D', 8, 0}};
  for (uint32_t n = 1; n <= 12; ++n) {
    const std::vector<uint8_t> record = RecordFrom(n * 5);
    const std::string text(record.begin(), record.end());
    builder.Records.push_back({' ', {text.substr(1, 10), text.substr(11, 5), text.substr(16, 8)}});
  }
  PlaceFile(table, true, builder.Bytes());
  TableEngine.StopOnError = false;
  Base base;
  if (OpenBase(base, table) != BaseError::Ok) FuzzFault("the table does not open");
  OpenJournal(base);
  const IndexedTable described = DescribedTable(base, table, *EncodingOfNumber(DefaultCodePage()));
  TableIndexes indexes = FindTableIndexes(described, {indexPath});
  base.Indexes = &indexes;
  for (size_t at = 0; at + 4 <= count && at < 4 * 32; at += 4) {
    const uint8_t kind = changes[at] % 3;
    const auto record = static_cast<int32_t>(1 + changes[at + 1] % base.RecordCount);
    const uint32_t seed = changes[at + 2] | (changes[at + 3] << 8);
    const std::vector<int> before = TagStates(indexPath);
    const std::string indexBytes = ReadWholeFile(indexPath);
    const std::string tableBytes = ReadWholeFile(table);
    BaseError result = BaseError::Ok;
    if (kind == 1) {
      result = AppendRecord(base);
    } else {
      if (ReadRecord(base, record) != BaseError::Ok) FuzzFault("a record does not read");
      const std::vector<uint8_t> seen = base.RecordBuffer;
      if (kind == 0) {
        const std::vector<uint8_t> fields = RecordFrom(seed);
        std::copy(fields.begin() + 1, fields.end(), base.RecordBuffer.begin() + 1);
      } else {
        base.RecordBuffer[0] = seen[0] == DeletedFlag ? PresentFlag : DeletedFlag;
      }
      result = WriteRecord(base, record, seen);
    }
    if (result != BaseError::Ok) FuzzFault("a change failed with code " + std::to_string(static_cast<int>(result)));
    if (base.Refused != WriteRefusal::None) {
      if (base.Refused != WriteRefusal::IndexRefused || base.RefusalDetail.empty())
        FuzzFault("a refusal other than the index's, or without its reason");
      if (trust != Trust::Overwritten) FuzzFault("a change to an index only the writer has written was refused");
      if (ReadWholeFile(indexPath) != indexBytes || ReadWholeFile(table) != tableBytes)
        FuzzFault("a refused change changed a file");
      continue;
    }
    const std::vector<int> after = TagStates(indexPath);
    if (after.size() != before.size()) FuzzFault("a change made the index lose tags or not open");
    for (size_t tag = 0; tag < before.size(); ++tag) {
      if (before[tag] >= 0 && after[tag] < 0) FuzzFault("a tag walked without a fault before a change does not now");
      if (trust != Trust::Overwritten && before[tag] == 1 && after[tag] != 1)
        FuzzFault("a tag walked whole before a change is out of order now");
    }
  }
  CloseTableIndexes(indexes);
  CloseJournal(base);
  CloseBase(base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const std::string table = FuzzTablePath("index-update");
  // Bit 80h of the first byte: the changes go through the table layer.
  const bool throughTable = (data[0] & 0x80) != 0;
  const FormatChoice& format = Formats[(data[0] & 0x7F) % 5];
  if (TagWriterFor(format.Format) == nullptr) return 0;
  const std::string path = table.substr(0, table.size() - 4) + format.Extension;
  const uint8_t fill = data[1] % 160;
  const uint8_t variant = data[2];
  std::string bytes = FreshIndex(format.Format, variant);
  PlaceFile(path, true, bytes);
  for (uint32_t i = 0; i < fill; ++i)
    Change(path, ChangeKind::Insert, static_cast<uint8_t>(i), variant * 131u + i * 17u, Trust::Filling);
  FilledWhole(path);
  size_t at = 4;
  const Trust trust = data[3] > 0 ? Trust::Overwritten : Trust::Own;
  if (data[3] > 0) {
    bytes = ReadWholeFile(path);
    for (uint32_t i = 0; i < data[3] && at + 4 <= size && !bytes.empty(); ++i, at += 4) {
      const uint32_t offset = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16);
      bytes[offset % bytes.size()] = static_cast<char>(data[at + 3]);
    }
    PlaceFile(path, true, bytes);
  }
  if (throughTable) {
    ChangeThroughTable(path, data + at, size - at, trust);
    PlaceFile(path, false, {});
    return 0;
  }
  for (uint32_t changes = 0; at + 4 <= size && changes < 64; at += 4, ++changes) {
    const auto kind = static_cast<ChangeKind>(data[at] % 4);
    Change(path, kind, data[at + 1], data[at + 2] | (data[at + 3] << 8), trust);
  }
  PlaceFile(path, false, {});
  return 0;
}
