// The numeric line editor: a number typed right-aligned, calculator style.
#include "input/numeric_editor.h"

#include "input/masked_editor.h"
#include "screen/console.h"
#include "screen/direct_screen.h"

uint8_t ClearOnFirstDigit = 0;
uint8_t NumberCursorMove = 0;

namespace {

// The state of one edit. Columns are those of the console window, 1-based,
// held as int so that a field near column 255 cannot wrap around. The text
// occupies columns L - length(S) + 1 to L.
struct NumberEdit {
  Text S;     // working text, never longer than Width
  int F = 1;  // first column of the field
  int L = 0;  // last column of the field
  int X = 0;  // cursor column, on a character of S (on L when S is empty)
  uint8_t Width = 0;
  uint8_t Decimals = 0;
  bool Fresh = false;
};

int FirstTextColumn(const NumberEdit& edit) { return edit.L - static_cast<int>(edit.S.size()) + 1; }

// k: the characters right of the cursor, kept inside the text even when S
// has just shrunk under the cursor.
size_t CharsRightOfCursor(const NumberEdit& edit) {
  if (edit.S.empty() || edit.X >= edit.L) return 0;
  const size_t k = static_cast<size_t>(edit.L - edit.X);
  return k < edit.S.size() ? k : edit.S.size() - 1;
}

void KeepCursorOnText(NumberEdit& edit) {
  if (edit.X < FirstTextColumn(edit)) edit.X = FirstTextColumn(edit);
  if (edit.X > edit.L) edit.X = edit.L;
}

// Inserts a digit or the point just after the character under the cursor
// (at the end when the cursor is in the last column). A fresh edit throws
// the old text away first.
void PutDigit(NumberEdit& edit, char ch) {
  if (edit.Fresh) edit.S.clear();
  if (edit.S.size() >= edit.Width) return;
  const size_t k = CharsRightOfCursor(edit);
  const size_t i = edit.S.size() - k + 1;  // 1-based insertion position
  const size_t point = edit.S.find('.');
  if (point != Text::npos) {
    const size_t d = point + 1;
    if (i > d && edit.S.size() - d >= edit.Decimals) return;  // decimals full
  }
  edit.S.insert(i - 1, 1, ch);
}

void RemoveFirstMinus(Text& text) {
  const size_t minus = text.find('-');
  if (minus != Text::npos) text.erase(minus, 1);
}

// Home (to the first character) or End (to L): moves the cursor when the
// cursor may move and is not there yet; otherwise tells whether the edit
// ends.
bool MoveToEnd(NumberEdit& edit, int target, bool leaveOnEdge) {
  if (NumberCursorMove != 0 && edit.X != target) {
    edit.X = target;
    return false;
  }
  return leaveOnEdge;
}

void ShowField(const NumberEdit& edit, uint8_t row) {
  MoveConsoleCursor(static_cast<uint8_t>(edit.F), row);
  ConsoleWrite(edit.S, edit.Width);
  if (edit.X >= 0 && edit.X <= 255) MoveConsoleCursor(static_cast<uint8_t>(edit.X), row);
}

}  // namespace

KeyCode EditNumber(uint8_t column, uint8_t row, uint8_t width, const Text& prompt, Text& value, uint8_t decimals,
                   uint8_t promptAttr, uint8_t valueAttr, bool isSigned, bool exitOnKeys, bool leaveOnEdge) {
  NumberEdit edit;
  edit.Width = width;
  edit.Decimals = decimals;
  // A value longer than the field is cut to it, so that S always fits.
  edit.S = value.size() > width ? value.substr(0, width) : value;

  edit.F = WritePromptAndField(column, row, prompt, promptAttr, PadLeft(edit.S, width), valueAttr);
  // The field's last column: where the write above leaves the cursor, less
  // one, whenever the field fits on its row as the callers ensure.
  edit.L = edit.F + width - 1;
  edit.X = edit.L;
  CursorInsert();
  edit.Fresh = ClearOnFirstDigit != 0;

  KeyCode key = 0;
  bool done = false;
  while (!done) {
    ShowField(edit, row);
    key = ReadKey();
    const char ch = CharacterOf(key);

    if (IsExitKey(key) && exitOnKeys) {
      done = true;
    } else if (key == KeyHome) {
      done = MoveToEnd(edit, FirstTextColumn(edit) < edit.L ? FirstTextColumn(edit) : edit.L, leaveOnEdge);
    } else if (key == KeyEnd) {
      done = MoveToEnd(edit, edit.L, leaveOnEdge);
    } else if (IsExitKey(key)) {
      // An exit key with exitOnKeys off does nothing.
    } else if (key == KeyLeft) {
      if (NumberCursorMove != 0 && edit.X > FirstTextColumn(edit)) {
        --edit.X;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (key == KeyRight) {
      if (NumberCursorMove != 0 && edit.X < edit.L) {
        ++edit.X;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (key == KeyBackspace) {
      if (!edit.S.empty()) {
        const size_t under = edit.S.size() - CharsRightOfCursor(edit);  // 1-based
        edit.S.erase(under > 1 ? under - 2 : 0, 1);
      }
    } else if (key == KeyDel) {
      if (!edit.S.empty()) edit.S.erase(edit.S.size() - CharsRightOfCursor(edit) - 1, 1);
    } else if (key == KeyEnter || key == KeyEsc) {
      done = true;
    } else if (key == KeyIns) {
      // Typing always inserts here; the Insert state plays no part.
    } else if (ScanCodeOf(key) == 0) {
      // Alt and the keypad digits: no character is taken that way.
    } else if (ch >= '0' && ch <= '9') {
      PutDigit(edit, ch);
    } else if (ch == '-') {
      if (isSigned) {
        if (edit.S.find('-') != Text::npos) {
          RemoveFirstMinus(edit.S);
        } else if (edit.S.size() < width) {
          edit.S.insert(edit.S.begin(), '-');
        }
      }
    } else if (ch == '+') {
      RemoveFirstMinus(edit.S);
    } else if (ch == '.') {
      if (edit.S.find('.') == Text::npos && decimals != 0 && CharsRightOfCursor(edit) <= decimals) {
        PutDigit(edit, '.');
      }
    }
    KeepCursorOnText(edit);
    edit.Fresh = false;
  }

  if (edit.S.empty() || edit.S == "-") edit.S.assign(1, '0');
  if (key != KeyEsc) value = edit.S;
  return key;
}
