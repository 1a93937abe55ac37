// The character set of the user's locale (LC_CTYPE from the environment):
// whether the editor can draw in it, and text put into it for what is
// printed outside the editor's screen.
#pragma once

#include <string>

// True when the locale's character set is UTF-8, or ASCII (the C and POSIX
// locales, where the editor draws in UTF-8 as before): every other set
// (ISO-8859-1 under `xterm +u8` or luit, KOI8-R ...) would show the UTF-8
// screen garbled, and the editor does not start there.
bool LocaleTakesUtf8();

// A UTF-8 text for a terminal in the locale's character set: unchanged where
// LocaleTakesUtf8; otherwise each character the locale's set has as itself,
// the line-drawing characters as '-', '|' and '+', blocks as '#', and every
// other character as '?', so that no byte of the UTF-8 form (C1 controls
// among them, in ISO-8859-1) reaches the terminal.
std::string InLocaleCharacters(const std::string& utf8);
