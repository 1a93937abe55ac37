// Parsing an index's key or FOR expression into its tree: the tokens of
// xBase expressions, the precedence of their operators, the table's field
// names and the functions index expressions use, each checked for the kinds
// of value it takes. Whatever is not on that list is refused by name.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "table/field_kinds.h"
#include "table/index/expression_tree.h"
#include "table/index/index_expression.h"

namespace {

// Deeper nesting than real indexes have; the bound keeps a hostile text from
// exhausting the stack.
constexpr int MaxDepth = 64;
constexpr size_t MaxLiteralLength = 255;
constexpr size_t FoxProNameLength = 10;

enum class TokenKind : uint8_t { End, Name, Number, String, Operator, Dotted };

struct Token {
  TokenKind Kind = TokenKind::End;
  std::string Text;  // Name: upper case; Dotted: "AND", "OR", "NOT", "T", "F"
};

std::string Upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

bool IsNameStart(char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0 || ch == '_'; }
bool IsNameChar(char ch) { return IsNameStart(ch) || std::isdigit(static_cast<unsigned char>(ch)) != 0; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Visible in a message: printable ASCII as it is, every other byte as \xNN.
std::string Shown(const std::string& text) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string shown;
  for (const char ch : text.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += ch;
    } else {
      shown += "\\x";
      shown += Hex[byte >> 4];
      shown += Hex[byte & 15];
    }
  }
  return text.size() > 40 ? shown + "..." : shown;
}

struct KnownFunction {
  const char* Name;
  NodeOp Op;
  uint8_t MinArgs;
  uint8_t MaxArgs;
};

constexpr KnownFunction Functions[] = {
    {"UPPER", NodeOp::Upper, 1, 1}, {"LOWER", NodeOp::Lower, 1, 1},     {"LEFT", NodeOp::Left, 2, 2},
    {"RIGHT", NodeOp::Right, 2, 2}, {"SUBSTR", NodeOp::Substr, 2, 3},   {"TRIM", NodeOp::Rtrim, 1, 1},
    {"RTRIM", NodeOp::Rtrim, 1, 1}, {"LTRIM", NodeOp::Ltrim, 1, 1},     {"ALLTRIM", NodeOp::Alltrim, 1, 1},
    {"PADR", NodeOp::Padr, 2, 3},   {"PADL", NodeOp::Padl, 2, 3},       {"STR", NodeOp::Str, 1, 3},
    {"DTOS", NodeOp::Dtos, 1, 1},   {"DTOC", NodeOp::Dtoc, 1, 1},       {"VAL", NodeOp::Val, 1, 1},
    {"IIF", NodeOp::Iif, 3, 3},     {"DELETED", NodeOp::Deleted, 0, 0}, {"BINTOC", NodeOp::Bintoc, 1, 2},
};

// xBase takes a function's name shortened to its first four letters or more.
const KnownFunction* FunctionNamed(const std::string& name) {
  for (const KnownFunction& known : Functions)
    if (name == known.Name) return &known;
  if (name.size() < 4) return nullptr;
  for (const KnownFunction& known : Functions) {
    const std::string full = known.Name;
    if (full.size() > name.size() && full.compare(0, name.size(), name) == 0) return &known;
  }
  return nullptr;
}

const char* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Character:
      return "a text";
    case ValueKind::Numeric:
    case ValueKind::Integer:
      return "a number";
    case ValueKind::Date:
      return "a date";
    case ValueKind::Logical:
      return "a logical value";
  }
  return "a value";
}

bool IsNumber(ValueKind kind) { return kind == ValueKind::Numeric || kind == ValueKind::Integer; }

class Parser {
 public:
  Parser(const std::string& text, const std::vector<FieldDesc>& fields, ExpressionDialect dialect,
         const TableEncoding& encoding)
      : Text_(text), Fields_(fields), Dialect_(dialect), Encoding_(encoding) {}

  void Parse(IndexExpression& result) {
    Advance();
    std::unique_ptr<ExpressionNode> root = ParseOr(0);
    if (Problem_.empty() && Current_.Kind != TokenKind::End) Fail("not understood: \"" + Shown(Rest()) + "\"");
    if (!Problem_.empty()) {
      result.Problem = Problem_;
      return;
    }
    result.Understood = true;
    result.Result = root->Kind;
    result.FieldsUsed = FieldsUsed_;
    result.UsesDeleted = UsesDeleted_;
    result.Root = std::move(root);
  }

 private:
  const std::string& Text_;
  const std::vector<FieldDesc>& Fields_;
  ExpressionDialect Dialect_;
  const TableEncoding& Encoding_;
  size_t Position_ = 0;
  size_t TokenStart_ = 0;
  Token Current_;
  std::string Problem_;
  std::vector<uint16_t> FieldsUsed_;
  bool UsesDeleted_ = false;

  std::string Rest() const { return Text_.substr(std::min(TokenStart_, Text_.size())); }

  std::unique_ptr<ExpressionNode> Fail(const std::string& problem) {
    if (Problem_.empty()) Problem_ = problem;
    Current_ = Token{};
    Position_ = Text_.size();
    return nullptr;
  }

  void Advance() {
    while (Position_ < Text_.size() && (Text_[Position_] == ' ' || Text_[Position_] == '\t')) ++Position_;
    TokenStart_ = Position_;
    Current_ = Token{};
    if (Position_ >= Text_.size()) return;
    const char ch = Text_[Position_];
    if (IsNameStart(ch)) {
      size_t end = Position_;
      while (end < Text_.size() && IsNameChar(Text_[end])) ++end;
      Current_ = {TokenKind::Name, Upper(Text_.substr(Position_, end - Position_))};
      Position_ = end;
      return;
    }
    if (IsDigit(ch) || (ch == '.' && Position_ + 1 < Text_.size() && IsDigit(Text_[Position_ + 1]))) {
      size_t end = Position_;
      while (end < Text_.size() && IsDigit(Text_[end])) ++end;
      if (end < Text_.size() && Text_[end] == '.' && end + 1 < Text_.size() && IsDigit(Text_[end + 1])) {
        ++end;
        while (end < Text_.size() && IsDigit(Text_[end])) ++end;
      }
      Current_ = {TokenKind::Number, Text_.substr(Position_, end - Position_)};
      Position_ = end;
      return;
    }
    if (ch == '"' || ch == '\'' || ch == '[') {
      const char close = ch == '[' ? ']' : ch;
      const size_t end = Text_.find(close, Position_ + 1);
      if (end == std::string::npos) {
        Fail("not understood: a text without its closing " + std::string(1, close));
        return;
      }
      Current_ = {TokenKind::String, Text_.substr(Position_ + 1, end - Position_ - 1)};
      Position_ = end + 1;
      return;
    }
    if (ch == '.') {
      for (const char* word : {"AND", "OR", "NOT", "T", "F", "Y", "N"}) {
        const std::string dotted = std::string(".") + word + ".";
        if (Upper(Text_.substr(Position_, dotted.size())) == dotted) {
          Current_ = {TokenKind::Dotted, word};
          Position_ += dotted.size();
          return;
        }
      }
    }
    for (const char* op :
         {"->", "==", "!=", "<>", "<=", ">=", "+", "-", "*", "/", "(", ")", ",", "=", "#", "<", ">", "!", "$"}) {
      const std::string text = op;
      if (Text_.compare(Position_, text.size(), text) == 0) {
        Current_ = {TokenKind::Operator, text};
        Position_ += text.size();
        return;
      }
    }
    Fail("not understood: \"" + Shown(Rest()) + "\"");
  }

  bool IsOperator(const char* op) const { return Current_.Kind == TokenKind::Operator && Current_.Text == op; }
  bool IsDotted(const char* word) const { return Current_.Kind == TokenKind::Dotted && Current_.Text == word; }

  bool Expect(const char* op) {
    if (!Problem_.empty()) return false;
    if (!IsOperator(op)) {
      Fail(std::string("not understood: \"") + op + "\" expected at \"" + Shown(Rest()) + "\"");
      return false;
    }
    Advance();
    return true;
  }

  std::unique_ptr<ExpressionNode> Node(NodeOp op, ValueKind kind) {
    auto node = std::make_unique<ExpressionNode>();
    node->Op = op;
    node->Kind = kind;
    node->Dialect = Dialect_;
    node->Encoding = &Encoding_;
    return node;
  }

  std::unique_ptr<ExpressionNode> Binary(NodeOp op, ValueKind kind, std::unique_ptr<ExpressionNode> left,
                                         std::unique_ptr<ExpressionNode> right) {
    auto node = Node(op, kind);
    node->Args.push_back(std::move(left));
    node->Args.push_back(std::move(right));
    return node;
  }

  bool TooDeep(int depth) {
    if (depth <= MaxDepth) return false;
    Fail("not understood: nested more than " + std::to_string(MaxDepth) + " deep");
    return true;
  }

  std::unique_ptr<ExpressionNode> ParseOr(int depth) {
    if (TooDeep(depth)) return nullptr;
    auto left = ParseAnd(depth);
    while (left && IsDotted("OR")) {
      Advance();
      auto right = ParseAnd(depth);
      if (!right) return nullptr;
      if (left->Kind != ValueKind::Logical || right->Kind != ValueKind::Logical)
        return Fail("not understood: .OR. of values that are not logical");
      left = Binary(NodeOp::Or, ValueKind::Logical, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<ExpressionNode> ParseAnd(int depth) {
    if (TooDeep(depth)) return nullptr;
    auto left = ParseNot(depth);
    while (left && IsDotted("AND")) {
      Advance();
      auto right = ParseNot(depth);
      if (!right) return nullptr;
      if (left->Kind != ValueKind::Logical || right->Kind != ValueKind::Logical)
        return Fail("not understood: .AND. of values that are not logical");
      left = Binary(NodeOp::And, ValueKind::Logical, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<ExpressionNode> ParseNot(int depth) {
    if (TooDeep(depth)) return nullptr;
    if (IsDotted("NOT") || IsOperator("!")) {
      Advance();
      auto operand = ParseNot(depth + 1);
      if (!operand) return nullptr;
      if (operand->Kind != ValueKind::Logical) return Fail("not understood: .NOT. of a value that is not logical");
      auto node = Node(NodeOp::Not, ValueKind::Logical);
      node->Args.push_back(std::move(operand));
      return node;
    }
    return ParseComparison(depth);
  }

  std::unique_ptr<ExpressionNode> ParseComparison(int depth) {
    if (TooDeep(depth)) return nullptr;
    auto left = ParseAdditive(depth);
    if (!left || Current_.Kind != TokenKind::Operator) return left;
    static const struct {
      const char* Text;
      NodeOp Op;
    } Comparisons[] = {{"==", NodeOp::ExactEqual},   {"=", NodeOp::Equal},    {"!=", NodeOp::NotEqual},
                       {"<>", NodeOp::NotEqual},     {"#", NodeOp::NotEqual}, {"<=", NodeOp::LessEqual},
                       {">=", NodeOp::GreaterEqual}, {"<", NodeOp::Less},     {">", NodeOp::Greater},
                       {"$", NodeOp::Contains}};
    for (const auto& comparison : Comparisons) {
      if (Current_.Text != comparison.Text) continue;
      Advance();
      auto right = ParseAdditive(depth);
      if (!right) return nullptr;
      const bool sameKind = left->Kind == right->Kind || (IsNumber(left->Kind) && IsNumber(right->Kind));
      if (!sameKind || left->Kind == ValueKind::Logical ||
          (comparison.Op == NodeOp::Contains && left->Kind != ValueKind::Character))
        return Fail(std::string("not understood: ") + comparison.Text + " of " + KindName(left->Kind) + " and " +
                    KindName(right->Kind));
      return Binary(comparison.Op, ValueKind::Logical, std::move(left), std::move(right));
    }
    return left;
  }

  // + and - join texts, add and subtract numbers, move dates by days and
  // give the days between two dates.
  std::unique_ptr<ExpressionNode> ParseAdditive(int depth) {
    if (TooDeep(depth)) return nullptr;
    auto left = ParseMultiplicative(depth);
    while (left && (IsOperator("+") || IsOperator("-"))) {
      const bool plus = Current_.Text == "+";
      Advance();
      auto right = ParseMultiplicative(depth);
      if (!right) return nullptr;
      const ValueKind a = left->Kind;
      const ValueKind b = right->Kind;
      ValueKind kind;
      if (a == ValueKind::Character && b == ValueKind::Character)
        kind = ValueKind::Character;
      else if (IsNumber(a) && IsNumber(b))
        kind = ValueKind::Numeric;
      else if (a == ValueKind::Date && IsNumber(b))
        kind = ValueKind::Date;
      else if (plus && IsNumber(a) && b == ValueKind::Date)
        kind = ValueKind::Date;
      else if (!plus && a == ValueKind::Date && b == ValueKind::Date)
        kind = ValueKind::Numeric;
      else
        return Fail(std::string("not understood: ") + (plus ? "+" : "-") + " of " + KindName(a) + " and " +
                    KindName(b));
      left = Binary(plus ? NodeOp::Add : NodeOp::Subtract, kind, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<ExpressionNode> ParseMultiplicative(int depth) {
    if (TooDeep(depth)) return nullptr;
    auto left = ParseUnary(depth);
    while (left && (IsOperator("*") || IsOperator("/"))) {
      const bool times = Current_.Text == "*";
      Advance();
      auto right = ParseUnary(depth);
      if (!right) return nullptr;
      if (!IsNumber(left->Kind) || !IsNumber(right->Kind))
        return Fail(std::string("not understood: ") + (times ? "*" : "/") + " of " + KindName(left->Kind) + " and " +
                    KindName(right->Kind));
      left = Binary(times ? NodeOp::Multiply : NodeOp::Divide, ValueKind::Numeric, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<ExpressionNode> ParseUnary(int depth) {
    if (TooDeep(depth)) return nullptr;
    if (IsOperator("-") || IsOperator("+")) {
      const bool minus = Current_.Text == "-";
      Advance();
      auto operand = ParseUnary(depth + 1);
      if (!operand) return nullptr;
      if (!IsNumber(operand->Kind))
        return Fail(std::string("not understood: unary minus of ") + KindName(operand->Kind));
      if (!minus) return operand;
      auto node = Node(NodeOp::Negate, ValueKind::Numeric);
      node->Args.push_back(std::move(operand));
      return node;
    }
    return ParsePrimary(depth);
  }

  std::unique_ptr<ExpressionNode> ParsePrimary(int depth) {
    if (TooDeep(depth) || !Problem_.empty()) return nullptr;
    switch (Current_.Kind) {
      case TokenKind::End:
        return Fail(Text_.empty() ? "not understood: an empty expression"
                                  : "not understood: the expression ends too early");
      case TokenKind::Number:
        return NumberLiteral();
      case TokenKind::String: {
        if (Current_.Text.size() > MaxLiteralLength)
          return Fail("not understood: a text literal longer than " + std::to_string(MaxLiteralLength));
        auto node = Node(NodeOp::Literal, ValueKind::Character);
        node->Constant.Kind = ValueKind::Character;
        node->Constant.Chars = Current_.Text;
        Advance();
        return node;
      }
      case TokenKind::Dotted: {
        if (Current_.Text == "AND" || Current_.Text == "OR" || Current_.Text == "NOT") break;
        auto node = Node(NodeOp::Literal, ValueKind::Logical);
        node->Constant.Kind = ValueKind::Logical;
        node->Constant.Logical = Current_.Text == "T" || Current_.Text == "Y";
        Advance();
        return node;
      }
      case TokenKind::Operator:
        if (Current_.Text == "(") {
          Advance();
          auto inner = ParseOr(depth + 1);
          if (!inner || !Expect(")")) return nullptr;
          return inner;
        }
        break;
      case TokenKind::Name:
        return NameOrCall(depth);
    }
    return Fail("not understood: \"" + Shown(Rest()) + "\"");
  }

  std::unique_ptr<ExpressionNode> NumberLiteral() {
    const std::string digits = Current_.Text;
    if (digits.size() > 30) return Fail("not understood: a number of more than 30 digits");
    auto node = Node(NodeOp::Literal, ValueKind::Numeric);
    node->Constant.Kind = ValueKind::Numeric;
    node->Constant.Number = std::stod(digits);
    const size_t point = digits.find('.');
    node->Constant.Decimals = point == std::string::npos ? 0 : static_cast<uint8_t>(digits.size() - point - 1);
    node->Constant.Width = static_cast<uint8_t>(std::max<size_t>(digits.size(), 10));
    Advance();
    return node;
  }

  std::unique_ptr<ExpressionNode> NameOrCall(int depth) {
    std::string name = Current_.Text;
    Advance();
    if (IsOperator("(")) return Call(name, depth);
    if (IsOperator("->")) {  // alias->FIELD, FIELD->FIELD: the field of this table
      Advance();
      if (Current_.Kind != TokenKind::Name) return Fail("not understood: a name expected after \"->\"");
      name = Current_.Text;
      Advance();
    }
    return FieldNamed(name);
  }

  std::unique_ptr<ExpressionNode> FieldNamed(const std::string& name) {
    const std::string wanted = name.size() > FoxProNameLength ? name.substr(0, FoxProNameLength) : name;
    for (size_t i = 0; i < Fields_.size(); ++i) {
      const FieldDesc& field = Fields_[i];
      const std::string stored = Upper(TextFromBytes(field.Name, FieldNameBytes));
      if (stored != wanted || KindOf(field, false).NullFlags) continue;
      ValueKind kind = ValueKind::Character;
      switch (KindOf(field, false).KeyValue) {
        case FieldKeyValue::Character:
          kind = ValueKind::Character;
          break;
        case FieldKeyValue::Numeric:
          kind = ValueKind::Numeric;
          break;
        case FieldKeyValue::Date:
          kind = ValueKind::Date;
          break;
        case FieldKeyValue::Logical:
          kind = ValueKind::Logical;
          break;
        case FieldKeyValue::Integer:
          kind = ValueKind::Integer;
          break;
        case FieldKeyValue::None:
          return Fail("not understood: the field " + name + " of type " + Shown(std::string(1, field.FieldType)) +
                      " and " + std::to_string(field.Length) + " bytes in a key");
      }
      auto node = Node(NodeOp::Field, kind);
      node->FieldNo = static_cast<uint16_t>(i + 1);
      SetNullBit(*node, i);
      if (std::find(FieldsUsed_.begin(), FieldsUsed_.end(), node->FieldNo) == FieldsUsed_.end())
        FieldsUsed_.push_back(node->FieldNo);
      return node;
    }
    return Fail("not understood: no field " + Shown(name) + " in the table");
  }

  // The null flags give one bit to each field that may be null, in field order.
  void SetNullBit(ExpressionNode& node, size_t fieldIndex) const {
    if ((Fields_[fieldIndex].Flags & NullableFlag) == 0) return;
    int bit = 0;
    for (size_t i = 0; i < fieldIndex; ++i)
      if ((Fields_[i].Flags & NullableFlag) != 0 && !KindOf(Fields_[i], false).NullFlags) ++bit;
    for (const FieldDesc& field : Fields_) {
      if (!KindOf(field, false).NullFlags) continue;
      if (bit / 8 >= field.Length) return;
      node.NullBit = bit;
      node.NullFlagsOffset = field.Offset;
      node.NullFlagsLength = field.Length;
      return;
    }
  }

  std::unique_ptr<ExpressionNode> Call(const std::string& name, int depth) {
    const KnownFunction* known = FunctionNamed(name);
    if (known == nullptr || (known->Op == NodeOp::Bintoc && Dialect_ != ExpressionDialect::FoxPro))
      return Fail("not understood: the function " + Shown(name) + "()");
    Advance();  // (
    auto node = Node(known->Op, ValueKind::Character);
    if (!IsOperator(")")) {
      while (true) {
        auto arg = ParseOr(depth + 1);
        if (!arg) return nullptr;
        node->Args.push_back(std::move(arg));
        if (!IsOperator(",")) break;
        Advance();
      }
    }
    if (!Expect(")")) return nullptr;
    if (node->Args.size() < known->MinArgs || node->Args.size() > known->MaxArgs)
      return Fail(std::string("not understood: ") + known->Name + "() with " + std::to_string(node->Args.size()) +
                  " arguments");
    if (!TypeCall(*node, known->Name)) return nullptr;
    if (known->Op == NodeOp::Deleted) UsesDeleted_ = true;
    return node;
  }

  bool ArgIs(const ExpressionNode& node, size_t index, bool (*test)(ValueKind)) const {
    return index >= node.Args.size() || test(node.Args[index]->Kind);
  }

  // The kinds each function takes and gives.
  bool TypeCall(ExpressionNode& node, const char* name) {
    auto text = [](ValueKind kind) { return kind == ValueKind::Character; };
    auto number = [](ValueKind kind) { return IsNumber(kind); };
    auto date = [](ValueKind kind) { return kind == ValueKind::Date; };
    auto logical = [](ValueKind kind) { return kind == ValueKind::Logical; };
    bool ok = true;
    switch (node.Op) {
      case NodeOp::Upper:
      case NodeOp::Lower:
      case NodeOp::Rtrim:
      case NodeOp::Ltrim:
      case NodeOp::Alltrim:
        ok = ArgIs(node, 0, text);
        break;
      case NodeOp::Left:
      case NodeOp::Right:
      case NodeOp::Substr:
        ok = ArgIs(node, 0, text) && ArgIs(node, 1, number) && ArgIs(node, 2, number);
        break;
      case NodeOp::Padr:
      case NodeOp::Padl:
        ok = ArgIs(node, 0, text) && ArgIs(node, 1, number) && ArgIs(node, 2, text);
        break;
      case NodeOp::Str:
        ok = ArgIs(node, 0, number) && ArgIs(node, 1, number) && ArgIs(node, 2, number);
        break;
      case NodeOp::Dtos:
      case NodeOp::Dtoc:
        ok = ArgIs(node, 0, date);
        break;
      case NodeOp::Val:
        ok = ArgIs(node, 0, text);
        node.Kind = ValueKind::Numeric;
        break;
      case NodeOp::Bintoc:
        ok = ArgIs(node, 0, number) && ArgIs(node, 1, number);
        break;
      case NodeOp::Deleted:
        node.Kind = ValueKind::Logical;
        break;
      case NodeOp::Iif: {
        const ValueKind a = node.Args[1]->Kind;
        const ValueKind b = node.Args[2]->Kind;
        ok = ArgIs(node, 0, logical) && (a == b || (IsNumber(a) && IsNumber(b)));
        node.Kind = a == b ? a : ValueKind::Numeric;
        break;
      }
      default:
        break;
    }
    if (!ok) Fail(std::string("not understood: ") + name + "() of arguments of the wrong kind");
    return ok;
  }
};

}  // namespace

IndexExpression ParseIndexExpression(const std::string& text, const std::vector<FieldDesc>& fields,
                                     ExpressionDialect dialect, const TableEncoding& encoding) {
  IndexExpression result;
  result.Source = text;
  if (text.size() > MaxExpressionText) {
    result.Problem = "not understood: an expression longer than " + std::to_string(MaxExpressionText) + " bytes";
    return result;
  }
  if (text.find_first_not_of(" \t") == std::string::npos) {  // no FOR clause: every record
    auto always = std::make_unique<ExpressionNode>();
    always->Kind = ValueKind::Logical;
    always->Constant.Kind = ValueKind::Logical;
    always->Constant.Logical = true;
    result.Understood = true;
    result.Result = ValueKind::Logical;
    result.Root = std::move(always);
    return result;
  }
  Parser(text, fields, dialect, encoding).Parse(result);
  return result;
}
