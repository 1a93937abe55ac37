// The table's locks as other xBase programs take them (the byte offsets are
// in dbf_layout.h): the header lock that serialises appends, and one lock
// per record for a change of that record.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"
#include "table/dbf_layout.h"

// Wait up to base.LockWaitMilliseconds for the lock. Unsupported (a file system
// without locks) leaves nothing held: the write goes on unlocked, and
// base.LocksRefused is set.
DosLockResult LockHeader(Base& base);
DosLockResult LockRecord(Base& base, int32_t n);
// Give back what the Lock call of the same bytes took (nothing when it did
// not take it).
void UnlockHeader(const Base& base, DosLockResult taken);
void UnlockRecord(const Base& base, int32_t n, DosLockResult taken);
