// The dBASE table file as the engine reads and writes it, the open table
// (Base), one field's description (FieldDesc) and the result codes.
//
// All numbers little-endian.
//
// Header, 32 bytes at offset 0:
//   0   1  file type byte               Version
//   1   1  last-update year             UpdateYear (not tested)
//   2   1  last-update month            UpdateMonth, must be 1..12
//   3   1  last-update day              UpdateDay, must be 1..31
//   4   4  record count                 RecordCount; raised by each append
//   8   2  header size in bytes         HeaderSize
//  10   2  record size in bytes         RecordSize (deletion flag included)
//  12  16  rest                         never changed
//  28   1  table flags                  TableFlags (01h: a structural index)
//  29   1  language driver              LanguageDriver (the code page)
//  30   2  rest                         never changed
//
// Field descriptors, 32 bytes each, from offset 32 (descriptor i at 32 * i):
//   0  11  name, zero-padded            Name
//  11   1  type letter                  FieldType
//  12   4  not used
//  16   1  length in bytes              Length
//  17   1  decimal count                Decimals
//          (Clipper / FoxPro character fields longer than 255 bytes keep
//          the length's high byte here; see OpenBase)
//  18   1  field flags (Visual FoxPro)  Flags: 02h may be null, 08h autoincrement
//  19  13  not used
// FieldCount = (HeaderSize - 1) div 32 - 1 (16-bit); the list also ends at a
// descriptor that starts with the terminator byte 0Dh.
//
// Records follow the header: record n (from 1) at HeaderSize + (n - 1) *
// RecordSize. Byte 0 is the deletion flag ('*' deleted, blank present), the
// fields follow in descriptor order with no separators. No end-of-file
// marker is expected or written; the header date is never changed.
//
// Sharing the file with other programs: the byte-range locks of the classic
// (Clipper) xBase scheme, all far past the end of any table (a lock there
// stops no read or write, only the same lock elsewhere):
//   1 byte at LockBase           the header: held while a record is appended
//   1 byte at LockBase + n       record n: held while it is checked and written
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/assertion.h"
#include "platform/dos_file.h"
#include "table/journal_state.h"
#include "text/text_utils.h"

constexpr uint16_t HeaderBytes = 32;
constexpr uint16_t RecordCountOffset = 4;
constexpr uint16_t LanguageDriverOffset = 29;
constexpr uint16_t DescriptorBytes = 32;
constexpr uint8_t DescriptorTerminator = 0x0D;
constexpr uint16_t MaxFieldCount = 255;
constexpr uint8_t FieldNameBytes = 11;
constexpr char DeletedFlag = '*';
constexpr char PresentFlag = ' ';
constexpr uint8_t EndOfFileMarker = 0x1A;
constexpr uint64_t LockBase = 1000000000;
// How long a write waits for another program's lock before it gives up.
constexpr uint32_t DefaultLockWaitMilliseconds = 4000;

struct FieldDesc {
  uint8_t Name[FieldNameBytes] = {};  // as stored; ends at the first zero byte
  char FieldType = 0;
  uint16_t Length = 0;  // bytes 16 (and 17, for a long character field)
  uint8_t Decimals = 0;
  uint16_t Offset = 0;  // first byte in the record; the deletion flag is 0
  uint8_t Flags = 0;    // Visual FoxPro's field flags (NullableFlag, AutoIncrementFlag)
};

// Visual FoxPro's field flags (descriptor byte 18).
constexpr uint8_t NullableFlag = 0x02;
constexpr uint8_t AutoIncrementFlag = 0x08;

// The result of a table operation; the numbers are the codes' own.
enum class BaseError : uint8_t {
  Ok = 0,
  OpenError = 1,
  NotDbf = 2,
  ReadError = 3,
  WriteError = 4,
  NotFound = 5,
  NoMemory = 6,
};

// The code's message text ("Ok", "Open Error", "File is not DBF", "Read
// Error", "Write Error", "not Found", "not Memory").
const char* BaseErrorText(BaseError code);

// Why a write to the shared file wrote nothing although nothing failed (the
// result code is then 0): the file is as it was and the program goes on.
enum class WriteRefusal : uint8_t {
  None,               // written
  Busy,               // another program held the lock for the whole wait
  ChangedMeanwhile,   // the record in the file is no longer the one the change was made from
  RecordsPastCount,   // the file holds records past the counted ones; an append would overwrite them
  FileReplaced,       // the name now names another file: a program saved the table anew (renamed over it)
  FileDeleted,        // the name names no file any more
  HeaderPastEnd,      // the header reaches past the file's end: no record place to append at
  JournalUnwritable,  // the journal could not take the change, so the table was not written
  IndexReplaced,      // an index file the change writes was replaced or deleted by another program since it was opened
  IndexBusy,          // another program held an index file's lock for the whole wait
  IndexRefused,       // an index the change needs could not be kept current (Base::RefusalDetail says why)
};

// An index file of the table open for reading and writing (OpenCompanion in
// base.h), for the write plans whose steps change it.
struct CompanionHandle {
  std::string Path;          // as it was opened
  DosFileIdentity Identity;  // the file the handle opened
  uint16_t Handle = 0;
};

struct TableIndexes;  // table/index/table_indexes.h

struct Base {
  Text FileName;
  uint8_t UpdateYear = 0;
  uint8_t UpdateMonth = 0;
  uint8_t UpdateDay = 0;
  uint8_t LanguageDriver = 0;  // header byte 29: the code page, where set
  uint8_t Version = 0;         // header byte 0: the file type
  uint8_t TableFlags = 0;      // header byte 28: a structural index (01h), a memo (02h)
  int32_t RecordCount = 0;     // records shown: the counted ones the file holds whole
  uint32_t CountInHeader = 0;  // the header's record count when last read
  int64_t RecordsInFile = 0;   // whole records the file held then
  uint16_t HeaderSize = 0;
  uint16_t RecordSize = 0;
  std::vector<FieldDesc> Fields;  // Fields[0] is field 1
  uint16_t FieldCount = 0;
  int32_t CurrentRecord = 0;          // record last positioned to; 0 after OpenBase
  std::vector<uint8_t> RecordBuffer;  // RecordSize bytes, deletion flag first
  uint16_t Handle = 0;
  DosFileIdentity Identity;                   // the file the handle opened, to tell it from the name's file later
  bool IsOpen = false;                        // the handle is open
  bool ReadOnly = false;                      // opened for reading only: nothing is ever written
  WriteRefusal Refused = WriteRefusal::None;  // of the last WriteRecord or AppendRecord
  uint32_t LockWaitMilliseconds = DefaultLockWaitMilliseconds;
  // The file system refused a lock (it keeps none, as some network mounts):
  // the writes went on unlocked, and other programs may overwrite them.
  bool LocksRefused = false;
  // A memo file lay beside the table when it was opened; looked for only
  // when a field's kind depends on it (field_kinds.h).
  bool HasMemoFile = false;
  JournalState Journal;  // the journal of the table's changes (table/journal.h), when one is kept
  // The index files the table's changes write, each opened once; closed by
  // CloseBase.
  std::vector<CompanionHandle> Companions;
  // The table's index files as found when it was opened (the application's;
  // the table layer never owns them): every change keeps them current. None
  // when null.
  TableIndexes* Indexes = nullptr;
  // For IndexBusy and IndexRefused: the index, tag and field, a line break,
  // and the reason, in words for a message box.
  std::string RefusalDetail;

  // Field fieldNo, from 1. REQUIRES: 1 <= fieldNo <= Fields.size().
  const FieldDesc& Field(uint16_t fieldNo) const {
    DORVEX_ASSERT(fieldNo >= 1 && fieldNo <= Fields.size());
    return Fields[fieldNo - 1u];
  }
};
