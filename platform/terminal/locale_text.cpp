// The locale's character set, read through LC_CTYPE and put back as it was.
#include "platform/terminal/locale_text.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/code_page.h"

namespace {

// Runs with LC_CTYPE taken from the environment, then puts back the one in
// force before.
template <typename Action>
auto WithEnvironmentCharacterType(Action action) {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // The name is copied because the next setlocale call may overwrite the string that current
  // points to.
  const std::string before = current != nullptr ? current : "C";
  std::setlocale(LC_CTYPE, "");  // an unknown locale leaves C in force
  auto result = action();
  std::setlocale(LC_CTYPE, before.c_str());
  return result;
}

// Answers for the LC_CTYPE in force at the call, so it has to run inside
// WithEnvironmentCharacterType to describe the user's locale.
bool CodesetTakesUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
         std::strcmp(codeset, "ASCII") == 0;
}

// The line-drawing and block characters in ASCII.
char AsciiDrawing(char32_t codePoint) {
  switch (codePoint) {
    case U'\u2500':
    case U'\u2501':
    case U'\u2550':
      return '-';
    case U'\u2502':
    case U'\u2503':
    case U'\u2551':
      return '|';
    default:
      break;
  }
  // The straight lines have already returned, so corners, tees and crossings end here: U+250C
  // gives '+'.
  if (codePoint >= 0x2500 && codePoint <= 0x257F) return '+';
  if ((codePoint >= 0x2580 && codePoint <= 0x259F) || codePoint == 0x25A0) return '#';
  return '?';
}

}  // namespace

bool LocaleTakesUtf8() { return WithEnvironmentCharacterType(CodesetTakesUtf8); }

std::string InLocaleCharacters(const std::string& utf8) {
  // The whole conversion shares one locale switch, since wcrtomb encodes for the LC_CTYPE in
  // force.
  return WithEnvironmentCharacterType([&utf8]() {
    if (CodesetTakesUtf8()) return utf8;
    std::string text;
    std::string_view rest = utf8;
    while (!rest.empty()) {
      const Utf8Step step = ReadUtf8(rest);
      // A step of length 0 gives no character; taking one byte anyway keeps the loop moving, and
      // that byte becomes one '?'.
      const size_t length = step.Length == 0 ? 1 : step.Length;
      rest.remove_prefix(length);
      if (step.Length != 0 && step.CodePoint < 0x80) {
        text.push_back(static_cast<char>(step.CodePoint));
        continue;
      }
      char bytes[MB_LEN_MAX];
      std::mbstate_t state{};
      // U+0080 to U+009F count as failed without asking wcrtomb, which could encode them as
      // control bytes: U+0085 ends up as '?'. The state starts fresh for each character, so a
      // failed conversion cannot affect the next.
      const size_t written = step.Length == 0 || (step.CodePoint >= 0x80 && step.CodePoint < 0xA0)
                                 ? static_cast<size_t>(-1)
                                 : std::wcrtomb(bytes, static_cast<wchar_t>(step.CodePoint), &state);
      if (written == static_cast<size_t>(-1) || written == 0) {
        text.push_back(step.Length == 0 ? '?' : AsciiDrawing(step.CodePoint));
      } else {
        text.append(bytes, written);
      }
    }
    return text;
  });
}
