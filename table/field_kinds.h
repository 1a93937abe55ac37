// The field kinds: everything the program knows about a field from its type
// letter and length, in one table. Each row names a type letter and a length
// rule and says how such a field is stored, what F2 and F3 call it, how the
// search tests it, what the screen shows of it, how Enter edits it, what
// --check makes of it and what --export writes for it. Opening, --check, the field dialogs, the grid, the
// search, the type names and the export all look a field up here (KindOf) rather than
// test its letter, so a new type is one new row.
//
// A row is a plain struct with named members: a new column (an index key
// encoding, an export form) is a new member with its value in each row.
//
// Lookup: the first row whose letter matches, whose length is 0 (any) or
// the field's, and whose memo rule fits the table (with or without a memo
// file beside it). A letter with no row gets the unknown-type row: edited
// as free text, and --check warns about it.
//
// Two letters depend on the memo file. A G (general) field of 10 or 4
// bytes in a table with a memo file points into it, so it is shown and
// refused like a picture field; without a memo file it keeps its older
// reading (10 bytes edited as text, 4 refused as binary). A B field of 10
// bytes (dBASE IV's binary memo) is refused as binary with a memo file and
// edited as text without one.
#pragma once

#include <cstdint>

#include "table/dbf_layout.h"

// How a field's bytes hold its value.
enum class FieldStorage : uint8_t {
  Characters,   // characters, padded with blanks
  Number,       // digits, right-aligned
  Date,         // YYYYMMDD
  Logical,      // one of T F Y N ? or blank
  BinaryValue,  // a little-endian number of the row's BinaryKind
  MemoPointer,  // a block number in the memo file
  Refused,      // a binary layout the program does not read
};

// FoxPro's and Visual FoxPro's binary values (binary_fields.h reads and
// writes them).
enum class BinaryKind : uint8_t { None, Integer, Currency, Double, DateTime };

// What the search (F7, and the block search that must agree with it) tests.
enum class FieldSearch : uint8_t {
  StoredText,  // the stored text as GetFieldText gives it, byte for byte
  ShownValue,  // the value as the screen shows it (binary values)
  NotSearched,
};

// What the grid and the record list show.
enum class FieldShown : uint8_t {
  StoredText,   // the stored text unchanged
  Date,         // YYYYMMDD as MM/DD/YY
  BinaryValue,  // the binary value's text
  Label,        // the row's Label in place of the value
};

// What Enter does.
enum class FieldEdit : uint8_t {
  FreeText,     // the Edit String dialog
  Number,       // the Edit Number dialog
  Date,         // the Edit Date dialog
  Logical,      // the Edit Logical dialog
  BinaryValue,  // the binary value's dialog (or the autoincrement refusal)
  ShowMemo,     // the memo text in a read-only window; nothing is written
  Refused,      // the row's Refusal in a message box
};

// What --export writes for the field.
enum class ExportValue : uint8_t {
  Characters,   // the stored characters without their trailing blanks, in UTF-8
  Number,       // the stored number, as a number; none for blanks or "*****"
  Date,         // YYYYMMDD as YYYY-MM-DD; none when blank
  Logical,      // true or false; none for ? and blank
  BinaryValue,  // the binary value (numbers as numbers, date-times in ISO 8601)
  MemoText,     // the memo's text from the memo file
  LeftOut,      // a binary layout other programs cannot read as text: no value
};

// The value an index key expression takes from the field.
enum class FieldKeyValue : uint8_t {
  None,       // not usable in a key
  Character,  // the stored text
  Numeric,    // the stored digits as a number
  Integer,    // FoxPro's 4-byte integer
  Date,       // YYYYMMDD as a date
  Logical,
};

// Which tables a row is for.
enum class MemoRule : uint8_t { Any, WithMemoFile, WithoutMemoFile };

struct FieldKind {
  char Letter = 0;      // the type letter; 0 in the unknown-type row only
  uint16_t Length = 0;  // the field's length in bytes; 0: any length
  MemoRule Memo = MemoRule::Any;
  const char* Name = nullptr;  // F2's and F3's type name; null: the letter itself
  FieldStorage Storage = FieldStorage::Characters;
  BinaryKind Binary = BinaryKind::None;  // for BinaryValue storage
  FieldSearch Search = FieldSearch::StoredText;
  FieldShown Shown = FieldShown::StoredText;
  const char* Label = nullptr;  // shown in place of the value (FieldShown::Label)
  FieldEdit Edit = FieldEdit::FreeText;
  const char* Refusal = nullptr;  // the message of FieldEdit::Refused
  // Other programs read a memo block number here (10 digits or 4 binary
  // bytes): --check tests it against the memo file, with or without one.
  bool PointsIntoMemo = false;
  // A new record gets zero bytes here, not blanks: a binary layout.
  bool BlankIsZeros = false;
  // Clipper and FoxPro keep the high byte of a long length in descriptor
  // byte 17 (character fields longer than 255 bytes).
  bool LongLength = false;
  bool AutoIncrement = false;  // the value is the file's own, never edited
  bool NullFlags = false;      // Visual FoxPro's hidden _NullFlags field
  bool Known = true;           // a type letter of the dBASE family
  ExportValue Export = ExportValue::Characters;
  FieldKeyValue KeyValue = FieldKeyValue::None;
};

// The row for a field of a table with (tableHasMemoFile) or without a memo
// file beside it. Always a row: the unknown-type row when no other fits.
const FieldKind& KindOf(const FieldDesc& field, bool tableHasMemoFile);
// The row for field n (1..FieldCount) of the open table, by the memo file
// found when it was opened.
const FieldKind& KindOf(const Base& base, uint16_t n);
// True when the field's row differs with and without a memo file: only then
// does opening look for one.
bool KindDependsOnMemoFile(const FieldDesc& field);
// F2's and F3's name of a type letter ("Character", "Memo"...); a letter
// with no name comes back as itself.
Text FieldTypeName(char letter);

// The field holds a binary layout: a new record gets zero bytes in it.
bool IsBinaryField(const FieldDesc& field);

// Enter edits the field's text (GetFieldText's) and stores it back whole:
// the free text, number, date and logical dialogs.
inline bool EditsStoredText(const FieldKind& kind) {
  return kind.Edit == FieldEdit::FreeText || kind.Edit == FieldEdit::Number || kind.Edit == FieldEdit::Date ||
         kind.Edit == FieldEdit::Logical;
}
