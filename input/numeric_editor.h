// The numeric line editor: a decimal number edited right-aligned in a field
// the way a pocket calculator takes it.
#pragma once

#include <cstdint>

#include "text/keys.h"
#include "text/text_utils.h"

// Both 0 in the program; tests turn them on.
// ClearOnFirstDigit: a first key that reaches PutDigit throws the old text away.
// NumberCursorMove: Left and Right move the cursor within the text.
extern uint8_t ClearOnFirstDigit;
extern uint8_t NumberCursorMove;

// Edits value at (column, row) of the console window (1-based): prompt in
// promptAttr, then the number right-aligned in width columns in valueAttr.
// Typing always inserts; at most width characters, one point (refused when
// decimals is 0), at most decimals characters after it, a leading '-' when
// isSigned. Returns the key that ended editing (Enter, Esc, an exit key with
// exitOnKeys, Left / Right with leaveOnEdge). An empty or lone "-" result
// becomes "0"; value receives it unless the key is Esc. With
// NumberCursorMove, Home and End move the cursor to the first character and
// to the last column; with leaveOnEdge they end editing when it cannot move.
// REQUIRES: value has at most width characters.
KeyCode EditNumber(uint8_t column, uint8_t row, uint8_t width, const Text& prompt, Text& value, uint8_t decimals,
                   uint8_t promptAttr, uint8_t valueAttr, bool isSigned, bool exitOnKeys, bool leaveOnEdge);
