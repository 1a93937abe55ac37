// Outside texts through the active code page.
#include "platform/display_text.h"

#include "platform/terminal/code_page.h"

std::string ScreenTextFromUtf8(const std::string& utf8) { return CodePageTextFromUtf8(utf8, ActiveCodePage()); }
