// Index file locks over the platform's byte-range locks.
#include "table/index_file_locks.h"

namespace {

constexpr uint64_t LockBytes = 1;

}  // namespace

uint64_t IndexLockOffset(IndexFormat format) {
  switch (format) {
    case IndexFormat::Idx:
    case IndexFormat::CompactIdx:
    case IndexFormat::Cdx:
      return FoxIndexLockOffset;
    case IndexFormat::Unknown:
    case IndexFormat::Ntx:
    case IndexFormat::Ndx:
    case IndexFormat::Mdx:
      break;
  }
  return ClipperIndexLockOffset;
}

DosLockResult LockIndexFile(Base& base, uint16_t handle, uint64_t lockOffset) {
  const DosLockResult result = DosLock(handle, lockOffset, LockBytes, base.LockWaitMilliseconds);
  if (result == DosLockResult::Unsupported) base.LocksRefused = true;
  return result;
}

void UnlockIndexFile(Base&, uint16_t handle, uint64_t lockOffset, DosLockResult taken) {
  if (taken == DosLockResult::Locked) DosUnlock(handle, lockOffset, LockBytes);
}
