// A small JSON reader for what the interop tests' Python helper prints:
// objects, arrays, strings (UTF-8 out, \u escapes with surrogate pairs),
// numbers kept as their text, true, false and null.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind Type = Kind::Null;
  bool Boolean = false;
  std::string Text;  // a string's UTF-8 bytes, or a number as written
  std::vector<JsonValue> Items;
  std::vector<std::pair<std::string, JsonValue>> Members;

  bool IsNull() const { return Type == Kind::Null; }
  bool IsString() const { return Type == Kind::String; }
  // The member called name; a null value when there is none.
  const JsonValue& operator[](const std::string& name) const;
  bool Has(const std::string& name) const;
  // A number member as an integer (0 when it is not a number).
  long long AsInteger() const;
};

// The value the whole text holds; nothing when it is not well-formed JSON.
std::optional<JsonValue> ParseJson(const std::string& text);
