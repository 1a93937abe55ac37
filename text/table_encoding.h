// How a table stores its text: one of the single-byte code pages (866,
// 1251, 1252, 850...) or UTF-8, found by number or by the names a command
// line or a .cpg file gives; the language driver byte of a table's header;
// stored characters read one at a time and typed characters stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TableEncoding {
  uint16_t Number;            // the code page's number; 65001 for UTF-8
  const char* Name;           // as --check names it: "1251 (Windows Cyrillic)", "KOI8-R", "ISO-8859-2"
  const char16_t* UpperHalf;  // single-byte pages: bytes 80h-FFh (0: none); null for UTF-8
  bool IsUtf8() const { return UpperHalf == nullptr; }
};

constexpr uint16_t Utf8CodePage = 65001;
// The code page of a table that names none: the screen's own (866, or 437
// with DORVEX_CODEPAGE=437), so such a table's bytes show as the screen's
// characters, as they always have.
uint16_t DefaultCodePage();

// The encoding of a code page number; null when the program has none.
const TableEncoding* EncodingOfNumber(uint32_t number);
// The encoding a name stands for, in any case, blanks, '-' and '_' ignored:
// a number ("866", "1251"), with a prefix ("cp1251", "ANSI 1251", "OEM 866",
// "windows-1252", "IBM850"), UTF-8 ("utf-8", "UTF8"), ISO 8859 ("88591",
// "8859_5", "ISO-8859-1", "latin1"), "KOI8-R", "LDID/201" (a language
// driver byte in decimal), as command lines and .cpg files of GDAL and
// shapelib give them. Null when the name is unknown.
const TableEncoding* EncodingNamed(std::string_view name);

// The code page a language driver byte (header byte 29) documents; 0 for
// bytes with no documented code page (0 included, "not set").
uint16_t CodePageOfLanguageDriver(uint8_t languageDriver);

// One character at the front of stored bytes (not empty). Fault says why it
// cannot be shown as it is: a byte the code page has no character for, a
// byte that is not UTF-8 (Length 1), a UTF-8 sequence the bytes end inside
// (Length: all that is left). CodePoint is U+FFFD then.
enum class CharacterFault : uint8_t { None, NotInPage, Malformed, Cut };
struct StoredCharacter {
  char32_t CodePoint;
  size_t Length;
  CharacterFault Fault;
};
StoredCharacter ReadStoredCharacter(const TableEncoding& encoding, std::string_view bytes);

// Appends the stored form of a character; false, nothing appended, when the
// encoding has no such character.
bool AppendStoredCharacter(const TableEncoding& encoding, char32_t codePoint, std::string& out);

// A whole UTF-8 text in the encoding; false when any character is missing
// from it or the text is not UTF-8 (out is then unspecified).
bool StoredTextFromUtf8(const TableEncoding& encoding, std::string_view utf8, std::string& out);
