// Writing export lines: CSV quoting and JSON string escapes.
#include "app/export_format.h"

#include <algorithm>
#include <cstdint>

namespace {

const char* const HexDigits = "0123456789abcdef";

// The length of the UTF-8 sequence led by byte (1 for ASCII and for bytes
// that lead none: values arrive well-formed).
size_t SequenceLength(uint8_t byte) {
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

// A C1 control (U+0080..U+009F) is C2 80..C2 9F in UTF-8.
bool IsC1Control(std::string_view text, size_t at) {
  return static_cast<uint8_t>(text[at]) == 0xC2 && at + 1 < text.size() &&
         static_cast<uint8_t>(text[at + 1]) >= 0x80 && static_cast<uint8_t>(text[at + 1]) <= 0x9F;
}

void AppendJsonEscape(uint32_t codePoint, std::string& out) {
  out += "\\u00";
  out += HexDigits[(codePoint >> 4) & 0x0F];
  out += HexDigits[codePoint & 0x0F];
}

void AppendCsvEscape(uint32_t codePoint, std::string& out) {
  out += "\\x";
  out += HexDigits[(codePoint >> 4) & 0x0F];
  out += HexDigits[codePoint & 0x0F];
}

void AppendJsonString(std::string_view text, bool escapeControls, std::string& out) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || (escapeControls && byte == 0x7F)) {
          AppendJsonEscape(byte, out);
        } else if (escapeControls && IsC1Control(text, i)) {
          AppendJsonEscape(static_cast<uint8_t>(text[i + 1]), out);
          i += 2;
          continue;
        } else {
          const size_t length = std::min(SequenceLength(byte), text.size() - i);
          out.append(text.substr(i, length));
          i += length;
          continue;
        }
    }
    ++i;
  }
  out += '"';
}

bool NeedsQuotes(std::string_view text) { return text.find_first_of(",\"\r\n") != std::string_view::npos; }

void AppendCsvText(std::string_view text, bool escapeControls, std::string& out) {
  const bool quoted = NeedsQuotes(text);
  if (quoted) out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '"') {
      out += "\"\"";
    } else if (escapeControls && (byte < 0x20 || byte == 0x7F)) {
      AppendCsvEscape(byte, out);
    } else if (escapeControls && IsC1Control(text, i)) {
      AppendCsvEscape(static_cast<uint8_t>(text[i + 1]), out);
      i += 2;
      continue;
    } else {
      out += static_cast<char>(byte);
    }
    ++i;
  }
  if (quoted) out += '"';
}

void AppendJsonValue(const FieldValue& value, bool escapeControls, std::string& out) {
  switch (value.Type) {
    case ValueType::Null:
      out += "null";
      return;
    case ValueType::String:
      AppendJsonString(value.Text, escapeControls, out);
      return;
    case ValueType::Number:
    case ValueType::Boolean:
      out += value.Text;
      return;
  }
}

}  // namespace

void AppendHeaderLine(const ExportLayout& layout, std::string& out) {
  if (layout.Form != ExportForm::Csv) return;
  for (size_t i = 0; i < layout.Names.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvText(layout.Names[i], layout.EscapeControls, out);
  }
  out += "\r\n";
}

void AppendRecordLine(const ExportLayout& layout, const std::vector<FieldValue>& values, std::string& out) {
  if (layout.Form == ExportForm::Csv) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out += ',';
      if (values[i].Type != ValueType::Null) AppendCsvText(values[i].Text, layout.EscapeControls, out);
    }
    out += "\r\n";
    return;
  }
  out += '{';
  for (size_t i = 0; i < values.size() && i < layout.Names.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(layout.Names[i], layout.EscapeControls, out);
    out += ':';
    AppendJsonValue(values[i], layout.EscapeControls, out);
  }
  out += "}\n";
}
