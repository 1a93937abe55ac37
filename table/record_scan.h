// Reading records in large blocks: one after another for the search that
// runs through the whole table, and the few a redraw shows at once. Each
// record still arrives in RecordBuffer exactly as ReadRecord would leave it.
#pragma once

#include <cstdint>
#include <vector>

#include "table/dbf_layout.h"

// Whole records read ahead in transfers of at most 65535 bytes. A scan is
// made for one pass over the table (or one redraw) and dropped after it: it
// does not see records written after their block was read.
struct RecordScan {
  std::vector<uint8_t> Block;  // the records held first; may be longer
  int32_t FirstRecord = 0;     // number of the first record in Block
  int32_t RecordsHeld = 0;     // complete records in Block
};

// Record n into RecordBuffer with the codes, the CurrentRecord and the stop
// of ReadRecord(base, n). Reads the block starting at n when the scan does
// not hold n; whenever the block cannot give n (n outside the table, a short
// or failing read) the work is left to ReadRecord itself.
BaseError ScanRecord(Base& base, RecordScan& scan, int32_t n);
// Records first..last (those of them in the table) read at once, in as few
// transfers as hold them: one for up to 65535 bytes of records. Whatever
// arrives whole is held; a short or failing transfer holds the records
// before it. Nothing else changes.
void ReadRecordRange(const Base& base, RecordScan& scan, int32_t first, int32_t last);
// Record n into RecordBuffer from the records the scan holds, with the
// code, the CurrentRecord and the stop of ReadRecord(base, n); a record it
// does not hold is left to ReadRecord itself, which reads it and reports
// what it finds.
BaseError ReadHeldRecord(Base& base, const RecordScan& scan, int32_t n);
// Reads the block starting at n unless the scan holds n already; true when
// it then holds n. RecordBuffer, CurrentRecord and TableEngine.LastError stay as
// they were: a caller that passes over records in the block without taking
// them into RecordBuffer takes the one it stops at with ScanRecord.
bool ScanReach(const Base& base, RecordScan& scan, int32_t n);

// One pass of scans from a record to the end of the table: while the
// object lives, the system is told the file is read sequentially, so that
// it reads further ahead of the transfers (from the disk, reading and
// searching then overlap); its end restores the usual reading.
class SequentialPass {
 public:
  explicit SequentialPass(const Base& base);
  ~SequentialPass();
  SequentialPass(const SequentialPass&) = delete;
  SequentialPass& operator=(const SequentialPass&) = delete;

 private:
  const Base& base_;
};

// True when the scan holds record n, whose bytes then begin at
// RecordBytesInScan. Inline: the search asks for every record.
inline bool ScanHolds(const RecordScan& scan, int32_t n) {
  return scan.RecordsHeld > 0 && n >= scan.FirstRecord && n - scan.FirstRecord < scan.RecordsHeld;
}
inline const uint8_t* RecordBytesInScan(const Base& base, const RecordScan& scan, int32_t n) {
  return scan.Block.data() + static_cast<size_t>(n - scan.FirstRecord) * base.RecordSize;
}
