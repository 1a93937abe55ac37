// The masked line editor: one line of text edited in place inside the
// console window under a template (EditMask), one mask character per field
// position:
//   '0'..'9'  a digit from '0' up to that digit
//   'A' / 'a' a Latin letter, stored upper / lower case
//   'Z'       any character a user types: not 00h-1Fh nor 7Fh (keys without
//             a character and control keys are ignored)
//   other     a fixed character: any entry stores the mask character itself;
//             a typed digit then goes on into the next digit position (over
//             fixed characters, not over a letter or 'Z' position)
#pragma once

#include <cstdint>

#include "screen/table_text.h"
#include "text/keys.h"
#include "text/text_utils.h"

using EditMask = Text;

// How EditMasked edits one field. Columns and rows are those of the console
// window, 1-based.
struct MaskedEditOptions {
  uint8_t Column = 1;  // where the prompt starts; the field follows it
  uint8_t Row = 1;
  uint8_t Width = 0;   // the field's positions
  EditMask Mask = {};  // one character per position, at least Width of them
  Text Prompt = {};    // written before the field (the program writes none)
  uint8_t PromptAttr = 0;
  uint8_t ValueAttr = 0;     // the field's attribute
  bool FreeEdit = false;     // the insert state, Backspace and Del work
  bool FreeCursor = false;   // Right may move past the end of the text
  bool ExitOnKeys = false;   // an exit key (IsExitKey) ends editing
  bool LeaveOnEdge = false;  // Left, Right, Home, End at an edge end editing
  // The value's characters: the PC's own, or a table's (screen/table_text.h),
  // each character one position however many bytes it is stored in. A typed
  // character the value's code page lacks, or the screen cannot show, is
  // refused with the bell.
  CharacterSet Characters = PcCharacters;
  uint16_t StoredLimit = 0;  // the most bytes the stored value may take; 0: Width
  // A key that blanks the field: every position but the mask's fixed
  // characters becomes a blank and the cursor goes to the first one. 0: none.
  KeyCode BlankKey = 0;
  // The value's positions when it has more than the field's Width columns
  // (0: Width). The field then shows Width of them as a window that follows
  // the cursor, with a mark in the column just before it (11h) and just
  // after it (10h) while there is more text that way; the caller keeps those
  // two columns free. Every rule holds in positions of the value: Home goes
  // to the first, End to the farthest Right could reach, a full value
  // refuses in the insert state. The mask has at least Length characters.
  uint16_t Length = 0;
};

// Edits value under options: writes the prompt in PromptAttr, then the
// field of Width positions in ValueAttr, and reads keys until Enter or Esc
// (or an exit key with ExitOnKeys, or Left / Right at an edge with
// LeaveOnEdge). Returns the key that ended editing; value receives the
// edited text unless that key is Esc. Every call starts in the insert state
// (sets the BIOS Insert bit); FreeEdit enables the insert state, Backspace
// and Del; FreeCursor lets Right move past the end of the text. Home moves
// to the first column and End to the farthest column Right could reach;
// with LeaveOnEdge, either ends editing when the cursor already stands there.
// REQUIRES: Mask has at least max(Width, Length) characters; value at most
// that many.
KeyCode EditMasked(Text& value, const MaskedEditOptions& options);

// The two presets take what the masked editor takes, less what they fix.
struct TextEditOptions {
  uint8_t Column = 1;
  uint8_t Row = 1;
  uint8_t Width = 0;
  Text Prompt = {};
  uint8_t PromptAttr = 0;
  uint8_t ValueAttr = 0;
  bool ExitOnKeys = false;
  bool LeaveOnEdge = false;
  CharacterSet Characters = PcCharacters;
  uint16_t StoredLimit = 0;
  uint16_t Length = 0;  // as MaskedEditOptions::Length
};

struct DateEditOptions {
  uint8_t Column = 1;
  uint8_t Row = 1;
  Text Prompt = {};
  uint8_t PromptAttr = 0;
  uint8_t ValueAttr = 0;
  bool ExitOnKeys = false;
  bool LeaveOnEdge = false;
  KeyCode BlankKey = 0;  // blanks the date to "  /  /  "
};

// MM/DD/YY under the mask "19/39/99": width 8, no free editing, free cursor.
KeyCode EditDate(Text& value, const DateEditOptions& options);

// Free text of Width characters: mask of 'Z's, free editing, free cursor.
KeyCode EditText(Text& value, const TextEditOptions& options);

// True for the keys that end editing when exitOnKeys is on (shared with the
// numeric editor): Tab, Shift-Tab, Up, Down, PgUp, PgDn, Home, End, F1-F10,
// Alt-F1..Alt-F10, Alt-1..Alt-0, Alt-X.
bool IsExitKey(KeyCode key);

// Shared with the numeric editor: writes prompt at (column, row) in
// promptAttr and then shownField in valueAttr (its bytes as cells, controls as
// their glyphs), both in characters; returns the field's first column (where
// the prompt ended). Console.Attribute is valueAttr afterwards.
int WritePromptAndField(uint8_t column, uint8_t row, const Text& prompt, uint8_t promptAttr, const Text& shownField,
                        uint8_t valueAttr, CharacterSet characters = PcCharacters);
