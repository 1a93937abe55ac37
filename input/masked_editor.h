// The masked line editor: one line of text edited in place inside the
// console window under a template (EditMask), one mask character per field
// position:
//   '0'..'9'  a digit from '0' up to that digit
//   'A' / 'a' a Latin letter, stored upper / lower case
//   'Z'       any character code, control characters and 0 included
//   other     a fixed character: any entry stores the mask character itself
#pragma once

#include <cstdint>

#include "text/keys.h"
#include "text/text_utils.h"

using EditMask = Text;

// Edits value at (column, row) of the console window (1-based): writes the
// prompt in promptAttr, then the field of width positions in valueAttr, and
// reads keys until Enter or Esc (or an exit key with exitOnKeys, or Left /
// Right at an edge with leaveOnEdge). Returns the key that ended editing;
// value receives the edited text unless that key is Esc. Every call starts
// in the insert state (sets the BIOS Insert bit); freeEdit enables the
// insert state, Backspace and Del; freeCursor lets Right move past the end
// of the text. Home moves to the first column and End to the farthest
// column Right could reach; with leaveOnEdge, either ends editing when the
// cursor already stands there.
// REQUIRES: mask has at least width characters; value at most width.
KeyCode EditMasked(uint8_t column, uint8_t row, uint8_t width, const Text& prompt, Text& value, const EditMask& mask,
                   uint8_t promptAttr, uint8_t valueAttr, bool freeEdit, bool freeCursor, bool exitOnKeys,
                   bool leaveOnEdge);

// MM/DD/YY under the mask "19/39/99": width 8, no free editing, free cursor.
KeyCode EditDate(uint8_t column, uint8_t row, const Text& prompt, Text& value, uint8_t promptAttr, uint8_t valueAttr,
                 bool exitOnKeys, bool leaveOnEdge);

// Free text of width characters: mask of 'Z's, free editing, free cursor.
KeyCode EditText(uint8_t column, uint8_t row, uint8_t width, const Text& prompt, Text& value, uint8_t promptAttr,
                 uint8_t valueAttr, bool exitOnKeys, bool leaveOnEdge);

// True for the keys that end editing when exitOnKeys is on (shared with the
// numeric editor): Tab, Shift-Tab, Up, Down, PgUp, PgDn, Home, End, F1-F10,
// Alt-F1..Alt-F10, Alt-1..Alt-0, Alt-X.
bool IsExitKey(KeyCode key);

// Shared with the numeric editor: writes prompt at (column, row) in
// promptAttr and then shownField in valueAttr; returns the field's first
// column (where the prompt ended).
int WritePromptAndField(uint8_t column, uint8_t row, const Text& prompt, uint8_t promptAttr, const Text& shownField,
                        uint8_t valueAttr);
