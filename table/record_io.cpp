// Moving whole records between the file and RecordBuffer, and appending a
// blank record behind the last one, with the locks and the order of commits
// that keep the file whole for the other programs sharing it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/dos_file.h"
#include "table/base.h"
#include "table/base_result.h"
#include "table/byte_order.h"
#include "table/field_kinds.h"
#include "table/record_count.h"
#include "table/record_position.h"
#include "table/table_locks.h"

namespace {

bool IsRecordNumber(const Base& base, int32_t n) { return n >= 1 && n <= base.RecordCount; }

// A Base whose open failed has no file and no buffer to transfer with.
bool CanTransfer(const Base& base) { return base.IsOpen && base.RecordBuffer.size() >= base.RecordSize; }

// One transfer at the record's place (64-bit: records lie past 4 GiB too).
BaseError ReadRecordSteps(Base& base, int32_t n) {
  if (!IsRecordNumber(base, n)) return BaseError::NotFound;
  base.CurrentRecord = n;
  if (!CanTransfer(base)) return BaseError::ReadError;
  const uint16_t got = DosReadAt(base.Handle, RecordPosition(base, n), base.RecordBuffer.data(), base.RecordSize);
  return got < base.RecordSize ? BaseError::ReadError : BaseError::Ok;
}

// Whether the name still names the file the handle opened. A program that
// saves the table the usual safe way writes a new file and renames it over
// the name, or the table is deleted: bytes written on to the old file would
// look stored and be lost with it. Asked under the lock, before the first
// write of a command.
WriteRefusal NameNoLongerNamesTheFile(const Base& base) {
  DosFileIdentity named;
  if (!DosIdentityOfPath(base.FileName.c_str(), named)) return WriteRefusal::FileDeleted;
  return named == base.Identity ? WriteRefusal::None : WriteRefusal::FileReplaced;
}

// Writes the bytes and commits them to the disk; false when either fails
// (some of the bytes may then be in the file).
bool WriteDurably(const Base& base, uint64_t position, const uint8_t* bytes, uint16_t count) {
  return DosWriteAt(base.Handle, position, bytes, count) == count && DosCommit(base.Handle);
}

// Under the record's lock: the record read again and compared with the bytes
// the change was made from; written and committed only when they agree.
BaseError WriteLockedRecord(Base& base, uint64_t position, const std::vector<uint8_t>& seen) {
  if (const WriteRefusal gone = NameNoLongerNamesTheFile(base); gone != WriteRefusal::None) {
    base.RecordBuffer = seen;
    base.Refused = gone;
    return BaseError::Ok;
  }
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
  if (WriteDurably(base, position, base.RecordBuffer.data(), base.RecordSize)) return BaseError::Ok;
  // A write that failed part-way: the record gets its old bytes back.
  WriteDurably(base, position, inFile.data(), base.RecordSize);
  return BaseError::WriteError;
}

BaseError WriteRecordSteps(Base& base, int32_t n, const std::vector<uint8_t>& seen) {
  base.Refused = WriteRefusal::None;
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
  const BaseError code = WriteLockedRecord(base, position, seen);
  UnlockRecord(base, n, lock);
  return code;
}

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

// The file's end as it was before an append, to be put back exactly when
// the append fails part-way: its size, and the bytes from the new record's
// place to the end (a 1Ah marker, or the fragment of a record some program
// left unfinished; always less than one record).
struct FileEnd {
  uint64_t Size = 0;
  std::vector<uint8_t> Tail;
  uint8_t Count[4] = {};
};

void PutBack(const Base& base, uint64_t place, const FileEnd& end) {
  DosTruncate(base.Handle, end.Size);
  if (!end.Tail.empty()) DosWriteAt(base.Handle, place, end.Tail.data(), static_cast<uint16_t>(end.Tail.size()));
  DosWriteAt(base.Handle, RecordCountOffset, end.Count, sizeof end.Count);
  DosCommit(base.Handle);
}

// Under the header lock: the header and the size read again, the blank
// record written behind the last whole record, marked deleted, and
// committed; the count that matches it written and committed; then its
// deletion flag cleared and committed.
BaseError AppendLocked(Base& base) {
  if (const WriteRefusal gone = NameNoLongerNamesTheFile(base); gone != WriteRefusal::None) {
    base.Refused = gone;
    return BaseError::Ok;
  }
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
  base.RecordBuffer.assign(base.RecordSize, static_cast<uint8_t>(' '));
  ClearBinaryFields(base);
  base.RecordBuffer[0] = static_cast<uint8_t>(DeletedFlag);
  uint8_t count[4] = {};
  PutLong(count, static_cast<uint32_t>(records + 1));
  const uint8_t present = static_cast<uint8_t>(PresentFlag);
  const bool written = WriteDurably(base, place, base.RecordBuffer.data(), base.RecordSize) &&
                       WriteDurably(base, RecordCountOffset, count, sizeof count) &&
                       WriteDurably(base, place, &present, 1);
  base.RecordBuffer[0] = present;
  if (!written) {
    PutBack(base, place, end);
    return BaseError::WriteError;
  }
  TakeCounts(base, static_cast<uint32_t>(records + 1), records + 1);
  base.CurrentRecord = static_cast<int32_t>(records);
  return BaseError::Ok;
}

BaseError AppendSteps(Base& base) {
  base.Refused = WriteRefusal::None;
  if (base.ReadOnly) return BaseError::WriteError;
  // A Base whose own count cannot grow any more writes nothing.
  if (base.RecordCount == std::numeric_limits<int32_t>::max()) return BaseError::WriteError;
  if (!CanTransfer(base)) return BaseError::WriteError;
  const DosLockResult lock = LockHeader(base);
  if (lock == DosLockResult::Busy) {
    base.Refused = WriteRefusal::Busy;
    return BaseError::Ok;
  }
  const BaseError code = AppendLocked(base);
  UnlockHeader(base, lock);
  return code;
}

}  // namespace

BaseError ReadRecord(Base& base, int32_t n) { return FinishBaseOperation(ReadRecordSteps(base, n)); }

BaseError WriteRecord(Base& base, int32_t n, const std::vector<uint8_t>& seen) {
  return FinishBaseOperation(WriteRecordSteps(base, n, seen));
}

BaseError AppendRecord(Base& base) { return FinishBaseOperation(AppendSteps(base)); }
