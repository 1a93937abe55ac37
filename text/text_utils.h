// Texts and the small pure functions every part of the program shares:
// padding, trimming, repeated characters, case mapping (Latin and the
// Cyrillic letters of code page 866), byte areas read as text, integers
// written as text.
//
// A Text is a string of 8-bit characters of any length: screen text in the
// PC character set (code page 437 for frames, 866 for Cyrillic), or a
// table's stored bytes in the table's code page (a character field may hold
// more than 255, a file name too). The functions here cut what they build
// to MaxTextLength (255) characters.
#pragma once

#include <cstdint>
#include <string>

using Text = std::string;

constexpr size_t MaxTextLength = 255;

// Count copies of ch; empty when count is 0.
Text RepeatChar(char ch, uint8_t count);
// Blanks added on the right (PadRight) or left (PadLeft) up to width; a
// text already as long or longer comes back unchanged, never shortened.
Text PadRight(const Text& text, uint8_t width);
Text PadLeft(const Text& text, uint8_t width);
// Leading, then trailing blanks (20h only) removed.
Text TrimBlanks(const Text& text);

// The text when it has at most width characters, otherwise its last
// width - 3 characters after "...": a long path keeps the end that names
// the file. Width is at least 4.
Text EndOfText(const Text& text, uint8_t width);

char LowerCase(char ch);
char UpperCase(char ch);
bool IsLatinLetter(char ch);

// The bytes from bytes on, ending before the first zero byte, after maxLength
// bytes or at 255 characters, whichever comes first. Copied as they are.
Text TextFromBytes(const uint8_t* bytes, uint16_t maxLength);

// The value in radix (2 or more), exactly for every 32-bit value; a "-" in
// front of negative values; digits past 9 follow '9' in the character set.
Text IntToText(int32_t value, uint8_t radix);
