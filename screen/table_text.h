// Text of the table on the screen. Code that writes field text selects the
// table's character set for each write (CellBuffer's Characters, the
// console's writes take it as an argument); every stored character then
// becomes one cell: a character the PC's set has as its PC byte, any other
// character that takes one terminal column as a cell of the second
// character set (TableGlyphCell), and everything that cannot be shown - a
// byte that is no character, a UTF-8 sequence cut short, a wide (CJK),
// combining or control character outside the PC's set - as one replacement
// cell (U+FFFD). Bytes below 80h are the PC's own in every character set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/direct_screen.h"
#include "text/table_encoding.h"
#include "text/text_utils.h"

// Null: the PC's own characters, one byte a cell (the program's texts).
using CharacterSet = const TableEncoding*;
constexpr CharacterSet PcCharacters = nullptr;
// A single-byte page with this number may change between two writes (a line
// editor's own alphabet), so nothing of it is kept.
constexpr uint16_t ChangingPageNumber = 0;

// Why a stored text cannot be shown as it is.
enum class ShowFault : uint8_t { None, NotInPage, Malformed, Cut, NoTerminalForm };

// The character of text at byte position at (< text.size()) as its cell.
struct ShownCharacter {
  Cell Shown;
  size_t Length;  // bytes it takes in the text, at least 1
  ShowFault Fault;
};
ShownCharacter ShowCharacterAt(const Text& text, size_t at, CharacterSet characters, uint8_t attribute);

// For a single-byte page, its 256 cells in attribute 0 (a byte's cell is
// entry byte, the attribute to be or-ed in above bit 8); null for the PC's
// own characters, UTF-8 and a changing page. Valid until the next call.
const Cell* SingleByteCells(CharacterSet characters);

// The cell a character takes (faithful unless it is U+FFFD's replacement
// for a character without a one-column form).
Cell CellForCharacter(char32_t codePoint, uint8_t attribute);

// Cells the text takes.
size_t ShownWidth(const Text& text, CharacterSet characters);
// The text's first characters that take at most width cells; a character is
// never split.
Text CutToWidth(const Text& text, size_t width, CharacterSet characters);
// Blanks added until the text takes width cells (never shortened).
Text PadToWidth(const Text& text, size_t width, CharacterSet characters);
// PutCentred (screen/direct_screen.h) for a text in characters: cut to
// width cells, a character never split, each character its cell.
void PutCentredText(uint8_t column, uint8_t row, uint8_t width, const Text& text, CharacterSet characters,
                    uint8_t attribute);
// The first reason the text cannot be shown faithfully; None when it can.
ShowFault FirstShowFault(const Text& text, CharacterSet characters);
