// Writing export lines: CSV quoting and JSON string escapes. A value is
// scanned once for the bytes its form must treat; most values have none and
// are copied whole.
#include "app/export_format.h"

#include <array>
#include <cstdint>

#include "text/byte_scan.h"

namespace {

const char* const HexDigits = "0123456789abcdef";

// What a byte of a value asks of each form.
enum ByteClass : uint8_t {
  Plain = 0,
  CsvQuote = 1,        // , " CR LF: the CSV field is quoted
  JsonEscape = 2,      // " \ and C0 controls: JSON escapes them
  TerminalEscape = 4,  // C0 controls, DEL, and C2 (the lead byte of C1 controls)
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int byte = 0; byte < 0x20; ++byte) classes[byte] = JsonEscape | TerminalEscape;
  classes['\r'] |= CsvQuote;
  classes['\n'] |= CsvQuote;
  classes[','] = CsvQuote;
  classes['"'] = CsvQuote | JsonEscape;
  classes['\\'] = JsonEscape;
  classes[0x7F] = TerminalEscape;
  classes[0xC2] = TerminalEscape;
  return classes;
}
constexpr std::array<uint8_t, 256> Classes = MakeClasses();

// The classes of all the value's bytes together.
uint8_t ClassesOf(std::string_view text) {
  uint8_t all = 0;
  for (const char ch : text) all |= Classes[static_cast<uint8_t>(ch)];
  return all;
}

// A C1 control (U+0080..U+009F) is C2 80..C2 9F in UTF-8.
bool IsC1Control(std::string_view text, size_t at) {
  return static_cast<uint8_t>(text[at]) == 0xC2 && at + 1 < text.size() && static_cast<uint8_t>(text[at + 1]) >= 0x80 &&
         static_cast<uint8_t>(text[at + 1]) <= 0x9F;
}

void AppendHex(const char* lead, uint8_t code, ExportBuffer& out) {
  out.Put(lead);
  out.Put(HexDigits[code >> 4]);
  out.Put(HexDigits[code & 0x0F]);
}

void AppendJsonString(std::string_view text, bool escapeControls, ExportBuffer& out) {
  out.Put('"');
  const uint8_t mask = JsonEscape | (escapeControls ? TerminalEscape : 0);
  if (IsPlainAsciiWithout(text, '"', '\\', '"') || (ClassesOf(text) & mask) == 0) {
    out.Put(text);
    out.Put('"');
    return;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if ((Classes[byte] & mask) == 0) {
      out.Put(static_cast<char>(byte));
    } else if (byte == '"') {
      out.Put("\\\"");
    } else if (byte == '\\') {
      out.Put("\\\\");
    } else if (byte == '\n') {
      out.Put("\\n");
    } else if (byte == '\r') {
      out.Put("\\r");
    } else if (byte == '\t') {
      out.Put("\\t");
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHex("\\u00", byte, out);
    } else if (IsC1Control(text, i)) {
      AppendHex("\\u00", static_cast<uint8_t>(text[++i]), out);
    } else {
      out.Put(static_cast<char>(byte));  // C2 leading a letter (U+00A0..U+00BF)
    }
  }
  out.Put('"');
}

void AppendCsvText(std::string_view text, bool escapeControls, ExportBuffer& out) {
  if (IsPlainAsciiWithout(text, ',', '"', '"')) {
    out.Put(text);
    return;
  }
  const uint8_t classes = ClassesOf(text);
  const uint8_t escapes = escapeControls ? TerminalEscape : 0;
  if ((classes & (CsvQuote | escapes)) == 0) {
    out.Put(text);
    return;
  }
  const bool quoted = (classes & CsvQuote) != 0;
  if (quoted) out.Put('"');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '"') {
      out.Put("\"\"");
    } else if ((Classes[byte] & escapes) == 0) {
      out.Put(static_cast<char>(byte));
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHex("\\x", byte, out);
    } else if (IsC1Control(text, i)) {
      AppendHex("\\x", static_cast<uint8_t>(text[++i]), out);
    } else {
      out.Put(static_cast<char>(byte));
    }
  }
  if (quoted) out.Put('"');
}

}  // namespace

void AppendHeaderLine(const ExportLayout& layout, ExportBuffer& out) {
  if (layout.Form != ExportForm::Csv) return;
  for (size_t i = 0; i < layout.Names.size(); ++i) {
    if (i > 0) out.Put(',');
    AppendCsvText(layout.Names[i], layout.EscapeControls, out);
  }
  out.Put("\r\n");
}

void AppendValue(const ExportLayout& layout, size_t column, const ValueView& value, ExportBuffer& out) {
  if (layout.Form == ExportForm::Csv) {
    if (column > 0) out.Put(',');
    if (value.Type == ValueType::String && !value.Plain) {
      AppendCsvText(value.Text, layout.EscapeControls, out);
    } else if (value.Type != ValueType::Null) {
      out.Put(value.Text);
    }
    return;
  }
  out.Put(column == 0 ? '{' : ',');
  out.Put(layout.JsonNames[column]);
  switch (value.Type) {
    case ValueType::Null:
      out.Put("null");
      return;
    case ValueType::String:
      if (value.Plain) {
        out.Put('"');
        out.Put(value.Text);
        out.Put('"');
      } else {
        AppendJsonString(value.Text, layout.EscapeControls, out);
      }
      return;
    case ValueType::Number:
    case ValueType::Boolean:
      out.Put(value.Text);
      return;
  }
}

void EndRecordLine(const ExportLayout& layout, ExportBuffer& out) {
  if (layout.Form == ExportForm::Csv) {
    out.Put("\r\n");
  } else {
    out.Put(layout.Names.empty() ? "{}\n" : "}\n");
  }
}

void PrepareLayout(ExportLayout& layout) {
  layout.JsonNames.clear();
  for (const std::string& name : layout.Names) {
    ExportBuffer key;
    AppendJsonString(name, layout.EscapeControls, key);
    key.Put(':');
    layout.JsonNames.emplace_back(key.Data(), key.Size());
  }
}
