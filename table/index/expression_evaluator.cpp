// Evaluating a parsed index expression on one record's bytes: field values
// as the engines read them (numbers from their text, dates as Julian days,
// FoxPro's integers and null flags) and the functions' results as each
// dialect gives them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "table/index/expression_case.h"
#include "table/index/expression_tree.h"
#include "table/index/index_expression.h"
#include "table/index/julian_day.h"

namespace {

// No key is longer; the bound keeps a hostile expression from growing texts
// without end.
constexpr size_t MaxValueText = 4096;
constexpr uint8_t ComputedWidth = 10;  // the integer digits of a computed number in STR() and NTX keys

struct Evaluation {
  const RecordView& Record;
  std::string& Problem;
};

bool Fail(Evaluation& evaluation, const std::string& problem) {
  evaluation.Problem = problem;
  return false;
}

std::string FieldBytes(const RecordView& record, const FieldDesc& field) {
  if (field.Offset >= record.Size) return std::string();
  const size_t count = std::min<size_t>(field.Length, record.Size - field.Offset);
  return std::string(reinterpret_cast<const char*>(record.Bytes + field.Offset), count);
}

// The number a numeric field's text or VAL()'s argument begins with, as the
// engines read it: leading blanks, a sign, digits, a point and digits; 0
// when there is none. decimals: the digits after the point.
double NumberFromText(const std::string& text, uint8_t& decimals) {
  size_t at = text.find_first_not_of(' ');
  decimals = 0;
  if (at == std::string::npos) return 0;
  bool negative = false;
  if (text[at] == '-' || text[at] == '+') negative = text[at++] == '-';
  std::string digits;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char ch = text[at];
    if (ch >= '0' && ch <= '9') {
      digits += ch;
      if (point) ++decimals;
    } else if (ch == '.' && !point) {
      point = true;
      digits += ch;
    } else {
      break;
    }
  }
  if (digits.empty() || digits == ".") return 0;
  const double value = std::strtod(digits.c_str(), nullptr);
  return negative ? -value : value;
}

int64_t DayFromText(const std::string& text) {
  if (text.size() < 8) return 0;
  int parts[3] = {0, 0, 0};
  const size_t lengths[3] = {4, 2, 2};
  size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    for (size_t i = 0; i < lengths[part]; ++i, ++at) {
      if (text[at] < '0' || text[at] > '9') return 0;
      parts[part] = parts[part] * 10 + (text[at] - '0');
    }
  }
  return JulianDayOf(parts[0], parts[1], parts[2]);
}

bool FieldIsNull(const ExpressionNode& node, const RecordView& record) {
  if (node.NullBit < 0) return false;
  const size_t at = node.NullFlagsOffset + static_cast<size_t>(node.NullBit) / 8;
  if (at >= record.Size) return false;
  return ((record.Bytes[at] >> (node.NullBit % 8)) & 1) != 0;
}

bool FieldValue(const ExpressionNode& node, Evaluation& evaluation, ExpressionValue& value) {
  const RecordView& record = evaluation.Record;
  if (record.Fields == nullptr || node.FieldNo == 0 || node.FieldNo > record.Fields->size())
    return Fail(evaluation, "the record has no field " + std::to_string(node.FieldNo));
  const FieldDesc& field = (*record.Fields)[node.FieldNo - 1u];
  const std::string bytes = FieldBytes(record, field);
  value = ExpressionValue{};
  value.Kind = node.Kind;
  value.IsNull = FieldIsNull(node, record);
  switch (node.Kind) {
    case ValueKind::Character:
      value.Chars = bytes;
      break;
    case ValueKind::Numeric: {
      uint8_t ignored = 0;
      value.Number = NumberFromText(bytes, ignored);
      value.Width = static_cast<uint8_t>(std::min<uint16_t>(field.Length, 255));
      value.Decimals = field.Decimals;
      break;
    }
    case ValueKind::Integer: {
      if (bytes.size() < 4) return Fail(evaluation, "the record ends inside an integer field");
      uint32_t raw = 0;
      for (int i = 3; i >= 0; --i) raw = (raw << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
      value.Number = static_cast<int32_t>(raw);
      value.Width = ComputedWidth;
      break;
    }
    case ValueKind::Date:
      value.Day = DayFromText(bytes);
      break;
    case ValueKind::Logical:
      value.Logical = !bytes.empty() && std::strchr("TtYy", bytes[0]) != nullptr && bytes[0] != 0;
      break;
  }
  return true;
}

bool Evaluate(const ExpressionNode& node, Evaluation& evaluation, ExpressionValue& value);

bool EvaluateArgs(const ExpressionNode& node, Evaluation& evaluation, ExpressionValue* values) {
  for (size_t i = 0; i < node.Args.size(); ++i)
    if (!Evaluate(*node.Args[i], evaluation, values[i])) return false;
  return true;
}

bool AnyNull(const ExpressionValue* values, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (values[i].IsNull) return true;
  return false;
}

ExpressionValue Text(std::string chars, bool isNull = false) {
  ExpressionValue value;
  value.Kind = ValueKind::Character;
  value.Chars = std::move(chars);
  value.IsNull = isNull;
  return value;
}

ExpressionValue Number(double number, uint8_t decimals, bool isNull = false) {
  ExpressionValue value;
  value.Kind = ValueKind::Numeric;
  value.Number = number;
  value.Decimals = decimals;
  value.Width = static_cast<uint8_t>(ComputedWidth + (decimals > 0 ? decimals + 1 : 0));
  value.IsNull = isNull;
  return value;
}

ExpressionValue Logical(bool logical, bool isNull = false) {
  ExpressionValue value;
  value.Kind = ValueKind::Logical;
  value.Logical = logical;
  value.IsNull = isNull;
  return value;
}

ExpressionValue Date(int64_t day, bool isNull = false) {
  ExpressionValue value;
  value.Kind = ValueKind::Date;
  value.Day = day;
  value.IsNull = isNull;
  return value;
}

bool WholeNumber(Evaluation& evaluation, const ExpressionValue& value, int64_t low, int64_t high, int64_t& out) {
  if (!std::isfinite(value.Number) || value.Number < static_cast<double>(low) ||
      value.Number > static_cast<double>(high))
    return Fail(evaluation, "a length or position out of range");
  out = static_cast<int64_t>(value.Number);
  return true;
}

bool Checked(Evaluation& evaluation, ExpressionValue result, ExpressionValue& value) {
  if (result.Kind == ValueKind::Character && result.Chars.size() > MaxValueText)
    return Fail(evaluation, "a text longer than " + std::to_string(MaxValueText) + " bytes");
  value = std::move(result);
  return true;
}

int CompareTexts(const std::string& left, const std::string& right) {
  const int order = std::memcmp(left.data(), right.data(), std::min(left.size(), right.size()));
  if (order != 0) return order;
  return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}

bool Compare(const ExpressionNode& node, const ExpressionValue& left, const ExpressionValue& right,
             ExpressionValue& value) {
  const bool isNull = left.IsNull || right.IsNull;
  if (node.Op == NodeOp::Contains) {
    value = Logical(right.Chars.find(left.Chars) != std::string::npos, isNull);
    return true;
  }
  int order = 0;
  if (left.Kind == ValueKind::Character) {
    if (node.Op == NodeOp::Equal || node.Op == NodeOp::NotEqual) {
      // A text equals another that it begins with (the engines' default).
      const bool equal =
          right.Chars.size() <= left.Chars.size() && left.Chars.compare(0, right.Chars.size(), right.Chars) == 0;
      value = Logical(node.Op == NodeOp::Equal ? equal : !equal, isNull);
      return true;
    }
    order = CompareTexts(left.Chars, right.Chars);
  } else if (left.Kind == ValueKind::Date) {
    order = left.Day < right.Day ? -1 : (left.Day > right.Day ? 1 : 0);
  } else {
    order = left.Number < right.Number ? -1 : (left.Number > right.Number ? 1 : 0);
  }
  bool result = false;
  switch (node.Op) {
    case NodeOp::Equal:
    case NodeOp::ExactEqual:
      result = order == 0;
      break;
    case NodeOp::NotEqual:
      result = order != 0;
      break;
    case NodeOp::Less:
      result = order < 0;
      break;
    case NodeOp::Greater:
      result = order > 0;
      break;
    case NodeOp::LessEqual:
      result = order <= 0;
      break;
    default:
      result = order >= 0;
      break;
  }
  value = Logical(result, isNull);
  return true;
}

bool Arithmetic(const ExpressionNode& node, Evaluation& evaluation, const ExpressionValue& left,
                const ExpressionValue& right, ExpressionValue& value) {
  const bool isNull = left.IsNull || right.IsNull;
  const bool plus = node.Op == NodeOp::Add;
  if (node.Kind == ValueKind::Character) {
    if (plus) return Checked(evaluation, Text(left.Chars + right.Chars, isNull), value);
    // a - b: the left text's trailing blanks go to the end of the result.
    const size_t kept = left.Chars.find_last_not_of(' ') + 1;
    return Checked(evaluation,
                   Text(left.Chars.substr(0, kept) + right.Chars + std::string(left.Chars.size() - kept, ' '), isNull),
                   value);
  }
  if (node.Kind == ValueKind::Date) {
    const bool dateLeft = left.Kind == ValueKind::Date;
    const int64_t day = dateLeft ? left.Day : right.Day;
    const double days = dateLeft ? right.Number : left.Number;
    if (!std::isfinite(days) || std::fabs(days) > 1e7) return Fail(evaluation, "a date moved out of range");
    const int64_t moved = day + static_cast<int64_t>(plus ? days : -days);
    value = Date(day == 0 ? 0 : std::max<int64_t>(moved, 0), isNull);
    return true;
  }
  if (left.Kind == ValueKind::Date) {  // days between two dates
    value = Number(static_cast<double>(left.Day - right.Day), 0, isNull);
    return true;
  }
  const uint8_t decimals = std::max(left.Decimals, right.Decimals);
  double result = 0;
  switch (node.Op) {
    case NodeOp::Add:
      result = left.Number + right.Number;
      break;
    case NodeOp::Subtract:
      result = left.Number - right.Number;
      break;
    case NodeOp::Multiply:
      result = left.Number * right.Number;
      break;
    default:
      if (right.Number == 0) return Fail(evaluation, "a division by zero");
      result = left.Number / right.Number;
      break;
  }
  value = Number(result, node.Op == NodeOp::Multiply ? static_cast<uint8_t>(left.Decimals + right.Decimals) : decimals,
                 isNull);
  return true;
}

bool Str(const ExpressionNode& node, Evaluation& evaluation, const ExpressionValue* args, ExpressionValue& value) {
  int64_t width = ComputedWidth;
  int64_t decimals = 0;
  if (node.Dialect == ExpressionDialect::Clipper && node.Args.size() == 1) {
    width = args[0].Width;
    decimals = args[0].Decimals;
  }
  if (node.Args.size() >= 2 && !WholeNumber(evaluation, args[1], 1, 255, width)) return false;
  if (node.Args.size() >= 3 && !WholeNumber(evaluation, args[2], 0, 30, decimals)) return false;
  if (decimals > 0 && decimals >= width) decimals = width > 1 ? width - 2 : 0;
  value = Text(NumberText(args[0].Number, static_cast<size_t>(width), static_cast<size_t>(decimals)),
               AnyNull(args, node.Args.size()));
  return true;
}

bool Bintoc(const ExpressionNode& node, Evaluation& evaluation, const ExpressionValue* args, ExpressionValue& value) {
  int64_t size = 4;
  if (node.Args.size() == 2 && !WholeNumber(evaluation, args[1], 1, 4, size)) return false;
  if (size == 3) return Fail(evaluation, "BINTOC() of 3 bytes");
  const int64_t low = -(int64_t{1} << (size * 8 - 1));
  const int64_t high = (int64_t{1} << (size * 8 - 1)) - 1;
  if (!std::isfinite(args[0].Number) || args[0].Number < static_cast<double>(low) ||
      args[0].Number > static_cast<double>(high))
    return Fail(evaluation, "BINTOC() of a number out of its range");
  // Big-endian with the sign bit turned over, so that the bytes sort as the numbers.
  const auto raw = static_cast<uint64_t>(static_cast<int64_t>(args[0].Number)) ^ (uint64_t{1} << (size * 8 - 1));
  std::string bytes;
  for (int64_t i = size - 1; i >= 0; --i) bytes += static_cast<char>((raw >> (i * 8)) & 0xFF);
  value = Text(bytes, args[0].IsNull);
  return true;
}

bool TextFunction(const ExpressionNode& node, Evaluation& evaluation, const ExpressionValue* args,
                  ExpressionValue& value) {
  const std::string& chars = args[0].Chars;
  const bool isNull = AnyNull(args, node.Args.size());
  switch (node.Op) {
    case NodeOp::Upper:
      return Checked(evaluation, Text(ChangeCase(chars, true, node.Dialect, *node.Encoding), isNull), value);
    case NodeOp::Lower:
      return Checked(evaluation, Text(ChangeCase(chars, false, node.Dialect, *node.Encoding), isNull), value);
    case NodeOp::Rtrim: {
      const size_t end = chars.find_last_not_of(' ');
      return Checked(evaluation, Text(end == std::string::npos ? "" : chars.substr(0, end + 1), isNull), value);
    }
    case NodeOp::Ltrim: {
      const size_t start = chars.find_first_not_of(' ');
      return Checked(evaluation, Text(start == std::string::npos ? "" : chars.substr(start), isNull), value);
    }
    case NodeOp::Alltrim: {
      const size_t start = chars.find_first_not_of(' ');
      if (start == std::string::npos) return Checked(evaluation, Text("", isNull), value);
      return Checked(evaluation, Text(chars.substr(start, chars.find_last_not_of(' ') - start + 1), isNull), value);
    }
    case NodeOp::Left:
    case NodeOp::Right: {
      int64_t count = 0;
      if (!WholeNumber(evaluation, args[1], -1e9, 1e9, count)) return false;
      const size_t n = static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(chars.size())));
      return Checked(evaluation,
                     Text(node.Op == NodeOp::Left ? chars.substr(0, n) : chars.substr(chars.size() - n), isNull),
                     value);
    }
    case NodeOp::Substr: {
      int64_t start = 0;
      if (!WholeNumber(evaluation, args[1], -1e9, 1e9, start)) return false;
      if (start < 1) {
        if (node.Dialect != ExpressionDialect::Clipper) return Fail(evaluation, "SUBSTR() from a position before 1");
        // Clipper counts a negative start from the end, and takes 0 as 1.
        start = start == 0 ? 1 : std::max<int64_t>(static_cast<int64_t>(chars.size()) + start + 1, 1);
      }
      int64_t count = static_cast<int64_t>(chars.size());
      if (node.Args.size() == 3 && !WholeNumber(evaluation, args[2], -1e9, 1e9, count)) return false;
      if (static_cast<size_t>(start) > chars.size() || count <= 0) return Checked(evaluation, Text("", isNull), value);
      return Checked(evaluation, Text(chars.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)), isNull),
                     value);
    }
    case NodeOp::Padr:
    case NodeOp::Padl: {
      int64_t width = 0;
      if (!WholeNumber(evaluation, args[1], -1e9, static_cast<int64_t>(MaxValueText), width)) return false;
      const char fill = node.Args.size() == 3 && !args[2].Chars.empty() ? args[2].Chars[0] : ' ';
      const size_t n = static_cast<size_t>(std::max<int64_t>(width, 0));
      if (chars.size() >= n) return Checked(evaluation, Text(chars.substr(0, n), isNull), value);
      const std::string padding(n - chars.size(), fill);
      return Checked(evaluation, Text(node.Op == NodeOp::Padr ? chars + padding : padding + chars, isNull), value);
    }
    default:
      return Fail(evaluation, "an unknown text function");
  }
}

bool Evaluate(const ExpressionNode& node, Evaluation& evaluation, ExpressionValue& value) {
  ExpressionValue args[3];
  switch (node.Op) {
    case NodeOp::Literal:
      value = node.Constant;
      return true;
    case NodeOp::Field:
      return FieldValue(node, evaluation, value);
    case NodeOp::Deleted:
      value = Logical(evaluation.Record.Size > 0 && evaluation.Record.Bytes[0] == DeletedFlag);
      return true;
    case NodeOp::Iif:
      if (!Evaluate(*node.Args[0], evaluation, args[0])) return false;
      return Evaluate(*node.Args[args[0].Logical && !args[0].IsNull ? 1 : 2], evaluation, value);
    case NodeOp::And:
    case NodeOp::Or: {
      // The right side is left alone when the left one decides.
      if (!Evaluate(*node.Args[0], evaluation, args[0])) return false;
      const bool decided = node.Op == NodeOp::And ? !args[0].Logical : args[0].Logical;
      if (decided && !args[0].IsNull) {
        value = Logical(args[0].Logical);
        return true;
      }
      if (!Evaluate(*node.Args[1], evaluation, args[1])) return false;
      value = Logical(args[1].Logical, args[0].IsNull || args[1].IsNull);
      return true;
    }
    default:
      break;
  }
  if (node.Args.size() > 3) return Fail(evaluation, "too many arguments");
  if (!EvaluateArgs(node, evaluation, args)) return false;
  const bool isNull = AnyNull(args, node.Args.size());
  switch (node.Op) {
    case NodeOp::Negate:
      value = args[0];
      value.Number = -value.Number;
      value.Kind = ValueKind::Numeric;
      value.Width = static_cast<uint8_t>(ComputedWidth + (value.Decimals > 0 ? value.Decimals + 1 : 0));
      return true;
    case NodeOp::Not:
      value = Logical(!args[0].Logical, isNull);
      return true;
    case NodeOp::Add:
    case NodeOp::Subtract:
    case NodeOp::Multiply:
    case NodeOp::Divide:
      return Arithmetic(node, evaluation, args[0], args[1], value);
    case NodeOp::Equal:
    case NodeOp::ExactEqual:
    case NodeOp::NotEqual:
    case NodeOp::Less:
    case NodeOp::Greater:
    case NodeOp::LessEqual:
    case NodeOp::GreaterEqual:
    case NodeOp::Contains:
      return Compare(node, args[0], args[1], value);
    case NodeOp::Str:
      return Str(node, evaluation, args, value);
    case NodeOp::Dtos:
      value = Text(DateDigits(args[0].Day), isNull);
      return true;
    case NodeOp::Dtoc: {
      // The engines' default date format: MM/DD/YY.
      const std::string digits = DateDigits(args[0].Day);
      value = Text(digits.substr(4, 2) + "/" + digits.substr(6, 2) + "/" + digits.substr(2, 2), isNull);
      return true;
    }
    case NodeOp::Val: {
      uint8_t decimals = 0;
      const double number = NumberFromText(args[0].Chars, decimals);
      value = Number(number, decimals, isNull);
      return true;
    }
    case NodeOp::Bintoc:
      return Bintoc(node, evaluation, args, value);
    default:
      return TextFunction(node, evaluation, args, value);
  }
}

}  // namespace

std::string DateDigits(int64_t day) {
  if (day <= 0) return std::string(8, ' ');
  int year = 0, month = 0, dayOfMonth = 0;
  DateOfJulianDay(day, year, month, dayOfMonth);
  if (year < 0 || year > 9999) return std::string(8, ' ');
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d", year, month, dayOfMonth);
  return digits;
}

std::string NumberText(double number, size_t width, size_t decimals) {
  if (!std::isfinite(number)) return std::string(width, '*');
  // The engines round halves away from zero on the decimal value they show;
  // the nudge keeps a value like 2.675, held as 2.67499..., rounding up.
  const double scale = std::pow(10.0, static_cast<double>(decimals));
  double scaled = std::fabs(number) * scale;
  scaled = std::floor(scaled + 0.5 + scaled * 1e-15);
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", scaled);
  std::string text = digits;
  if (decimals > 0) {
    if (text.size() <= decimals) text.insert(0, decimals + 1 - text.size(), '0');
    text.insert(text.size() - decimals, ".");
  }
  if (number < 0 && scaled != 0) text.insert(0, "-");
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

bool EvaluateIndexExpression(const IndexExpression& expression, const RecordView& record, ExpressionValue& value,
                             std::string& problem) {
  if (!expression.Understood || !expression.Root) {
    problem = expression.Problem.empty() ? "not understood" : expression.Problem;
    return false;
  }
  Evaluation evaluation{record, problem};
  return Evaluate(*expression.Root, evaluation, value);
}
