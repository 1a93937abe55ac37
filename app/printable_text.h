// Texts from the command line or from a file made safe to print on a
// terminal: nothing in them can act as a control sequence.
#pragma once

#include <string>

// The bytes as they are where they are printable ASCII or well-formed UTF-8
// of a printable character (U+00A0 and up); every other byte (controls,
// DEL, C1 controls, stray or overlong UTF-8, and each byte of the
// characters that draw nothing but reorder or hide text: U+202A-202E,
// U+2066-2069, U+200B-200F, U+061C, U+2028, U+2029, U+FEFF, U+00AD) as \xNN.
std::string PrintableText(const std::string& bytes);
