// The key and FOR expressions of index files (Clipper, dBASE, FoxPro):
// parsed once into a tree over the table's fields, then evaluated on the
// bytes of any record. Only what real indexes use is understood; anything
// else is refused with its reason, never guessed at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "table/dbf_layout.h"
#include "text/table_encoding.h"

// Whose rules an expression follows: the default widths of STR() and of
// computed numbers, and which letters UPPER() and LOWER() change.
enum class ExpressionDialect : uint8_t {
  Clipper,  // NTX: numbers carry their width; UPPER changes a-z only
  Dbase,    // NDX, MDX
  FoxPro,   // IDX, CDX: STR() is 10 wide; UPPER follows the table's code page
};

enum class ValueKind : uint8_t { Character, Numeric, Integer, Date, Logical };

// One value. Numeric values keep the width and decimals that STR() and a
// Clipper numeric key take by default; Integer is a FoxPro I field as it
// stands (arithmetic on it gives Numeric). A date is its Julian day number,
// 0 for a blank date. IsNull: a field that may be null and is.
struct ExpressionValue {
  ValueKind Kind = ValueKind::Character;
  std::string Chars;  // Character
  double Number = 0;  // Numeric, Integer
  int64_t Day = 0;    // Date
  bool Logical = false;
  uint8_t Width = 10;  // Numeric: the width of STR() without one
  uint8_t Decimals = 0;
  bool IsNull = false;
};

struct ExpressionNode;  // the parsed tree (index_expression.cpp)

// A parsed expression. When Understood is false, Problem says why in words
// ("not understood: the function SOUNDEX", "no field CITX in the table",
// "nested more than 64 deep") and the expression cannot be evaluated.
struct IndexExpression {
  std::string Source;  // the text as read from the index
  bool Understood = false;
  std::string Problem;
  std::vector<uint16_t> FieldsUsed;  // field numbers (from 1), each once, in order of appearance
  bool UsesDeleted = false;          // DELETED() appears
  ValueKind Result = ValueKind::Character;
  std::shared_ptr<const ExpressionNode> Root;
};

// The longest expression text taken; a longer one is refused (index files
// keep at most a few hundred bytes).
constexpr size_t MaxExpressionText = 1024;

// Parses text against the table's fields. Field names in any case, with
// "alias->" or "FIELD->" in front; a name longer than 10 characters names
// the field of its first 10 (Visual FoxPro's long names in a free table).
// An empty text (no FOR clause) is Understood with Result Logical and is
// always true.
IndexExpression ParseIndexExpression(const std::string& text, const std::vector<FieldDesc>& fields,
                                     ExpressionDialect dialect, const TableEncoding& encoding);

// The context of one evaluation: the record's bytes (deletion flag first,
// RecordSize of them) and the table they belong to.
struct RecordView {
  const uint8_t* Bytes = nullptr;
  size_t Size = 0;
  const std::vector<FieldDesc>* Fields = nullptr;
};

// The value of a parsed, understood expression for one record. False, with
// problem set, when it cannot be had (a function's argument out of range, a
// type mismatch the parser could not see); value is then unspecified.
bool EvaluateIndexExpression(const IndexExpression& expression, const RecordView& record, ExpressionValue& value,
                             std::string& problem);

// A number as STR(number, width, decimals) gives it: rounded half away from
// zero, right-aligned in width, asterisks when it does not fit.
std::string NumberText(double number, size_t width, size_t decimals);
// A date as DTOS() gives it: YYYYMMDD, or 8 blanks for a blank date.
std::string DateDigits(int64_t day);
