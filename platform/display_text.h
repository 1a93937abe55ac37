// Outside texts (the command line's file name, typed as UTF-8 in a Linux
// terminal) in the PC character set the screen shows.
#pragma once

#include <string>

// Each character of a UTF-8 text as the screen byte of the active code page
// (code page 866, or 437 with DORVEX_CODEPAGE=437): ASCII stays itself,
// Cyrillic letters become their code-page bytes, and every character the
// code page lacks, like every byte that is not UTF-8, shows as one '?'.
std::string ScreenTextFromUtf8(const std::string& utf8);
