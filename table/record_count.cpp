// Following the header's record count while other programs share the file.
#include "table/record_count.h"

#include <algorithm>
#include <limits>

#include "platform/dos_file.h"
#include "table/base.h"
#include "table/base_result.h"
#include "table/byte_order.h"

namespace {

bool ReadCountInHeader(const Base& base, uint32_t& count) {
  uint8_t bytes[4] = {};
  if (DosReadAt(base.Handle, RecordCountOffset, bytes, sizeof bytes) < sizeof bytes) return false;
  count = Long(bytes);
  return true;
}

}  // namespace

int64_t WholeRecordsIn(uint64_t fileSize, uint16_t headerSize, uint16_t recordSize) {
  if (recordSize == 0 || fileSize <= headerSize) return 0;
  return static_cast<int64_t>((fileSize - headerSize) / recordSize);
}

void TakeCounts(Base& base, uint32_t countInHeader, int64_t recordsInFile) {
  base.CountInHeader = countInHeader;
  base.RecordsInFile = recordsInFile;
  const int64_t shown = std::min<int64_t>({countInHeader, recordsInFile, std::numeric_limits<int32_t>::max()});
  base.RecordCount = static_cast<int32_t>(shown);
}

bool ReadCounts(const Base& base, uint32_t& countInHeader, int64_t& recordsInFile) {
  uint64_t size = 0;
  if (!ReadCountInHeader(base, countInHeader) || !DosFileSize(base.Handle, size)) return false;
  recordsInFile = WholeRecordsIn(size, base.HeaderSize, base.RecordSize);
  return true;
}

BaseError RefreshRecordCount(Base& base) {
  if (!base.IsOpen) return FinishBaseOperation(BaseError::ReadError);
  uint32_t count = 0;
  if (!ReadCountInHeader(base, count)) return FinishBaseOperation(BaseError::ReadError);
  // The same count as last time, with every counted record whole: nothing
  // more to look at. A new count (another program appended or packed the
  // table), or records still missing behind the count (a program that writes
  // the count before the record), are checked against the size.
  if (count != base.CountInHeader || base.RecordsInFile < count) {
    int64_t records = 0;
    if (!ReadCounts(base, count, records)) return FinishBaseOperation(BaseError::ReadError);
    TakeCounts(base, count, records);
  }
  return FinishBaseOperation(BaseError::Ok);
}
