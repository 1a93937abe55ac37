// Outside texts (the command line's file name, typed as UTF-8 in a Linux
// terminal) in the PC character set the screen shows.
#pragma once

#include <string>

// Each character of a UTF-8 text as the screen byte of the active code page
// (code page 866, or 437 with DORVEX_CODEPAGE=437): ASCII stays itself,
// Cyrillic letters become their code-page bytes, and every character the
// code page lacks, like every byte that is not UTF-8, shows as one '?'. So
// does every character that would become a byte below 20h - a control
// character, or a PC glyph sharing its byte - since the console acts on
// some of those (bell, backspace, line feed, carriage return).
std::string ScreenTextFromUtf8(const std::string& utf8);
