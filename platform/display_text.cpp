// Outside texts through the active code page.
#include "platform/display_text.h"

#include <cstdint>

#include "platform/code_page.h"

std::string ScreenTextFromUtf8(const std::string& utf8) {
  std::string text = CodePageTextFromUtf8(utf8, ActiveCodePage());
  // A file name may hold any byte but '/' and zero; written through the
  // console, a line feed or carriage return in it would break the line it
  // stands in, and a bell would ring.
  for (char& ch : text) {
    if (static_cast<uint8_t>(ch) < 0x20) ch = '?';
  }
  return text;
}
