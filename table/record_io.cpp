// Moving whole records between the file and RecordBuffer, and appending a
// blank record behind the last one.
#include <cstdint>
#include <limits>

#include "platform/dos_file.h"
#include "table/base.h"
#include "table/base_result.h"
#include "table/byte_order.h"
#include "table/record_position.h"

namespace {

bool IsRecordNumber(const Base& base, int32_t n) { return n >= 1 && n <= base.RecordCount; }

// A Base whose open failed has no file and no buffer to transfer with.
bool CanTransfer(const Base& base) { return base.IsOpen && base.RecordBuffer.size() >= base.RecordSize; }

// Positions the file at record n (from 1; n - 1 = RecordCount is the place
// behind the last record). False when that place lies beyond the 4 GiB a
// file position can name - it would wrap onto the header and earlier
// records - or the positioning fails.
bool SeekRecord(const Base& base, int32_t n) {
  if (!RecordInReach(base, n)) return false;
  return DosSeek(base.Handle, static_cast<uint32_t>(RecordPosition(base, n)));
}

BaseError ReadRecordSteps(Base& base, int32_t n) {
  if (!IsRecordNumber(base, n)) return BaseNotFound;
  base.CurrentRecord = n;
  if (!CanTransfer(base) || !SeekRecord(base, n)) return BaseReadError;
  const uint16_t got = DosRead(base.Handle, base.RecordBuffer.data(), base.RecordSize);
  return got < base.RecordSize ? BaseReadError : BaseOk;
}

BaseError WriteRecordSteps(Base& base, int32_t n) {
  if (!IsRecordNumber(base, n)) return BaseNotFound;
  base.CurrentRecord = n;
  if (base.ReadOnly || !CanTransfer(base) || !SeekRecord(base, n)) return BaseWriteError;
  const uint16_t put = DosWrite(base.Handle, base.RecordBuffer.data(), base.RecordSize);
  return put < base.RecordSize ? BaseWriteError : BaseOk;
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

// The blank record and the raised count. The file's count is raised from
// what the file holds, the Base's from what the Base holds; the rest of the
// header goes back as it was read, the date included.
BaseError AppendSteps(Base& base) {
  if (base.ReadOnly) return BaseWriteError;
  // One more record would not fit the 32-bit signed count.
  if (base.RecordCount == std::numeric_limits<int32_t>::max()) return BaseWriteError;
  // Nor would one that ends past the 4 GiB a file position and a file size
  // can name: it could never be read back, and the next append would start
  // beyond them. Nothing is written.
  const int64_t appended = int64_t{base.RecordCount} + 1;
  if (RecordPosition(base, appended + 1) > MaxFilePosition) return BaseWriteError;
  if (!CanTransfer(base)) return BaseWriteError;
  if (base.RecordCount >= 1) {
    // Reading the last record leaves the file right behind it and reports
    // a failure itself.
    const BaseError read = ReadRecord(base, base.RecordCount);
    if (read != BaseOk) return read;
  } else if (!SeekRecord(base, 1)) {
    return BaseWriteError;
  }

  base.RecordBuffer.assign(base.RecordSize, static_cast<uint8_t>(' '));
  ClearBinaryFields(base);
  if (DosWrite(base.Handle, base.RecordBuffer.data(), base.RecordSize) < base.RecordSize) return BaseWriteError;

  uint8_t header[HeaderBytes] = {};
  if (!DosSeek(base.Handle, 0) || DosRead(base.Handle, header, HeaderBytes) < HeaderBytes) return BaseReadError;
  PutLong(header + 4, Long(header + 4) + 1u);
  if (!DosSeek(base.Handle, 0) || DosWrite(base.Handle, header, HeaderBytes) < HeaderBytes) return BaseWriteError;
  ++base.RecordCount;
  return BaseOk;
}

}  // namespace

BaseError ReadRecord(Base& base, int32_t n) { return FinishBaseOperation(ReadRecordSteps(base, n)); }

BaseError WriteRecord(Base& base, int32_t n) { return FinishBaseOperation(WriteRecordSteps(base, n)); }

BaseError AppendRecord(Base& base) { return FinishBaseOperation(AppendSteps(base)); }
