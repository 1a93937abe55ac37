// The lock a program takes on an index file while it changes the file's
// pages: one byte of the index file itself, far past the end of any index,
// locked exclusively (as the table's locks, an OFD lock that also meets
// other programs' fcntl and lockf locks on that byte). A change takes the
// table's record or header lock first, then each index file's, and gives
// them back in the reverse order once its write plan is done.
//
// The byte, by format (the offsets xBase runtimes on Linux lock):
//   NTX                    1,000,000,000
//   compact IDX, IDX, CDX  0x7FFFFFFE (2,147,483,646)
//   NDX, MDX               1,000,000,000 (no convention of their own is
//                          known; the Clipper byte, as the NTX's)
#pragma once

#include <cstdint>

#include "platform/dos_file.h"
#include "table/dbf_layout.h"
#include "table/index/index_file.h"

constexpr uint64_t ClipperIndexLockOffset = 1000000000;
constexpr uint64_t FoxIndexLockOffset = 0x7FFFFFFE;

// The byte an index file of this format is locked at.
uint64_t IndexLockOffset(IndexFormat format);

// Waits up to base.LockWaitMilliseconds for the byte at lockOffset of the
// index file open as handle (a CompanionHandle's). Unsupported (a file
// system without locks) leaves nothing held, and sets base.LocksRefused, as
// the table's locks do.
DosLockResult LockIndexFile(Base& base, uint16_t handle, uint64_t lockOffset);
// Gives back what LockIndexFile of the same byte took (nothing when it did
// not take it).
void UnlockIndexFile(Base& base, uint16_t handle, uint64_t lockOffset, DosLockResult taken);
