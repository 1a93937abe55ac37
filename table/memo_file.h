// Memo text from the memo file beside a table: dBASE III .dbt (512-byte
// blocks, text ended by 1Ah), dBASE IV .dbt (block size in the header,
// blocks starting FF FF 08 00 and a length) and FoxPro .fpt (big-endian
// block size in the header, each block with its type and length). The memo
// file is opened read-only, read and closed again; it is never written.
#pragma once

#include <cstdint>
#include <string>

#include "table/dbf_layout.h"
#include "text/text_utils.h"

// Why a memo could not be read.
enum class MemoFault : uint8_t {
  None,
  NoMemoFile,  // no .fpt or .dbt beside the table, or it does not open
  BadPointer,  // the field's bytes are no block number
  PastEnd,     // the block lies past the memo file's end
  BadBlock,    // the block or the file's header does not parse
};

// The longest memo text read; a longer memo shows its first bytes.
constexpr size_t MaxMemoBytes = size_t{1} << 20;

struct MemoRead {
  MemoFault Fault = MemoFault::None;
  std::string Bytes;  // the memo's text as stored (any length up to MaxMemoBytes)
};

// A short text for the user, e.g. "No memo file beside the table".
Text MemoFaultText(MemoFault fault);

// The block number a memo field holds: 4 bytes are a little-endian number
// (Visual FoxPro), any other length ASCII digits with blanks or zero bytes
// around them (dBASE, FoxPro 2). Blanks only give block 0 (no memo). False
// for anything else.
bool ParseMemoPointer(const uint8_t* bytes, size_t length, uint32_t& block);

// The memo file beside tableName: the first companion file (companion_files.h)
// with the extension .fpt, then .dbt, in any case, that opens. Empty when
// none does.
std::string FindMemoFile(const Text& tableName);

// True when the memo file at path is FoxPro's: its extension is .fpt in
// any case.
bool IsFoxProMemoFile(const std::string& path);

// The memo of block `block` of the memo file at path (found by
// FindMemoFile): .fpt files read the FoxPro way, others as dBASE IV when
// the block starts FF FF 08 00 and as dBASE III otherwise. Block 0 is an
// empty memo.
MemoRead ReadMemoBlock(const std::string& path, uint32_t block);

// The memo of field n (an M field) of the record in base.RecordBuffer.
MemoRead ReadFieldMemo(const Base& base, uint16_t n);
