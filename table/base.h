// Operations on the open table. Each returns a BaseError code, keeps it in
// LastBaseError and, when it failed and StopOnBaseError is set, ends the
// program through ReportBaseError ("Base Error : " and the code's text,
// exit code 4).
#pragma once

#include <cstdint>

#include "table/dbf_layout.h"
#include "text/text_utils.h"

// Opens name (unchanged, no extension added) for reading and writing and
// reads the header and descriptors; nothing of the records. Codes: 1 cannot
// open, 2 header month/day out of range or a header no table can have
// (negative record count, record size 0, more than 255 fields), 3 short
// read, 6 no fields or no memory. A field list ends early at a descriptor
// that starts with the terminator byte. Character fields take byte 17 as
// the high byte of their length (and no decimals) when that makes the
// lengths add up to the record size and the plain reading does not (Clipper
// and FoxPro fields longer than 255 bytes). A failed open closes what it opened
// and leaves no fields and no buffer (FieldCount 0, IsOpen false).
BaseError OpenBase(Base& base, const Text& name);
// Closes the file (only when IsOpen) and releases the fields and buffer;
// always 0, with LastBaseError 0.
BaseError CloseBase(Base& base);
// Record n into RecordBuffer: 5 when n is outside 1..RecordCount (nothing
// changes), 3 when fewer than RecordSize bytes arrive or the record lies
// beyond 4 GiB. CurrentRecord := n before the transfer.
BaseError ReadRecord(Base& base, int32_t n);
// RecordBuffer into record n: 5 as above, 4 on a short write.
BaseError WriteRecord(Base& base, int32_t n);
// A blank record behind the last one; the count raised in the file header
// and in the Base. 3 or 4 on a failing transfer; 4, with nothing written,
// when RecordCount cannot grow any more or the new record would end past
// 4 GiB. The record is all blanks but for the fields FoxPro stores as
// binary numbers (IsBinaryField), which get zero bytes.
BaseError AppendRecord(Base& base);
// Field n's bytes from RecordBuffer, at most Length, ending before a zero
// byte; trailing blanks kept. A field longer than 255 bytes gives a text
// longer than 255 characters. 5 for n outside 1..FieldCount (text unchanged).
// A field reaching past RecordBuffer is cut at its end, for reading and for
// PutFieldText alike.
BaseError GetFieldText(Base& base, uint16_t n, Text& text);
// The text into field n, cut to Length; a shorter text is followed by one
// zero byte and the rest of the field keeps its bytes. 5 as above.
BaseError PutFieldText(Base& base, uint16_t n, const Text& text);
// A copy of Fields entry n. 5 as above.
BaseError GetFieldDesc(Base& base, FieldDesc& desc, uint16_t n);
// Stops the program with "Base Error : " and the text of LastBaseError when
// it is not 0, through the stop handler the application installed.
void ReportBaseError();

// How a reported table failure ends the program: the application installs
// its fatal-error routine here, so the table engine never calls upward. The
// handler must not return; with none installed the program ends with exit
// code 4 and no message.
using BaseStopHandler = void (*)(const Text& message);
void SetBaseStopHandler(BaseStopHandler handler);
