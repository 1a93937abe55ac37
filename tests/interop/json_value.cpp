// Reading JSON text into JsonValue trees, by recursive descent.
#include "tests/interop/json_value.h"

#include <cstdlib>

namespace {

// Turns JSON text into a tree of JsonValue in one pass from left to right. ParseJson runs a
// JsonParser, whose Value method looks at the next character and hands over to the method for that
// kind; arrays and objects call Value again for what they hold. The methods share one read
// position, and a false from any of them ends the whole parse with no result. Lookups that find
// nothing return a reference to this one null value, which therefore has to outlive every caller.
const JsonValue NullValue;

// pos_ is the index of the next unread character and stays at or below the text's size. The text
// is held by reference, so it must live as long as the parser; ParseJson uses the parser within
// one expression.
class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : text_(text) {}

  std::optional<JsonValue> Document() {
    JsonValue value;
    if (!Value(value)) return std::nullopt;
    SkipBlanks();
    // Only blanks may follow the value: "1 2" stops at index 2 of 3 and gives nothing.
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }

  bool Literal(const char* word) {
    const std::string expected(word);
    if (text_.compare(pos_, expected.size(), expected) != 0) return false;
    pos_ += expected.size();
    return true;
  }

  // Expects a freshly made value: null leaves it untouched and false sets only its Type, both
  // relying on the defaults.
  bool Value(JsonValue& value) {
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '{') return Object(value);
    if (c == '[') return Array(value);
    if (c == '"') {
      value.Type = JsonValue::Kind::String;
      return String(value.Text);
    }
    if (Literal("true")) {
      value.Type = JsonValue::Kind::Bool;
      value.Boolean = true;
      return true;
    }
    if (Literal("false")) {
      value.Type = JsonValue::Kind::Bool;
      return true;
    }
    if (Literal("null")) return true;
    return Number(value);
  }

  bool Number(JsonValue& value) {
    const size_t start = pos_;
    while (pos_ < text_.size() && std::string("+-0123456789.eE").find(text_[pos_]) != std::string::npos) ++pos_;
    // Value tries numbers last, so a character that starts no kind of value takes no step here and
    // fails the parse.
    if (pos_ == start) return false;
    value.Type = JsonValue::Kind::Number;
    value.Text = text_.substr(start, pos_ - start);
    return true;
  }

  bool Object(JsonValue& value) {
    value.Type = JsonValue::Kind::Object;
    ++pos_;
    SkipBlanks();
    // The empty object is settled before the loop, because the loop insists on a member. For the
    // same reason a comma right before the closing brace fails.
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipBlanks();
      std::string name;
      if (pos_ >= text_.size() || text_[pos_] != '"' || !String(name)) return false;
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ':') return false;
      ++pos_;
      JsonValue member;
      if (!Value(member)) return false;
      // Members keep the order of the text, and a repeated name is stored again; lookups find the
      // first.
      value.Members.emplace_back(std::move(name), std::move(member));
      SkipBlanks();
      if (pos_ >= text_.size()) return false;
      // The character is consumed by this test, so the next line looks back one place to see
      // whether it was a comma.
      if (text_[pos_++] == '}') return true;
      if (text_[pos_ - 1] != ',') return false;
    }
  }

  bool Array(JsonValue& value) {
    value.Type = JsonValue::Kind::Array;
    ++pos_;
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      JsonValue item;
      if (!Value(item)) return false;
      value.Items.push_back(std::move(item));
      SkipBlanks();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_++] == ']') return true;
      if (text_[pos_ - 1] != ',') return false;
    }
  }

  static void PutUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool HexQuad(unsigned long& code) {
    if (pos_ + 4 > text_.size()) return false;
    char* end = nullptr;
    const std::string digits = text_.substr(pos_, 4);
    code = std::strtoul(digits.c_str(), &end, 16);
    // strtoul stops at the first character that is no hex digit, so "12G4" leaves end short of the
    // fourth place and is refused.
    if (end != digits.c_str() + 4) return false;
    pos_ += 4;
    return true;
  }

  bool String(std::string& out) {
    ++pos_;  // the opening quote
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char escape = text_[pos_++];
      switch (escape) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          unsigned long code = 0;
          if (!HexQuad(code)) return false;
          // A high surrogate is followed by its low half.
          if (code >= 0xD800 && code < 0xDC00 && text_.compare(pos_, 2, "\\u") == 0) {
            pos_ += 2;
            unsigned long low = 0;
            if (!HexQuad(low)) return false;
            // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          PutUtf8(out, code);
          break;
        }
        default:
          // An escaped quote, backslash or slash stands for itself.
          out += escape;
          break;
      }
    }
    return false;
  }

  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace

// The reference points into this tree and is good only as long as the tree is. Anything but an
// object has no members and yields the null value, so lookups can be chained. A member that holds
// null looks the same as an absent one; Has tells them apart.
const JsonValue& JsonValue::operator[](const std::string& name) const {
  for (const auto& [key, value] : Members)
    if (key == name) return value;
  return NullValue;
}

bool JsonValue::Has(const std::string& name) const {
  for (const auto& member : Members)
    if (member.first == name) return true;
  return false;
}

// Converts the leading whole number of the stored text, so "12.5" gives 12.
long long JsonValue::AsInteger() const { return Type == Kind::Number ? std::atoll(Text.c_str()) : 0; }

std::optional<JsonValue> ParseJson(const std::string& text) { return JsonParser(text).Document(); }
