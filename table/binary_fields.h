// FoxPro's and Visual FoxPro's binary fields as values: 4-byte integers (I,
// and + for autoincrement), currency (Y: an 8-byte integer in
// ten-thousandths), doubles (B of 8 bytes, O) and date-times (T: a 4-byte
// Julian day number and 4-byte milliseconds since midnight); all
// little-endian. Each value has its shown text and, from an edited text, its
// exact stored bytes. Also Visual FoxPro's null flags: the hidden field of
// type 0 (_NullFlags) with one bit per field that may be null.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "table/dbf_layout.h"
#include "table/field_kinds.h"
#include "text/text_utils.h"

// The kind of value a field holds, from its row in the field-kind table:
// I and + of 4 bytes, Y of 8, B and O of 8, T of 8. None for every other
// field, and for these letters with any other length (they stay refused).
BinaryKind BinaryKindOf(const FieldDesc& field);
// An autoincrement field (+, or an integer with the autoincrement flag):
// shown, never edited.
bool IsAutoIncrement(const FieldDesc& field);

// The most characters a shown value of the kind takes.
uint8_t BinaryShownWidth(BinaryKind kind);

// The value of the field's bytes (at least 4 or 8 of them, as the kind
// takes) as shown: integers in decimal, currency with 4 decimals, doubles
// in the shortest form that reads back the same, date-times as
// MM/DD/YYYY HH:MM:SS (with .mmm when there are milliseconds) and blank
// when the day number is 0 or all bytes are blanks.
Text BinaryValueText(BinaryKind kind, const uint8_t* bytes);
// The same text written into a fixed buffer, without allocating: the
// search turns millions of values into text. Returns its length.
using BinaryShownChars = std::array<char, 32>;
size_t BinaryValueChars(BinaryKind kind, const uint8_t* bytes, BinaryShownChars& out);
// Every character a shown value of the kind (BinaryValueText) can hold; a
// text with any other character is in no value of the kind. Empty for None.
std::string_view BinaryShownCharacters(BinaryKind kind);
// False when no shown value of the kind can contain the text: it holds a
// character outside BinaryShownCharacters, or breaks the layout of every
// such value (integers: a sign only first; currency: at most one point,
// four digits after it; date-times: digits and separators in their places
// of MM/DD/YYYY HH:MM:SS.mmm, or within the bad-value text). True
// otherwise (doubles: whenever the characters fit), whether or not any
// value does; false for an empty text and for None.
bool BinaryShownMayHold(BinaryKind kind, std::string_view text);

// The text the field's editor starts with: the shown value, currency
// without its trailing zeros, doubles in fixed notation.
Text BinaryEditText(BinaryKind kind, const uint8_t* bytes);

enum class BinaryParse : uint8_t { Ok, NotAValue, OutOfRange };

// The stored bytes (4 or 8) of an edited text: integers from -2147483648 to
// 2147483647, currency of at most 4 decimals within the 8-byte range,
// doubles that stay finite, date-times MM/DD/YYYY HH:MM:SS of years 1 to
// 9999 (all blank: eight zero bytes).
BinaryParse BinaryBytesOf(BinaryKind kind, const Text& text, std::string& bytes);

// True when field n of the record in RecordBuffer may be null and its bit in
// the _NullFlags field is set. Bits are given in field order to the fields
// with NullableFlag, from bit 0 of the flags' first byte on.
bool FieldIsNull(const Base& base, uint16_t n);
// Where field n's null bit lies in a record: the byte (from the deletion
// flag) and the bit within it. None when the field cannot be null (not
// nullable, no _NullFlags field, or its bit past the flags' length). A bit
// past the record's end is never set.
struct NullBit {
  size_t Offset = 0;
  uint8_t Mask = 0;
};
std::optional<NullBit> NullBitOf(const Base& base, uint16_t n);
// What a null field shows.
constexpr std::string_view NullShownText = ".NULL.";
// The fields the grid and the record view show and the cursor moves over:
// 1 to this number, all but Visual FoxPro's _NullFlags system field, which
// the table keeps after its own fields. A _NullFlags anywhere else, or
// alone, is shown as a field.
uint16_t ShownFieldCount(const Base& base);
// True when the table has fields that may be null and a _NullFlags field.
bool HasNullFlags(const Base& base);

// Field n of the record in RecordBuffer as the views and the search show it
// when that differs from its stored text: ".NULL." for a null field, the
// value of a binary field (BinaryKindOf). False, shown untouched, for every
// other field.
bool ShownAsValue(const Base& base, uint16_t n, Text& shown);
// True when some field of the table is shown as a value (a binary field, or
// the table has null flags).
bool HasShownValues(const Base& base);
// The field's bytes in RecordBuffer: Length of them, fewer where the buffer
// ends (the engine never reads past it).
std::string FieldBytes(const Base& base, uint16_t n);
// The bytes into field n of RecordBuffer: at most Length of them, none past
// the buffer's end; the rest of the field keeps its bytes.
void StoreFieldBytes(Base& base, uint16_t n, const std::string& bytes);
