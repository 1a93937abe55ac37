// The PC character set as the terminal shows it: each screen byte through
// code page 866 (or 437) to a Unicode glyph, and the way back for typed
// characters and for UTF-8 texts such as file names; which characters a
// terminal draws in one column; reading and writing UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class CodePage : uint8_t { Cp866, Cp437 };

// Code page 866 unless the environment variable DORVEX_CODEPAGE is "437".
// Read once, on the first call.
CodePage ActiveCodePage();
// The active code page's number: 866 or 437.
uint16_t ActiveCodePageNumber();

// The glyph of a screen byte. 0x00 is a blank, 0x01-0x1F and 0x7F are the
// PC glyphs (smileys, arrows, the house), 0x20-0x7E ASCII, 0x80-0xFF the
// code page's letters and line drawing. Never a control character.
char32_t GlyphFor(uint8_t byte, CodePage codePage);

// The glyph of a video cell: its table character (bits 16-31) when it has
// one, otherwise GlyphFor its character byte.
char32_t GlyphOfCell(uint32_t cell, CodePage codePage);

// True for the characters a terminal draws in exactly one column: printing
// characters of the Basic Multilingual Plane that are neither wide (CJK),
// nor combining, nor controls, formats, private or unassigned.
bool ShowsInOneColumn(char32_t codePoint);

// The screen byte whose glyph is this code point, for bytes 0x01-0xFF;
// nothing when the code page has no such character.
std::optional<uint8_t> CodePageByteFor(char32_t codePoint, CodePage codePage);

// A UTF-8 text turned into code-page bytes: characters the code page has
// become their byte (ASCII as itself), every other character and every
// malformed sequence becomes one '?'.
std::string CodePageTextFromUtf8(std::string_view utf8, CodePage codePage);

// Appends the UTF-8 form of a code point (replacement character for values
// that are not Unicode scalar values).
void AppendUtf8(std::string& out, char32_t codePoint);

// Reads one UTF-8 sequence from the front of bytes. Complete: the code point
// and its length. Incomplete but valid so far: length 0. Malformed (bad lead
// or continuation byte, overlong form, surrogate, beyond U+10FFFF): length 1
// and code point 0xFFFD, so the caller can skip one byte.
struct Utf8Step {
  char32_t CodePoint;
  size_t Length;
};
Utf8Step ReadUtf8(std::string_view bytes);
