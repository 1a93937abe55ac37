// The numeric line editor: a decimal number edited right-aligned in a field
// the way a pocket calculator takes it.
#pragma once

#include <cstdint>

#include "text/keys.h"
#include "text/text_utils.h"

// How EditNumber edits one number. Columns and rows are those of the
// console window, 1-based.
struct NumberEditOptions {
  uint8_t Column = 1;  // where the prompt starts; the field follows it
  uint8_t Row = 1;
  uint8_t Width = 0;     // the field's columns and the text's longest length
  uint8_t Decimals = 0;  // characters after the point; 0 refuses the point
  bool Signed = false;   // a leading '-' may be typed
  Text Prompt = {};      // written before the field (the program writes none)
  uint8_t PromptAttr = 0;
  uint8_t ValueAttr = 0;     // the field's attribute
  bool ExitOnKeys = false;   // an exit key (IsExitKey) ends editing
  bool LeaveOnEdge = false;  // Left, Right (and Home, End with CursorMove) at an edge end editing
  // Two modes the program leaves off; the tests turn them on.
  bool ClearOnFirstDigit = false;  // a first key that reaches the digit entry throws the old text away
  bool CursorMove = false;         // Left and Right move the cursor within the text
};

// Edits value under options: the prompt in PromptAttr, then the number
// right-aligned in Width columns in ValueAttr. Typing always inserts; at
// most Width characters, one point (refused when Decimals is 0), at most
// Decimals characters after it, a leading '-' when Signed. Returns the key
// that ended editing (Enter, Esc, an exit key with ExitOnKeys, Left / Right
// with LeaveOnEdge). An empty or lone "-" result becomes "0"; value receives
// it unless the key is Esc. With CursorMove, Home and End move the cursor to
// the first character and to the last column; with LeaveOnEdge they end
// editing when it cannot move.
// REQUIRES: value has at most Width characters.
KeyCode EditNumber(Text& value, const NumberEditOptions& options);
