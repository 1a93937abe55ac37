// A field of a record as a value for other programs: text in UTF-8,
// numbers in the JSON number form, dates and date-times in ISO 8601,
// logicals, memo texts, or no value (blank, null, or a layout no other
// program reads as text). The field-kind table's Export column says which
// form a field takes. Values are read without allocating once the reader
// is warm: a whole table goes through at the speed of reading it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_layout.h"
#include "table/field_kinds.h"
#include "text/byte_scan.h"
#include "text/table_encoding.h"

enum class ValueType : uint8_t {
  Null,     // no value: a blank date or logical, .NULL., a number that is none
  String,   // Text: UTF-8 (texts, memo texts, ISO dates and date-times)
  Number,   // Text: a JSON number (-12.5, 3e+20)
  Boolean,  // Text: "true" or "false"
};

struct ValueView {
  ValueType Type = ValueType::Null;
  std::string_view Text;  // in the record buffer or the reader's scratch, until the next read
  // Printable ASCII without a comma, a quote or a backslash: no form quotes
  // or escapes any of it (numbers, dates and logicals always are).
  bool Plain = true;
};

// What could not be given as stored, counted over a run of reads.
struct ValueFaults {
  uint64_t ReplacedBytes = 0;  // bytes that are no character of the code page (now U+FFFD)
  uint64_t NotNumbers = 0;     // stored numbers that are none (blanks, "*****", NaN, infinity)
  uint64_t BadDates = 0;       // dates and date-times that are no calendar day
  uint64_t BadMemos = 0;       // memo pointers that lead to no memo
  int32_t FirstBadMemo = 0;    // the record of the first of them
  uint64_t LeftOut = 0;        // values of binary layouts (general and picture memos, blobs, time stamps)
};

// Where a field's bytes are: within the record buffer, cut at its end.
struct ValueField {
  uint16_t Offset = 0;
  uint16_t Length = 0;
  ExportValue Export = ExportValue::Characters;
};

// Reads values of one open table; made by StartValueReader, used for any
// number of records, dropped with the table.
struct ValueReader {
  const Base* Table = nullptr;
  const TableEncoding* Encoding = nullptr;
  std::vector<const FieldKind*> Kinds;  // of fields 1..FieldCount, at index n - 1
  std::vector<ValueField> Fields;       // likewise
  bool HasNullFlags = false;
  // A single-byte code page's bytes in UTF-8 (UTF-8 tables: unused):
  // Utf8Of[b] holds Utf8Length[b] bytes; SameInUtf8[b] when that is b
  // itself; NotInPage[b] for bytes the page has no character for.
  std::array<std::array<char, 4>, 256> Utf8Of{};
  std::array<uint8_t, 256> Utf8Length{};
  std::array<bool, 256> SameInUtf8{};
  std::array<bool, 256> NotInPage{};
  bool AsciiIsItself = false;  // every byte below 80h is the same in UTF-8
  std::string Scratch;         // a value that is not a piece of the record
  std::string Source;          // what the last value was made from: a memo read, a binary value as text
  ValueFaults Faults;
};

// Ready to read the values of base's records in the encoding.
void StartValueReader(ValueReader& reader, const Base& base, const TableEncoding& encoding);

// Field n (1..FieldCount) of the record in the table's RecordBuffer, whose
// number is record; faults are counted in reader.Faults. The view is valid
// until the next read or a change of RecordBuffer.
ValueView ReadFieldValue(ValueReader& reader, uint16_t n, int32_t record);

// The same, with the commonest case inline: a character field holding
// ASCII, in a table without null flags, is a piece of the record itself.
inline ValueView ReadFieldValueQuickly(ValueReader& reader, uint16_t n, int32_t record) {
  const ValueField& field = reader.Fields[n - 1];
  if (field.Export == ExportValue::Characters && !reader.HasNullFlags && reader.AsciiIsItself) {
    const char* bytes = reinterpret_cast<const char*>(reader.Table->RecordBuffer.data()) + field.Offset;
    const std::string_view text(bytes, LengthWithoutPadding(std::string_view(bytes, field.Length)));
    if (IsPlainAsciiWithout(text, ',', '"', '\\')) return {ValueType::String, text, true};
    if (IsAscii(text)) return {ValueType::String, text, false};
  }
  return ReadFieldValue(reader, n, record);
}
