// The generated data behind the table encodings: the upper halves of the
// single-byte code pages (text/code_page_tables.cpp, written by
// tools/generators/make_code_page_tables.py).
#pragma once

#include <cstddef>
#include <cstdint>

struct SingleBytePage {
  uint16_t Number;            // the code page's number (28591 for ISO 8859-1)
  const char* Name;           // as --check names it: "1251 (Windows Cyrillic)", "KOI8-R", "ISO-8859-2"
  const char16_t* UpperHalf;  // 128 code points of bytes 80h-FFh; 0 where the page has none
};
extern const SingleBytePage SingleBytePages[];
extern const size_t SingleBytePageCount;
