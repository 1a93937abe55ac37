// The masked line editor, its two presets (dates and free text) and the exit
// keys it shares with the numeric editor.
#include "input/masked_editor.h"

#include "platform/pc.h"
#include "screen/console.h"
#include "screen/direct_screen.h"

namespace {

const EditMask DateMask = "19/39/99";
constexpr uint8_t DateWidth = 8;

// The state of one edit. Columns are those of the console window, 1-based,
// held as int so that a field near column 255 cannot wrap around.
struct MaskedEdit {
  Text S;     // working text, never longer than Width
  int F = 1;  // first column of the field
  int L = 0;  // last column of the field
  int X = 1;  // cursor column, F..L
  uint8_t Width = 0;
  bool FreeEdit = false;
};

bool InsertStateOn() { return (KeyboardFlags & InsertBit) != 0; }

// The position in S (1-based) that the cursor stands on; it may lie past the
// end of S, never past the field.
size_t CursorPosition(const MaskedEdit& edit) { return static_cast<size_t>(edit.X - edit.F + 1); }

// Stores ch at the cursor and moves the cursor on. A fixed mask character
// (fixedCharacter) is always stored the overwrite way, whatever the insert
// state. In the insert state a full field refuses the character.
void PutMaskedChar(MaskedEdit& edit, char ch, bool fixedCharacter) {
  const bool inserting = edit.FreeEdit && InsertStateOn() && !fixedCharacter;
  if (inserting && edit.S.size() >= edit.Width) return;
  const size_t p = CursorPosition(edit);
  if (p > edit.S.size()) {
    edit.S = PadRight(edit.S, static_cast<uint8_t>(p - 1)) + ch;  // blanks fill the gap
  } else if (inserting) {
    edit.S.insert(p - 1, 1, ch);
  } else {
    edit.S[p - 1] = ch;
  }
  if (edit.X < edit.L) ++edit.X;
}

// A typed key judged by the mask character at the cursor. Positions past
// the field or past the mask take nothing.
void EnterCharacter(MaskedEdit& edit, const EditMask& mask, char c) {
  const size_t p = CursorPosition(edit);
  if (p > edit.Width || p > mask.size()) return;
  const char m = mask[p - 1];
  if (m >= '0' && m <= '9') {
    if (c >= '0' && c <= m) PutMaskedChar(edit, c, false);
  } else if (m == 'A') {
    if (IsLatinLetter(c)) PutMaskedChar(edit, UpperCase(c), false);
  } else if (m == 'a') {
    if (IsLatinLetter(c)) PutMaskedChar(edit, LowerCase(c), false);
  } else if (m == 'Z') {
    PutMaskedChar(edit, c, false);
  } else {
    PutMaskedChar(edit, m, true);
  }
}

// The farthest column Right can take the cursor to.
int FarthestColumn(const MaskedEdit& edit, bool freeCursor) {
  if (freeCursor) return edit.L;
  const int afterText = edit.F + static_cast<int>(edit.S.size());
  return afterText < edit.L ? afterText : edit.L;
}

void ShowField(const MaskedEdit& edit, uint8_t row, uint8_t valueAttr) {
  TextAttribute = valueAttr;
  MoveConsoleCursor(static_cast<uint8_t>(edit.F), row);
  ConsoleWrite(PadRight(edit.S, edit.Width));
  if (edit.X <= 255) MoveConsoleCursor(static_cast<uint8_t>(edit.X), row);
}

}  // namespace

bool IsExitKey(KeyCode key) {
  switch (key) {
    case KeyTab:
    case KeyShiftTab:
    case KeyUp:
    case KeyDown:
    case KeyPgUp:
    case KeyPgDn:
    case KeyHome:
    case KeyEnd:
    case KeyAltX:
      return true;
    default:
      break;
  }
  return (key >= KeyF1 && key <= KeyF10 && CharacterOf(key) == 0) ||
         (key >= KeyAltF1 && key <= KeyAltF10 && CharacterOf(key) == 0) ||
         (key >= KeyAlt1 && key <= KeyAlt0 && CharacterOf(key) == 0);
}

int WritePromptAndField(uint8_t column, uint8_t row, const Text& prompt, uint8_t promptAttr, const Text& shownField,
                        uint8_t valueAttr) {
  MoveConsoleCursor(column, row);
  TextAttribute = promptAttr;
  ConsoleWrite(prompt);
  const int first = ConsoleCursorColumn();
  TextAttribute = valueAttr;
  ConsoleWrite(shownField);
  return first;
}

KeyCode EditMasked(uint8_t column, uint8_t row, uint8_t width, const Text& prompt, Text& value, const EditMask& mask,
                   uint8_t promptAttr, uint8_t valueAttr, bool freeEdit, bool freeCursor, bool exitOnKeys,
                   bool leaveOnEdge) {
  MaskedEdit edit;
  edit.Width = width;
  edit.FreeEdit = freeEdit;
  // A value longer than the field is cut to it, so that S always fits.
  edit.S = value.size() > width ? value.substr(0, width) : value;

  edit.F = WritePromptAndField(column, row, prompt, promptAttr, PadRight(edit.S, width), valueAttr);
  // The field's last column: where the write above leaves the cursor, less
  // one, whenever the field fits on its row as the callers ensure.
  edit.L = edit.F + width - 1;
  edit.X = edit.F;
  KeyboardFlags |= InsertBit;

  KeyCode key = 0;
  bool done = false;
  while (!done) {
    if (freeEdit && !InsertStateOn()) {
      CursorOverwrite();
    } else {
      CursorInsert();
    }
    ShowField(edit, row, valueAttr);
    key = ReadKey();

    if (IsExitKey(key) && exitOnKeys) {
      done = true;
    } else if (key == KeyHome) {
      if (edit.X > edit.F) {
        edit.X = edit.F;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (key == KeyEnd) {
      const int farthest = FarthestColumn(edit, freeCursor);
      if (edit.X != farthest && farthest >= edit.F) {
        edit.X = farthest;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (IsExitKey(key)) {
      // An exit key with exitOnKeys off does nothing.
    } else if (key == KeyLeft) {
      if (edit.X > edit.F) {
        --edit.X;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (key == KeyRight) {
      if (edit.X < edit.L && (freeCursor || edit.X < edit.F + static_cast<int>(edit.S.size()))) {
        ++edit.X;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (key == KeyBackspace) {
      if (freeEdit && edit.X > edit.F) {
        const size_t p = CursorPosition(edit);
        if (p - 1 <= edit.S.size()) edit.S.erase(p - 2, 1);
        --edit.X;
      }
    } else if (key == KeyDel) {
      if (freeEdit) {
        const size_t p = CursorPosition(edit);
        if (p <= edit.S.size()) edit.S.erase(p - 1, 1);
      }
    } else if (key == KeyEnter || key == KeyEsc) {
      done = true;
    } else if (key == KeyIns) {
      // The BIOS has flipped the Insert bit; the next pass shapes the cursor.
    } else {
      EnterCharacter(edit, mask, CharacterOf(key));
    }
  }

  if (key != KeyEsc) value = edit.S;
  return key;
}

KeyCode EditDate(uint8_t column, uint8_t row, const Text& prompt, Text& value, uint8_t promptAttr, uint8_t valueAttr,
                 bool exitOnKeys, bool leaveOnEdge) {
  return EditMasked(column, row, DateWidth, prompt, value, DateMask, promptAttr, valueAttr, false, true, exitOnKeys,
                    leaveOnEdge);
}

KeyCode EditText(uint8_t column, uint8_t row, uint8_t width, const Text& prompt, Text& value, uint8_t promptAttr,
                 uint8_t valueAttr, bool exitOnKeys, bool leaveOnEdge) {
  return EditMasked(column, row, width, prompt, value, RepeatChar('Z', width), promptAttr, valueAttr, true, true,
                    exitOnKeys, leaveOnEdge);
}
