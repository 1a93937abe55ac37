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

// Why a file does not open for reading and writing, for the line a user
// reads after "Open Error". ReadOnly: it opens for reading only.
enum class OpenFailure { Missing, Directory, NotRegular, ReadOnly, Unreadable, Other };
OpenFailure WhyOpenFails(const char* name);

// Move up to count bytes at the current position; return how many moved,
// 0 when the service fails. Interrupted calls are retried, and a transfer is
// carried on until it is complete, the file ends or an error occurs.
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count);
uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count);

// Positions from the start of the file; false on an error.
bool DosSeek(uint16_t handle, uint32_t position);

// Find-first: the first directory entry matching path (wildcards * and ? in
// the last component; a directory matches itself with size 0). Size is cut
// to 32 bits. DateStamp is the modification date as a DOS date stamp, local
// time: bits 9-15 year - 1980, bits 5-8 month, bits 0-4 day; years before
// 1980 give 1 January 1980 and years after 2107 give 31 December 2107.
struct DosDirEntry {
  uint32_t Size = 0;
  uint16_t DateStamp = 0;
};
bool DosFindFirst(const char* path, uint8_t attributeMask, DosDirEntry& entry);
