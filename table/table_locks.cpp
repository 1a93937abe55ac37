// The Clipper locking scheme over the platform's byte-range locks.
#include "table/table_locks.h"

namespace {

constexpr uint64_t LockBytes = 1;

uint64_t RecordLockPosition(int32_t n) { return LockBase + static_cast<uint64_t>(static_cast<uint32_t>(n)); }

// A lock the file system refused is remembered: the user is told, once,
// that the table is written unlocked.
DosLockResult Noted(Base& base, DosLockResult result) {
  if (result == DosLockResult::Unsupported) base.LocksRefused = true;
  return result;
}

}  // namespace

DosLockResult LockHeader(Base& base) {
  return Noted(base, DosLock(base.Handle, LockBase, LockBytes, base.LockWaitMilliseconds));
}

DosLockResult LockRecord(Base& base, int32_t n) {
  return Noted(base, DosLock(base.Handle, RecordLockPosition(n), LockBytes, base.LockWaitMilliseconds));
}

void UnlockHeader(const Base& base, DosLockResult taken) {
  if (taken == DosLockResult::Locked) DosUnlock(base.Handle, LockBase, LockBytes);
}

void UnlockRecord(const Base& base, int32_t n, DosLockResult taken) {
  if (taken == DosLockResult::Locked) DosUnlock(base.Handle, RecordLockPosition(n), LockBytes);
}
