// The parsed form of an index expression, shared by its parser and its
// evaluator: one node per operator, function, field or literal, each with the
// kind of value it gives, known when it is parsed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "table/index/index_expression.h"
#include "text/table_encoding.h"

enum class NodeOp : uint8_t {
  Literal,
  Field,
  Deleted,
  Negate,
  Not,
  And,
  Or,
  Add,
  Subtract,
  Multiply,
  Divide,
  Equal,       // = (a text equals when it begins with the right one's text)
  ExactEqual,  // ==
  NotEqual,    // != <> #
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Contains,  // $
  Upper,
  Lower,
  Left,
  Right,
  Substr,
  Rtrim,  // TRIM, RTRIM
  Ltrim,
  Alltrim,
  Padr,
  Padl,
  Str,
  Dtos,
  Dtoc,
  Val,
  Iif,
  Bintoc,
};

struct ExpressionNode {
  NodeOp Op = NodeOp::Literal;
  ValueKind Kind = ValueKind::Character;  // of the value the node gives
  std::vector<std::unique_ptr<ExpressionNode>> Args;
  ExpressionValue Constant;  // Literal
  uint16_t FieldNo = 0;      // Field: from 1
  int NullBit = -1;          // Field: its bit in the null flags, -1 when it cannot be null
  uint16_t NullFlagsOffset = 0;
  uint16_t NullFlagsLength = 0;
  ExpressionDialect Dialect = ExpressionDialect::FoxPro;
  const TableEncoding* Encoding = nullptr;  // Upper, Lower: the table's code page
};
