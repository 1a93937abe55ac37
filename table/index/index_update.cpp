// The entries a record's change takes out of each tag and puts in, and the
// index pages that change with them: first decided for every tag from the
// keys alone (no file is touched for a change no tag sees), then every
// refusal that needs no lock, then the locks, and only then the pages.
#include "table/index/index_update.h"

#include <algorithm>
#include <string>
#include <utility>

#include "table/base.h"
#include "table/companion_files.h"
#include "table/companion_handles.h"
#include "table/index/table_indexes.h"
#include "table/index_file_locks.h"
#include "table/record_count.h"
#include "table/record_position.h"

namespace {

constexpr uint32_t MaxTransferBytes = 65535;  // transfer counts are 16-bit

bool Refuse(Base& base, WriteRefusal why, const std::string& where, const std::string& reason) {
  base.Refused = why;
  base.RefusalDetail = where + "\n" + reason;
  return false;
}

// The change as a whole: which fields' bytes differ, and the deletion flag.
struct RecordChange {
  int32_t Record = 0;
  const std::vector<uint8_t>& Before;
  const std::vector<uint8_t>& After;
  std::vector<uint16_t> Fields;  // from 1; empty when the record comes or leaves
  bool FlagChanged = false;

  // The record comes into the table or leaves it: every tag may see it.
  bool Whole() const { return Before.empty() || After.empty(); }
};

bool BytesDiffer(const RecordChange& change, size_t offset, size_t length) {
  for (size_t i = offset; i < offset + length; ++i) {
    const bool inBefore = i < change.Before.size();
    if (inBefore != (i < change.After.size()) || (inBefore && change.Before[i] != change.After[i])) return true;
  }
  return false;
}

RecordChange ChangeOf(const Base& base, int32_t record, const std::vector<uint8_t>& before,
                      const std::vector<uint8_t>& after) {
  RecordChange change{.Record = record, .Before = before, .After = after, .Fields = {}};
  if (change.Whole()) return change;
  for (uint16_t f = 1; f <= base.Fields.size(); ++f)
    if (BytesDiffer(change, base.Field(f).Offset, base.Field(f).Length)) change.Fields.push_back(f);
  change.FlagChanged = BytesDiffer(change, 0, 1);
  return change;
}

std::string FieldNameOf(const Base& base, uint16_t fieldNo) {
  return TextFromBytes(base.Field(fieldNo).Name, FieldNameBytes);
}

// Whether the tag's keys and FOR name their fields at all: only then can a
// change that leaves those fields be told to leave the tag as it is.
bool FieldsKnown(const IndexTag& tag, const TagKeys* keys) {
  return keys != nullptr && tag.NotUnderstood.empty() && keys->Key.Understood && keys->For.Understood;
}

// The field the box names for a tag the change touches: the first changed
// one the tag uses (any, when its fields are not known), DELETED() for the
// deletion flag; empty for a record that comes or leaves.
std::string FieldShown(const Base& base, const RecordChange& change, const IndexTag& tag, const TagKeys* keys) {
  for (const uint16_t field : change.Fields)
    if (!FieldsKnown(tag, keys) || TagUsesField(*keys, field)) return FieldNameOf(base, field);
  return change.FlagChanged ? "DELETED()" : "";
}

// True when the change may alter what the tag holds, judged from the
// fields its expressions use (for a tag whose keys cannot be had).
bool MayTouch(const RecordChange& change, const IndexTag& tag, const TagKeys* keys) {
  if (change.Whole() || !FieldsKnown(tag, keys)) return true;
  for (const uint16_t field : change.Fields)
    if (TagUsesField(*keys, field)) return true;
  return change.FlagChanged && (keys->Key.UsesDeleted || keys->For.UsesDeleted);
}

std::string WhereOf(const TableIndex& index, const std::string& tag, const std::string& field) {
  std::string where = NameInFolder(index.File.Path);
  if (!tag.empty()) where += " tag " + tag;
  if (!field.empty()) where += " uses " + field;
  return where;
}

// One tag's part of the change.
struct TagChange {
  size_t Tag = 0;
  bool Leaves = false;  // Leaving's entry goes
  bool Comes = false;   // Coming's entry is put in
  TagEntry Leaving;
  TagEntry Coming;
};

// One index file's part.
struct FileChange {
  const TableIndex* Index = nullptr;
  std::vector<TagChange> Tags;
  std::string FirstWhere;  // the first tag changed, for a refusal of the whole file
  const TagWriter* Writer = nullptr;
  size_t Companion = 0;  // in base.Companions
  uint64_t LockOffset = 0;
};

// Whether a record's bytes put it in the tag, and with which key.
struct KeyState {
  bool In = false;
  std::string Key;
};

bool KeyStateOf(const Base& base, const TagKeys& keys, const std::vector<uint8_t>& bytes, KeyState& state,
                std::string& problem) {
  state = KeyState{};
  if (bytes.empty()) return true;
  const RecordView view{bytes.data(), bytes.size(), &base.Fields};
  switch (RecordKey(keys, view, state.Key, problem)) {
    case KeyOutcome::Key:
      state.In = true;
      return true;
    case KeyOutcome::NotInTag:
      return true;
    case KeyOutcome::Failed:
      break;
  }
  return false;
}

// The entries of each tag of one file that the change moves; false (the
// refusal set) when a tag it may touch cannot be kept.
bool DecideFile(Base& base, const RecordChange& change, const TableIndex& index, FileChange& file) {
  const IndexFile& indexFile = index.File;
  file.Index = &index;
  if (!indexFile.NotUnderstood.empty() || indexFile.Tags.empty()) {
    const std::string field =
        change.Fields.empty() ? (change.FlagChanged ? "DELETED()" : "") : FieldNameOf(base, change.Fields.front());
    return Refuse(base, WriteRefusal::IndexRefused, WhereOf(index, "", field), "Not written: index not understood");
  }
  for (size_t t = 0; t < indexFile.Tags.size(); ++t) {
    const IndexTag& tag = indexFile.Tags[t];
    const TagKeys* keys = t < index.Keys.size() ? &index.Keys[t] : nullptr;
    if (keys == nullptr || !tag.NotUnderstood.empty() || !keys->Reproducible) {
      if (!MayTouch(change, tag, keys)) continue;
      const std::string where = WhereOf(index, tag.Name, FieldShown(base, change, tag, keys));
      if (!FieldsKnown(tag, keys))
        return Refuse(base, WriteRefusal::IndexRefused, where, "Not written: tag not understood");
      return Refuse(base, WriteRefusal::IndexRefused, where, "Not written: " + keys->Reason);
    }
    KeyState before;
    KeyState after;
    std::string problem;
    if (!KeyStateOf(base, *keys, change.Before, before, problem) ||
        !KeyStateOf(base, *keys, change.After, after, problem)) {
      return Refuse(base, WriteRefusal::IndexRefused, WhereOf(index, tag.Name, FieldShown(base, change, tag, keys)),
                    "Not written: " + problem);
    }
    TagChange moved;
    moved.Tag = t;
    moved.Leaves = before.In && !(after.In && after.Key == before.Key);
    moved.Comes = after.In && !(before.In && before.Key == after.Key);
    if (!moved.Leaves && !moved.Comes) continue;
    const auto number = static_cast<uint32_t>(change.Record);
    moved.Leaving = TagEntry{before.Key, number};
    moved.Coming = TagEntry{after.Key, number};
    if (file.Tags.empty()) file.FirstWhere = WhereOf(index, tag.Name, FieldShown(base, change, tag, keys));
    file.Tags.push_back(std::move(moved));
  }
  return true;
}

// The refusals that need no lock, for a file the change writes; its writer
// and its read-write handle found.
bool PrepareFile(Base& base, const RecordChange& change, TagWriterLookup writerFor, FileChange& file) {
  const TableIndex& index = *file.Index;
  if (index.Standing == IndexStanding::Disagreeing)
    return Refuse(base, WriteRefusal::IndexRefused, file.FirstWhere, "Not written: keys disagree with table");
  file.Writer = writerFor(index.File.Format);
  if (file.Writer == nullptr) {
    // A format this program does not write: the change would leave it stale.
    if (change.Before.empty())
      return Refuse(base, WriteRefusal::IndexRefused, WhereOf(index, index.File.Tags[file.Tags.front().Tag].Name, ""),
                    "needs every new record: not appended");
    return Refuse(base, WriteRefusal::IndexRefused, file.FirstWhere, "Not written: the index would go stale");
  }
  Text why;
  if (!OpenCompanion(base, index.File.Path, file.Companion, why))
    return Refuse(base, WriteRefusal::IndexRefused, WhereOf(index, "", ""), "Not written: cannot open it for writing");
  // The name must still name the file the finder read: another program
  // that rebuilt the index wrote a new file, whose pages the tags as read
  // no longer describe.
  DosFileIdentity read;
  if (index.File.Open &&
      (!DosIdentityOfHandle(index.File.Handle, read) || !(read == base.Companions[file.Companion].Identity)))
    return Refuse(base, WriteRefusal::IndexReplaced, WhereOf(index, "", ""), "Not written: replaced since it was read");
  file.LockOffset = IndexLockOffset(index.File.Format);
  return true;
}

bool IsUnique(const IndexTag& tag) { return tag.Unique || tag.Candidate; }

// The first record of the table but `except`, in record order, that the tag
// would hold under key: its number in found (0: none). The records are
// read through the table's handle, as many a transfer as fit; false with
// problem when one cannot be read or its key cannot be had.
bool FirstOtherRecordWithKey(const Base& base, const TagKeys& keys, const std::string& key, int32_t except,
                             uint32_t& found, std::string& problem) {
  found = 0;
  uint32_t counted = 0;
  int64_t whole = 0;
  if (!ReadCounts(base, counted, whole)) {
    problem = "the table's count cannot be read";
    return false;
  }
  const int64_t records = std::min<int64_t>(counted, whole);
  const uint32_t perTransfer = std::max<uint32_t>(1, MaxTransferBytes / base.RecordSize);
  std::vector<uint8_t> block(size_t{perTransfer} * base.RecordSize);
  std::string candidate;
  for (int64_t first = 1; first <= records; first += perTransfer) {
    const auto now = static_cast<uint32_t>(std::min<int64_t>(perTransfer, records - first + 1));
    const auto bytes = static_cast<uint16_t>(size_t{now} * base.RecordSize);
    if (DosReadAt(base.Handle, RecordPosition(base, first), block.data(), bytes) != bytes) {
      problem = "a record of the table cannot be read";
      return false;
    }
    for (uint32_t i = 0; i < now; ++i) {
      const int64_t n = first + i;
      if (n == except) continue;
      const RecordView view{block.data() + size_t{i} * base.RecordSize, base.RecordSize, &base.Fields};
      switch (RecordKey(keys, view, candidate, problem)) {
        case KeyOutcome::Key:
          if (candidate != key) break;
          found = static_cast<uint32_t>(n);
          return true;
        case KeyOutcome::NotInTag:
          break;
        case KeyOutcome::Failed:
          problem = "record " + std::to_string(n) + ": " + problem;
          return false;
      }
    }
  }
  return true;
}

// One tag's entries moved through its writer, with the unique rule.
bool ChangeTag(const Base& base, const FileChange& file, const TagChange& change, IndexPageSet& pages, Text& why) {
  const IndexFile& indexFile = file.Index->File;
  const TagWriter& writer = *file.Writer;
  const bool unique = IsUnique(indexFile.Tags[change.Tag]);
  if (change.Leaves) {
    TagEntry leaving = change.Leaving;
    if (unique && !writer.FindKey(indexFile, change.Tag, pages, change.Leaving.Key, leaving, why)) return false;
    // In a unique tag only the record the tag holds for the key leaves it.
    if (leaving.Record == change.Leaving.Record) {
      bool removed = false;
      if (!writer.Remove(indexFile, change.Tag, pages, leaving, removed, why)) return false;
      uint32_t next = 0;
      if (unique && removed) {
        if (!FirstOtherRecordWithKey(base, file.Index->Keys[change.Tag], leaving.Key,
                                     static_cast<int32_t>(leaving.Record), next, why))
          return false;
        if (next != 0 && !writer.Insert(indexFile, change.Tag, pages, TagEntry{leaving.Key, next}, why)) return false;
      }
    }
  }
  if (change.Comes) {
    if (unique) {
      TagEntry holder;
      if (!writer.FindKey(indexFile, change.Tag, pages, change.Coming.Key, holder, why)) return false;
      // A candidate key is the record's identity: Visual FoxPro refuses a
      // second record with it ("uniqueness violated") rather than leave the
      // record out of the tag, as a unique tag does.
      if (holder.Record != 0 && indexFile.Tags[change.Tag].Candidate) {
        why = "Not written: record " + std::to_string(holder.Record) + " has the key";
        return false;
      }
      if (holder.Record != 0) return true;  // the key is another record's already
    }
    if (!writer.Insert(indexFile, change.Tag, pages, change.Coming, why)) return false;
  }
  return true;
}

// The file's pages changed for every tag of it; its steps (as file number
// fileNumber) into steps.
bool PlanFilePages(const Base& base, const FileChange& file, uint16_t fileNumber, std::vector<PlanStep>& steps,
                   std::string& where, Text& why) {
  const CompanionHandle& companion = base.Companions[file.Companion];
  uint64_t size = 0;
  where = WhereOf(*file.Index, "", "");
  if (!DosFileSize(companion.Handle, size)) {
    why = "Not written: it cannot be read";
    return false;
  }
  IndexPageSet pages(companion.Handle, size);
  for (const TagChange& change : file.Tags) {
    where = WhereOf(*file.Index, file.Index->File.Tags[change.Tag].Name, "");
    if (!ChangeTag(base, file, change, pages, why)) return false;
  }
  where = WhereOf(*file.Index, "", "");
  if (file.Writer->FinishFile != nullptr && !file.Writer->FinishFile(file.Index->File, pages, why)) return false;
  if (!pages.Changed()) return true;
  std::vector<PlanStep> fileSteps = pages.Steps(fileNumber);
  steps.insert(steps.end(), std::make_move_iterator(fileSteps.begin()), std::make_move_iterator(fileSteps.end()));
  return true;
}

}  // namespace

bool PlanIndexChangesWith(TagWriterLookup writerFor, Base& base, int32_t record, const std::vector<uint8_t>& before,
                          const std::vector<uint8_t>& after, WritePlan& plan, IndexLocksHeld& held) {
  if (base.Indexes == nullptr || (before.empty() && after.empty()) || before == after) return true;
  const RecordChange change = ChangeOf(base, record, before, after);
  std::vector<FileChange> files;
  for (const TableIndex& index : base.Indexes->Indexes) {
    if (index.Standing == IndexStanding::OtherTable) continue;
    FileChange file;
    if (!DecideFile(base, change, index, file)) return false;
    if (!file.Tags.empty()) files.push_back(std::move(file));
  }
  // Index pages are written only as a journaled plan: a kill between the
  // table's bytes and theirs is then finished at the next open.
  if (!files.empty() && !base.Journal.Kept)
    return Refuse(base, WriteRefusal::IndexRefused, "--no-journal: index changes", "need the journal: not written");
  for (FileChange& file : files)
    if (!PrepareFile(base, change, writerFor, file)) return false;
  // A file named twice (--index and the structural one, say) is one file:
  // its changes are planned once.
  for (size_t i = 1; i < files.size(); ++i) {
    const auto same = [&](const FileChange& earlier) { return earlier.Companion == files[i].Companion; };
    if (std::any_of(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i), same))
      files.erase(files.begin() + static_cast<std::ptrdiff_t>(i--));
  }
  for (const FileChange& file : files) {
    const CompanionHandle& companion = base.Companions[file.Companion];
    const DosLockResult taken = LockIndexFile(base, companion.Handle, file.LockOffset);
    if (taken == DosLockResult::Busy) {
      GiveBackIndexLocks(base, held);
      return Refuse(base, WriteRefusal::IndexBusy, WhereOf(*file.Index, "", ""), "Locked by another program");
    }
    held.Locks.push_back({companion.Handle, file.LockOffset, taken});
  }
  std::vector<PlanStep> steps;
  std::vector<PlanIndexFile> named;
  for (const FileChange& file : files) {
    const CompanionHandle& companion = base.Companions[file.Companion];
    std::string where;
    Text why;
    const auto number = static_cast<uint16_t>(plan.Files.size() + named.size() + 1);
    const size_t stepsBefore = steps.size();
    if (!PlanFilePages(base, file, number, steps, where, why)) {
      GiveBackIndexLocks(base, held);
      return Refuse(base, WriteRefusal::IndexRefused, where, why);
    }
    if (steps.size() > stepsBefore)
      named.push_back(
          PlanIndexFile{.Path = companion.Path, .Identity = companion.Identity, .LockOffset = file.LockOffset});
  }
  plan.Files.insert(plan.Files.end(), named.begin(), named.end());
  plan.Steps.insert(plan.Steps.end(), std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  return true;
}

bool PlanIndexChanges(Base& base, int32_t record, const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                      WritePlan& plan, IndexLocksHeld& held) {
  return PlanIndexChangesWith(TagWriterFor, base, record, before, after, plan, held);
}

void GiveBackIndexLocks(Base& base, IndexLocksHeld& held) {
  for (auto lock = held.Locks.rbegin(); lock != held.Locks.rend(); ++lock)
    UnlockIndexFile(base, lock->Handle, lock->LockOffset, lock->Taken);
  held.Locks.clear();
}
