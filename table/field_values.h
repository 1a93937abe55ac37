// A field of a record as a value for other programs: text in UTF-8,
// numbers in the JSON number form, dates and date-times in ISO 8601,
// logicals, memo texts, or no value (blank, null, or no value at all). The
// field-kind table says which form each field takes.
#pragma once

#include <cstdint>
#include <string>

#include "table/dbf_layout.h"
#include "text/table_encoding.h"

enum class ValueType : uint8_t {
  Null,     // no value: a blank date or logical, .NULL., a number that is none
  String,   // Text: UTF-8 (texts, memo texts, ISO dates and date-times)
  Number,   // Text: a JSON number (-12.5, 3e+20)
  Boolean,  // Text: "true" or "false"
};

struct FieldValue {
  ValueType Type = ValueType::Null;
  std::string Text;
};

// What went wrong while values were taken, counted over an export.
struct ValueFaults {
  uint64_t ReplacedBytes = 0;   // bytes that are no character of the code page (now U+FFFD)
  uint64_t NotNumbers = 0;      // stored numbers that are none (blanks, "*****", NaN, infinity)
  uint64_t BadDates = 0;        // dates and date-times that are no calendar day
  uint64_t BadMemos = 0;        // memo pointers that lead to no memo
  int32_t FirstBadMemo = 0;     // the record of the first of them
  uint64_t LeftOut = 0;         // values of no form other programs read: general and picture memos, blobs, time stamps
};

// Field n of the record in base.RecordBuffer (the record numbered record)
// as a value; faults counted. Memo texts are read from the memo file.
FieldValue ValueOfField(const Base& base, uint16_t n, const TableEncoding& encoding, ValueFaults& faults,
                        int32_t record);
