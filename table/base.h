// Operations on the open table. Each returns a BaseError code, keeps it in
// TableEngine.LastError and, when it failed and TableEngine.StopOnError is
// set, ends the program through ReportBaseError ("Base Error : " and the code's text,
// exit code 4).
#pragma once

#include <cstdint>
#include <vector>

#include "table/dbf_layout.h"
#include "table/engine_state.h"
#include "table/write_plan.h"
#include "text/text_utils.h"

enum class BaseAccess { ReadWrite, ReadOnly };

// Opens name (unchanged, no extension added) for reading and writing, or
// for reading only (ReadOnly set in the Base), and reads the header and
// descriptors; nothing of the records. RecordCount is the header's count,
// or the whole records the file holds when they are fewer (CountInHeader
// and RecordsInFile keep both figures). Codes: 1 cannot
// open, 2 header month/day out of range or a header no table can have
// (negative record count, record size 0, more than 255 fields), 3 short
// read, 6 no fields or no memory. A field list ends early at a descriptor
// that starts with the terminator byte. Character fields take byte 17 as
// the high byte of their length (and no decimals) when that makes the
// lengths add up to the record size and the plain reading does not (Clipper
// and FoxPro fields longer than 255 bytes). A failed open closes what it opened
// and leaves no fields and no buffer (FieldCount 0, IsOpen false).
BaseError OpenBase(Base& base, const Text& name, BaseAccess access = BaseAccess::ReadWrite);
// As OpenBase, but a failure is only returned (and kept in
// TableEngine.LastError), never reported, whatever TableEngine.StopOnError
// says: for a caller to whom a table that does not open is an answer.
BaseError TryOpenBase(Base& base, const Text& name, BaseAccess access);
// As OpenBase, through a handle already open on name's file (DosOpen with
// the access's mode), which the Base then owns: closed when the open fails
// and by CloseBase. The table check reads the file it checks through one
// open. A failure is only returned (and kept in TableEngine.LastError),
// never reported, whatever TableEngine.StopOnError says: to the check a
// table that does not open is an answer.
BaseError OpenBaseOnHandle(Base& base, const Text& name, uint16_t handle, BaseAccess access);
// Closes the file (only when IsOpen) and releases the fields and buffer;
// always Ok (0), with TableEngine.LastError Ok.
BaseError CloseBase(Base& base);
// Record n into RecordBuffer: 5 when n is outside 1..RecordCount (nothing
// changes), 3 when fewer than RecordSize bytes arrive from a file that still
// holds the record whole. A record another program cut off the file since
// the count was looked at reads as a blank record, with code 0: the next
// RefreshRecordCount follows the file. Positions are 64-bit: every record
// of the table is reached, past 4 GiB too. CurrentRecord := n before the
// transfer.
BaseError ReadRecord(Base& base, int32_t n);
// RecordBuffer into record n, under record n's lock, when the file's record
// n still holds seen (the bytes the change was made from, as read before the
// command); committed to the disk before it returns. Codes: 5 as above; 4
// on a failing write or commit, the record's old bytes then written back.
// Nothing is written, with code 0, when the lock is not had in time
// (Refused Busy; RecordBuffer then holds seen again) or the file's bytes differ (Refused ChangedMeanwhile;
// RecordBuffer then holds the file's bytes, or seen when the file no longer
// holds the record whole), or when the file's name no longer names the open
// file (Refused FileReplaced or FileDeleted; RecordBuffer then holds seen). 4
// with nothing written or locked in a Base opened read-only (the
// application refuses its write commands before they get here).
// Only the bytes that differ from seen are written, as a write plan
// (ApplyWritePlan: journaled first when base keeps a journal; Refused
// JournalUnwritable, nothing written, RecordBuffer holding seen again, when
// the journal cannot take it); written, when given, gets the plan that
// reached the file (no steps when nothing changed). The table's indexes
// (base.Indexes) are kept current in the same plan, under their locks,
// after the record's bytes (PlanIndexChanges): Refused IndexBusy or
// IndexRefused, nothing written, RecordBuffer holding seen again, when they
// cannot be.
BaseError WriteRecord(Base& base, int32_t n, const std::vector<uint8_t>& seen, WritePlan* written = nullptr);
// A blank record behind the last whole record of the file, under the header
// lock: the header's count and the file's size are read again, the record is
// written marked deleted (over a 1Ah marker or the fragment of an unfinished
// record) and committed, the count that matches it is written and committed,
// then the record's deletion flag is cleared and committed; the Base's
// counts follow the file. 3 or 4 on a failing transfer or commit:
// the file is then put back exactly as it was (cut to its old size, its old
// last bytes and count written back). 4, with nothing written, when the
// count cannot grow any more (2^31 - 1 records), or in a Base opened
// read-only.
// Nothing is written, with code 0, when the lock is not had in time
// (Refused Busy), the file holds whole records past the header's count
// (Refused RecordsPastCount), the header reaches past the file's end
// (Refused HeaderPastEnd) or the name no longer names the open file (Refused
// FileReplaced or FileDeleted). The record is all blanks but for the fields
// FoxPro stores as binary numbers (IsBinaryField), which get zero bytes.
// The three steps are one write plan (journaled first, as WriteRecord's),
// with the new record's index entries (PlanIndexChanges) between the count
// and the flag that makes it alive: Refused IndexBusy or IndexRefused,
// nothing written, when they cannot be had; written, when given, gets it
// once it reached the file.
BaseError AppendRecord(Base& base, WritePlan* written = nullptr);
// The header's record count read again (4 bytes); when it changed since the
// last look, or counted records were missing (a read found the file cut),
// the file's size too: another program appended, packed or cut the table.
// RecordCount follows, never past the whole records the file holds. 3 when
// the count cannot be read.
BaseError RefreshRecordCount(Base& base);
// Field n's bytes from RecordBuffer, at most Length, ending before a zero
// byte; trailing blanks kept. A field longer than 255 bytes gives a text
// longer than 255 characters. 5 for n outside 1..FieldCount (text unchanged).
// A field reaching past RecordBuffer is cut at its end, for reading and for
// PutFieldText alike.
BaseError GetFieldText(Base& base, uint16_t n, Text& text);
// True when a field's bytes hold a zero byte followed by bytes other than
// zero bytes and blanks (padding): GetFieldText's text ends at the zero
// byte, so a text stored back would drop them.
bool HidesBytesAfterZero(const uint8_t* bytes, size_t length);
// The text into field n, cut to Length; a shorter text is followed by one
// zero byte and the rest of the field keeps its bytes. 5 as above.
BaseError PutFieldText(Base& base, uint16_t n, const Text& text);
// A copy of Fields entry n. 5 as above.
BaseError GetFieldDesc(Base& base, FieldDesc& desc, uint16_t n);
// Stops the program with "Base Error : " and the text of
// TableEngine.LastError when it is not Ok, through TableEngine.StopHandler.
void ReportBaseError();
