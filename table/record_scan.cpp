// The block reader behind ScanRecord: one positioning and one transfer for
// as many whole records as a 16-bit read count allows.
#include "table/record_scan.h"

#include <algorithm>

#include "platform/dos_file.h"
#include "table/base.h"
#include "table/record_position.h"

namespace {

constexpr uint32_t MaxTransferBytes = 65535;  // DosRead counts are 16-bit

// Reads the records from n on, as many as fit in one transfer and exist.
// Whatever arrives whole is held; a short or failed read holds fewer
// records (possibly none).
void FillBlock(const Base& base, RecordScan& scan, int32_t n) {
  scan.FirstRecord = n;
  scan.RecordsHeld = 0;
  if (!base.IsOpen || base.RecordSize == 0 || n < 1 || n > base.RecordCount) return;
  // A record beginning beyond the 4 GiB a file position can name is left to
  // ReadRecord, which refuses it rather than wrap onto the start of the
  // file; so the block ends with the last record that begins within them.
  if (!RecordInReach(base, n)) return;
  const uint64_t position = RecordPosition(base, n);
  const uint64_t reachable = (MaxFilePosition - position) / base.RecordSize + 1;
  const uint32_t perBlock = std::max<uint32_t>(1, MaxTransferBytes / base.RecordSize);
  const uint32_t left = static_cast<uint32_t>(base.RecordCount - n) + 1;
  const uint32_t records = static_cast<uint32_t>(std::min<uint64_t>(std::min(perBlock, left), reachable));
  scan.Block.resize(records * base.RecordSize);
  if (!DosSeek(base.Handle, static_cast<uint32_t>(position))) return;
  const uint16_t got = DosRead(base.Handle, scan.Block.data(), static_cast<uint16_t>(scan.Block.size()));
  scan.RecordsHeld = static_cast<int32_t>(got / base.RecordSize);
}

}  // namespace

bool ScanReach(const Base& base, RecordScan& scan, int32_t n) {
  if (!ScanHolds(scan, n)) FillBlock(base, scan, n);
  return ScanHolds(scan, n);
}

BaseError ScanRecord(Base& base, RecordScan& scan, int32_t n) {
  ScanReach(base, scan, n);
  // Outside the table, or the file ends or fails inside record n: ReadRecord
  // reads it once more and reports exactly what it finds.
  if (!ScanHolds(scan, n)) return ReadRecord(base, n);
  base.CurrentRecord = n;
  const size_t bytes = std::min<size_t>(base.RecordSize, base.RecordBuffer.size());
  std::copy_n(RecordBytesInScan(base, scan, n), bytes, base.RecordBuffer.begin());
  TableEngine.LastError = BaseError::Ok;
  return BaseError::Ok;
}
