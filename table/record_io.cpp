// Moving whole records between the file and RecordBuffer, and appending a
// blank record behind the last one, with the locks and the order of commits
// that keep the file whole for the other programs sharing it. Every change
// is a write plan (table/write_plan.h), carried out by ApplyWritePlan.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/dos_file.h"
#include "platform/wall_clock.h"
#include "table/base.h"
#include "table/base_result.h"
#include "table/byte_order.h"
#include "table/field_kinds.h"
#include "table/index/index_update.h"
#include "table/record_count.h"
#include "table/record_position.h"
#include "table/table_locks.h"
#include "table/write_plan.h"

namespace {

bool IsRecordNumber(const Base& base, int32_t n) { return n >= 1 && n <= base.RecordCount; }

// A Base whose open failed has no file and no buffer to transfer with.
bool CanTransfer(const Base& base) { return base.IsOpen && base.RecordBuffer.size() >= base.RecordSize; }

// A blank record holds zero bytes in FoxPro's binary fields: blanks there
// would read as the number 20202020h - a memo pointer far past the end of
// the memo file, which other programs refuse. Zero is no value, no memo.
void ClearBinaryFields(Base& base) {
  for (const FieldDesc& field : base.Fields) {
    if (!IsBinaryField(field)) continue;
    for (size_t i = field.Offset; i < static_cast<size_t>(field.Offset) + field.Length && i < base.RecordBuffer.size();
         ++i)
      base.RecordBuffer[i] = 0;
  }
}

// RecordBuffer as a new record stands: blanks, zero bytes in the binary
// fields, not deleted.
void BlankRecord(Base& base) {
  base.RecordBuffer.assign(base.RecordSize, static_cast<uint8_t>(' '));
  ClearBinaryFields(base);
}

// One transfer at the record's place (64-bit: records lie past 4 GiB too).
BaseError ReadRecordSteps(Base& base, int32_t n) {
  if (!IsRecordNumber(base, n)) return BaseError::NotFound;
  base.CurrentRecord = n;
  if (!CanTransfer(base)) return BaseError::ReadError;
  const uint64_t position = RecordPosition(base, n);
  const uint16_t got = DosReadAt(base.Handle, position, base.RecordBuffer.data(), base.RecordSize);
  if (got == base.RecordSize) return BaseError::Ok;
  // Short because another program cut the file under the record since the
  // count was looked at: the record reads as a blank one (nothing is ever
  // written from it: a write finds the file changed), and the records the
  // file holds are noted, so that the next look at the count follows the
  // file. Only a file that still holds the record failed to give it.
  uint64_t size = 0;
  if (!DosFileSize(base.Handle, size) || size >= position + base.RecordSize) return BaseError::ReadError;
  base.RecordsInFile = WholeRecordsIn(size, base.HeaderSize, base.RecordSize);
  BlankRecord(base);
  return BaseError::Ok;
}

// The bytes of the field that holds byte `at` of the record (the deletion
// flag alone for byte 0): from its first byte, and one past its last.
std::pair<size_t, size_t> FieldSpanAt(const Base& base, size_t at) {
  for (const FieldDesc& field : base.Fields)
    if (at >= field.Offset && at < static_cast<size_t>(field.Offset) + field.Length)
      return {field.Offset, std::min<size_t>(static_cast<size_t>(field.Offset) + field.Length, base.RecordSize)};
  return {at, at + 1};
}

// The plan of a record's change: the whole fields that change (or the
// deletion flag), from the first to the last; Field the first of them (0
// for the flag alone). No step when nothing changes.
WritePlan RecordChangePlan(const Base& base, int32_t n, uint64_t position, const std::vector<uint8_t>& before) {
  WritePlan plan;
  plan.Time = WallClockSeconds();
  plan.Record = n;
  size_t first = 0;
  while (first < before.size() && before[first] == base.RecordBuffer[first]) ++first;
  if (first == before.size()) return plan;
  size_t last = before.size() - 1;
  while (before[last] == base.RecordBuffer[last]) --last;
  const size_t begin = FieldSpanAt(base, first).first;
  const size_t end = FieldSpanAt(base, last).second;
  plan.Kind = end == 1 ? PlanKind::Flag : PlanKind::Edit;
  for (uint16_t f = 1; f <= base.FieldCount; ++f)
    if (base.Field(f).Offset == begin) plan.Field = f;
  const auto from = static_cast<std::ptrdiff_t>(begin);
  const auto to = static_cast<std::ptrdiff_t>(end);
  PlanStep step;
  step.Offset = position + begin;
  step.Old.assign(before.begin() + from, before.begin() + to);
  step.New.assign(base.RecordBuffer.begin() + from, base.RecordBuffer.begin() + to);
  plan.Steps.push_back(std::move(step));
  return plan;
}

// Under the record's lock: the record read again and compared with the bytes
// the change was made from; the bytes that change written (journal first)
// and committed only when they agree.
BaseError WriteLockedRecord(Base& base, int32_t n, uint64_t position, const std::vector<uint8_t>& seen,
                            WritePlan* written) {
  std::vector<uint8_t> inFile(base.RecordSize);
  // A record the file no longer holds whole (another program packed or cut
  // the table) is changed too; the next look at the count follows the file.
  if (DosReadAt(base.Handle, position, inFile.data(), base.RecordSize) < base.RecordSize) {
    base.RecordBuffer = seen;
    base.Refused = WriteRefusal::ChangedMeanwhile;
    return BaseError::Ok;
  }
  if (inFile != seen) {
    base.RecordBuffer = inFile;
    base.Refused = WriteRefusal::ChangedMeanwhile;
    return BaseError::Ok;
  }
  WritePlan plan = RecordChangePlan(base, n, position, inFile);
  // The indexes' pages after the record's bytes, in the same plan; planned
  // under their locks, which are kept until the plan is carried out.
  IndexLocksHeld held;
  if (!plan.Steps.empty() && !PlanIndexChanges(base, n, inFile, base.RecordBuffer, plan, held)) {
    base.RecordBuffer = seen;
    return BaseError::Ok;
  }
  const BaseError code = ApplyWritePlan(base, plan);
  GiveBackIndexLocks(base, held);
  if (base.Refused == WriteRefusal::ChangedMeanwhile) {
    base.RecordBuffer = inFile;
  } else if (base.Refused != WriteRefusal::None || code != BaseError::Ok) {
    base.RecordBuffer = seen;  // the change is not in the file
  } else if (written != nullptr) {
    *written = std::move(plan);
  }
  return code;
}

BaseError WriteRecordSteps(Base& base, int32_t n, const std::vector<uint8_t>& seen, WritePlan* written) {
  base.Refused = WriteRefusal::None;
  base.RefusalDetail.clear();
  if (!IsRecordNumber(base, n)) return BaseError::NotFound;
  base.CurrentRecord = n;
  if (base.ReadOnly || !CanTransfer(base)) return BaseError::WriteError;
  const uint64_t position = RecordPosition(base, n);
  const DosLockResult lock = LockRecord(base, n);
  if (lock == DosLockResult::Busy) {
    // The change is not in the file, so it is not in the record shown either.
    base.RecordBuffer = seen;
    base.Refused = WriteRefusal::Busy;
    return BaseError::Ok;
  }
  const BaseError code = WriteLockedRecord(base, n, position, seen, written);
  UnlockRecord(base, n, lock);
  return code;
}

// The file's end as it was before an append: its size, and the bytes from
// the new record's place to the end (a 1Ah marker, or the fragment of a
// record some program left unfinished; always less than one record), which
// the append's plan names as what it writes over.
struct FileEnd {
  uint64_t Size = 0;
  std::vector<uint8_t> Tail;
  uint8_t Count[4] = {};
};

// Under the header lock: the header and the size read again, the blank
// record written behind the last whole record, marked deleted, and
// committed; the count that matches it written and committed; then its
// deletion flag cleared and committed.
BaseError AppendLocked(Base& base, WritePlan* written) {
  uint8_t header[HeaderBytes] = {};
  FileEnd end;
  if (DosReadAt(base.Handle, 0, header, HeaderBytes) < HeaderBytes) return BaseError::ReadError;
  if (!DosFileSize(base.Handle, end.Size)) return BaseError::ReadError;
  // A header that reaches past the file's end (a damaged header size, a file
  // cut inside its header) leaves no place for a record: writing one there
  // would fill the gap with zero bytes and count records that are not there.
  if (end.Size < base.HeaderSize) {
    base.Refused = WriteRefusal::HeaderPastEnd;
    return BaseError::Ok;
  }
  std::copy_n(header + RecordCountOffset, sizeof end.Count, end.Count);
  const uint32_t countInHeader = Long(header + RecordCountOffset);
  const int64_t records = WholeRecordsIn(end.Size, base.HeaderSize, base.RecordSize);
  TakeCounts(base, countInHeader, records);
  // Records past the count are what count-based readers do not list, but
  // they are records: an append would write over the first of them.
  if (records > countInHeader) {
    base.Refused = WriteRefusal::RecordsPastCount;
    return BaseError::Ok;
  }
  // One more record must fit the 32-bit signed count: else it could never
  // be reached.
  if (records >= std::numeric_limits<int32_t>::max()) return BaseError::WriteError;
  const int64_t appended = records + 1;
  const uint64_t place = RecordPosition(base, appended);
  if (end.Size > place) {
    end.Tail.resize(static_cast<size_t>(end.Size - place));
    const uint16_t tailBytes = static_cast<uint16_t>(end.Tail.size());
    if (DosReadAt(base.Handle, place, end.Tail.data(), tailBytes) < tailBytes) return BaseError::ReadError;
  }

  // The record is born deleted and comes alive only once the count names
  // it: readers that go by the count and readers that read on to the end of
  // the file (python3-dbfread) then list the same live records at every
  // moment, whenever the program is stopped.
  BlankRecord(base);
  WritePlan plan;
  plan.Kind = PlanKind::Append;
  plan.Time = WallClockSeconds();
  plan.Record = static_cast<int32_t>(appended);
  plan.OldSize = end.Size;
  PlanStep record{.Offset = place, .Old = end.Tail, .New = base.RecordBuffer};
  record.New[0] = static_cast<uint8_t>(DeletedFlag);
  PlanStep count{.Offset = RecordCountOffset, .Old = {end.Count, end.Count + 4}, .New = std::vector<uint8_t>(4)};
  PutLong(count.New.data(), static_cast<uint32_t>(appended));
  PlanStep alive{
      .Offset = place, .Old = {static_cast<uint8_t>(DeletedFlag)}, .New = {static_cast<uint8_t>(PresentFlag)}};
  plan.Steps = {std::move(record), std::move(count)};
  // The new record's index entries before it comes alive: a reader that
  // goes by an index never finds a live record the index lacks.
  IndexLocksHeld held;
  if (!PlanIndexChanges(base, plan.Record, {}, base.RecordBuffer, plan, held)) return BaseError::Ok;
  plan.Steps.push_back(std::move(alive));
  const BaseError code = ApplyWritePlan(base, plan);
  GiveBackIndexLocks(base, held);
  if (code != BaseError::Ok || base.Refused != WriteRefusal::None) return code;
  TakeCounts(base, static_cast<uint32_t>(appended), appended);
  base.CurrentRecord = static_cast<int32_t>(records);
  if (written != nullptr) *written = std::move(plan);
  return BaseError::Ok;
}

BaseError AppendSteps(Base& base, WritePlan* written) {
  base.Refused = WriteRefusal::None;
  base.RefusalDetail.clear();
  if (base.ReadOnly) return BaseError::WriteError;
  // A Base whose own count cannot grow any more writes nothing.
  if (base.RecordCount == std::numeric_limits<int32_t>::max()) return BaseError::WriteError;
  if (!CanTransfer(base)) return BaseError::WriteError;
  const DosLockResult lock = LockHeader(base);
  if (lock == DosLockResult::Busy) {
    base.Refused = WriteRefusal::Busy;
    return BaseError::Ok;
  }
  const BaseError code = AppendLocked(base, written);
  UnlockHeader(base, lock);
  return code;
}

}  // namespace

BaseError ReadRecord(Base& base, int32_t n) { return FinishBaseOperation(ReadRecordSteps(base, n)); }

BaseError WriteRecord(Base& base, int32_t n, const std::vector<uint8_t>& seen, WritePlan* written) {
  return FinishBaseOperation(WriteRecordSteps(base, n, seen, written));
}

BaseError AppendRecord(Base& base, WritePlan* written) { return FinishBaseOperation(AppendSteps(base, written)); }
