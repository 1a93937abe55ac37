// The DOS file services the table engine is written against, carried out
// over POSIX. errno never leaves this layer: each call answers with the
// result the DOS service would give.
#pragma once

#include <cstdint>

constexpr uint8_t DosAccessRead = 0;
constexpr uint8_t DosAccessReadWrite = 2;

// Opens an existing file; never creates one. Access mode 2 is read and write,
// 0 read only (the program's --read-only), 1 write only. Only
// regular files open. A file with no write permission bit at all is
// read-only and never opens for writing, whoever the user is. Stores the
// handle and returns true on success.
bool DosOpen(const char* name, uint8_t accessMode, uint16_t& handle);
bool DosClose(uint16_t handle);
// A second handle on the same open file (DOS's duplicate-handle service):
// one position, one file, closed on its own. False when none is left.
bool DosDuplicate(uint16_t handle, uint16_t& copy);

// Why a file does not open for reading and writing, for the line a user
// reads after "Open Error". ReadOnly: it opens for reading only.
enum class OpenFailure { Missing, Directory, NotRegular, ReadOnly, Unreadable, Other };
OpenFailure WhyOpenFails(const char* name);

// Reads up to count bytes at the current position; returns how many moved,
// 0 when the service fails. Interrupted calls are retried, and a transfer is
// carried on until it is complete, the file ends or an error occurs.
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count);

// Positions from the start of the file; false on an error.
bool DosSeek(uint16_t handle, uint32_t position);

// Transfers at a position given from the start of the file, without moving
// the current position (one system call when nothing interrupts it). Counts
// as DosRead: a short count tells where the file ended or the
// disk refused; 0 when the service fails.
uint16_t DosReadAt(uint16_t handle, uint64_t position, void* buffer, uint16_t count);
uint16_t DosWriteAt(uint16_t handle, uint64_t position, const void* buffer, uint16_t count);

// Tells the system how the file will be read next: sequentially from start
// to end (it then reads further ahead of each transfer), or at places of
// their own (the usual reading). Only a hint: nothing fails, nothing moves.
void DosAdviseSequential(uint16_t handle, bool sequential);

// Why the last DosWriteAt, DosTruncate or DosCommit that failed did so, in
// the words a user reads: the disk full, the file at its size limit, a
// failing device, or another reason. None until one failed.
enum class DosWriteFailure : uint8_t { None, DiskFull, SizeLimit, InputOutput, Other };
DosWriteFailure DosLastWriteFailure();

// The file's size in bytes, 64-bit; false when it cannot be had.
bool DosFileSize(uint16_t handle, uint64_t& size);
// Cuts the file to size bytes (or lengthens it with zero bytes); false on an
// error.
bool DosTruncate(uint16_t handle, uint64_t size);
// Commits the file's data (and the size, when it changed) to the disk before
// it returns, as DOS's commit-file service does; false when the disk reports
// an error.
bool DosCommit(uint16_t handle);

// Which file a handle or a path names: the file system's device and inode
// numbers. Two equal identities are one file; a path whose identity differs
// from an open handle's names another file now (the old one was renamed over
// or deleted and the name made anew).
struct DosFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool operator==(const DosFileIdentity&) const = default;
};
// The open file's identity; false when it cannot be had.
bool DosIdentityOfHandle(uint16_t handle, DosFileIdentity& identity);
// The identity of the file the path names now (symbolic links followed);
// false when the path is gone or cannot be examined.
bool DosIdentityOfPath(const char* name, DosFileIdentity& identity);

// Byte-range locks between the programs that share a file: an exclusive lock
// on length bytes from position, owned by the handle's open file (so two
// opens in one process exclude each other too), released by DosUnlock or
// when the file is closed. They are locks on the open file description
// (F_OFD_SETLK), which also conflict with other programs' fcntl and lockf
// record locks on the same bytes; they stop no read or write, only other
// locks. Bytes past the end of the file may be locked.
enum class DosLockResult : uint8_t {
  Locked,       // the bytes are this handle's until DosUnlock
  Busy,         // another holder kept them for the whole wait
  Unsupported,  // the file system keeps no such locks (nothing is held)
};
// Waits at most waitMilliseconds for another holder to let go.
DosLockResult DosLock(uint16_t handle, uint64_t position, uint64_t length, uint32_t waitMilliseconds);
bool DosUnlock(uint16_t handle, uint64_t position, uint64_t length);

// Find-first: the first directory entry of any kind matching path (wildcards * and ? in
// the last component; a directory matches itself with size 0). Size is the
// whole 64-bit size. DateStamp is the modification date as a DOS date stamp, local
// time: bits 9-15 year - 1980, bits 5-8 month, bits 0-4 day; years before
// 1980 give 1 January 1980 and years after 2107 give 31 December 2107.
struct DosDirEntry {
  uint64_t Size = 0;
  uint16_t DateStamp = 0;
};
bool DosFindFirst(const char* path, DosDirEntry& entry);
