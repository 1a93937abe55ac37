// The generated data behind the screen's characters: the upper halves of
// the screen's code pages and the characters a terminal shows in one column
// (platform/glyph_tables.cpp, written by
// tools/generators/make_code_page_tables.py).
#pragma once

#include <cstddef>

// The code points of bytes 80h-FFh in code pages 437 and 866. The table
// encodings of the same numbers use these very arrays.
extern const char16_t Cp437UpperHalf[128];
extern const char16_t Cp866UpperHalf[128];

// Inclusive ranges of Basic Multilingual Plane characters from U+0020 on
// that take one terminal column and print something: not combining marks,
// controls, formats, surrogates, private use, unassigned, wide or fullwidth.
// Ascending and disjoint.
struct OneColumnRange {
  char16_t First;
  char16_t Last;
};
extern const OneColumnRange OneColumnRanges[];
extern const size_t OneColumnRangeCount;
