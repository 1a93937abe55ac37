// The block reader behind ScanRecord and the redraw's reads: one transfer
// (pread) for as many whole records as a 16-bit read count allows; and the
// hint that a pass reads the file sequentially.
#include "table/record_scan.h"

#include <algorithm>

#include "platform/dos_file.h"
#include "table/base.h"
#include "table/record_position.h"

namespace {

constexpr uint32_t MaxTransferBytes = 65535;  // transfer counts are 16-bit

// Records from n on, at most `wanted` of them, that a transfer may ask for:
// those in the table.
uint32_t RecordsInReach(const Base& base, int32_t n, uint64_t wanted) {
  if (!base.IsOpen || base.RecordSize == 0 || n < 1 || n > base.RecordCount) return 0;
  const uint64_t left = static_cast<uint64_t>(base.RecordCount - n) + 1;
  return static_cast<uint32_t>(std::min(wanted, left));
}

// Reads records n .. n + records - 1 into the block (which only grows, so
// that a scan's blocks reuse one buffer) in transfers of at most 65535
// bytes; the records that arrive whole are counted as held, until a
// transfer comes back short.
void Transfer(const Base& base, RecordScan& scan, int32_t n, uint32_t records) {
  const uint32_t perTransfer = std::max<uint32_t>(1, MaxTransferBytes / base.RecordSize);
  if (scan.Block.size() < size_t{records} * base.RecordSize) scan.Block.resize(size_t{records} * base.RecordSize);
  for (uint32_t done = 0; done < records;) {
    const uint32_t now = std::min(perTransfer, records - done);
    const size_t bytes = size_t{now} * base.RecordSize;
    const uint16_t got = DosReadAt(base.Handle, RecordPosition(base, n + static_cast<int32_t>(done)),
                                   scan.Block.data() + size_t{done} * base.RecordSize, static_cast<uint16_t>(bytes));
    scan.RecordsHeld += static_cast<int32_t>(got / base.RecordSize);
    if (got < bytes) return;
    done += now;
  }
}

void StartBlock(RecordScan& scan, int32_t n) {
  scan.FirstRecord = n;
  scan.RecordsHeld = 0;
}

// Reads the records from n on, as many as fit in one transfer and exist.
void FillBlock(const Base& base, RecordScan& scan, int32_t n) {
  StartBlock(scan, n);
  if (base.RecordSize == 0) return;
  Transfer(base, scan, n, RecordsInReach(base, n, std::max<uint32_t>(1, MaxTransferBytes / base.RecordSize)));
}

}  // namespace

bool ScanReach(const Base& base, RecordScan& scan, int32_t n) {
  if (!ScanHolds(scan, n)) FillBlock(base, scan, n);
  return ScanHolds(scan, n);
}

void ReadRecordRange(const Base& base, RecordScan& scan, int32_t first, int32_t last) {
  StartBlock(scan, first);
  if (last < first) return;
  Transfer(base, scan, first, RecordsInReach(base, first, static_cast<uint64_t>(int64_t{last} - first + 1)));
}

BaseError ReadHeldRecord(Base& base, const RecordScan& scan, int32_t n) {
  // Outside the table, or the file ends or fails inside record n: ReadRecord
  // reads it once more and reports exactly what it finds.
  if (!ScanHolds(scan, n) || base.RecordBuffer.size() < base.RecordSize) return ReadRecord(base, n);
  base.CurrentRecord = n;
  std::copy_n(RecordBytesInScan(base, scan, n), base.RecordSize, base.RecordBuffer.begin());
  TableEngine.LastError = BaseError::Ok;
  return BaseError::Ok;
}

BaseError ScanRecord(Base& base, RecordScan& scan, int32_t n) {
  ScanReach(base, scan, n);
  return ReadHeldRecord(base, scan, n);
}

SequentialPass::SequentialPass(const Base& base) : base_(base) {
  if (base_.IsOpen) DosAdviseSequential(base_.Handle, true);
}

SequentialPass::~SequentialPass() {
  if (base_.IsOpen) DosAdviseSequential(base_.Handle, false);
}
