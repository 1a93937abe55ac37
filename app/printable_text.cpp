// Escaping the bytes a terminal could take as controls.
#include "app/printable_text.h"

#include <cstdint>
#include <string_view>

#include "platform/code_page.h"

namespace {

void AppendEscaped(std::string& out, uint8_t byte) {
  const char* const digits = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

// Characters that draw nothing and yet change what a terminal shows: the
// bidirectional embeddings, overrides and isolates (which reorder the rest
// of the line, so a name can read as another), the zero-width characters
// and joiners, the line and paragraph separators, the byte-order mark and
// the soft hyphen.
bool IsInvisibleFormatCharacter(uint32_t codePoint) {
  return (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069) ||
         (codePoint >= 0x200B && codePoint <= 0x200F) || codePoint == 0x061C || codePoint == 0x2028 ||
         codePoint == 0x2029 || codePoint == 0xFEFF || codePoint == 0x00AD;
}

// The length of the well-formed UTF-8 sequence of a printable character
// that starts at bytes[at], or 0 (a malformed or cut sequence, a C1 control,
// an invisible format character).
size_t PrintableSequence(const std::string& bytes, size_t at) {
  const Utf8Step step = ReadUtf8(std::string_view(bytes).substr(at));
  if (step.Length < 2 || step.CodePoint < 0xA0 || IsInvisibleFormatCharacter(step.CodePoint)) return 0;
  return step.Length;
}

}  // namespace

std::string PrintableText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    const size_t length = byte >= 0x80 ? PrintableSequence(bytes, i) : 0;
    if (length > 0) {
      out.append(bytes, i, length);
      i += length;
    } else {
      AppendEscaped(out, byte);
      ++i;
    }
  }
  return out;
}
