// The numeric line editor: a number typed right-aligned, calculator style.
#include "input/numeric_editor.h"

#include "input/masked_editor.h"
#include "screen/console.h"
#include "screen/direct_screen.h"

namespace {

// The state of one edit. Columns are those of the console window, 1-based,
// held as int so that a field near column 255 cannot wrap around. The text
// occupies columns LastColumn - length(Content) + 1 to LastColumn. The design
// notes call the first four S, F, L and X.
struct NumberEdit {
  Text Content;          // S: the working text, never longer than Width
  int FirstColumn = 1;   // F: the field's first column
  int LastColumn = 0;    // L: the field's last column
  int CursorColumn = 0;  // X: on a character of Content (on LastColumn when it is empty)
  uint8_t Width = 0;
  uint8_t Decimals = 0;
  bool CursorMove = false;  // NumberEditOptions::CursorMove
  bool Fresh = false;       // no key has been taken yet, with ClearOnFirstDigit
};

int FirstTextColumn(const NumberEdit& edit) { return edit.LastColumn - static_cast<int>(edit.Content.size()) + 1; }

// k: the characters right of the cursor, kept inside the text even when Content
// has just shrunk under the cursor.
size_t CharsRightOfCursor(const NumberEdit& edit) {
  if (edit.Content.empty() || edit.CursorColumn >= edit.LastColumn) return 0;
  const size_t k = static_cast<size_t>(edit.LastColumn - edit.CursorColumn);
  return k < edit.Content.size() ? k : edit.Content.size() - 1;
}

void KeepCursorOnText(NumberEdit& edit) {
  if (edit.CursorColumn < FirstTextColumn(edit)) edit.CursorColumn = FirstTextColumn(edit);
  if (edit.CursorColumn > edit.LastColumn) edit.CursorColumn = edit.LastColumn;
}

// Inserts a digit or the point just after the character under the cursor
// (at the end when the cursor is in the last column). A fresh edit throws
// the old text away first.
void PutDigit(NumberEdit& edit, char ch) {
  if (edit.Fresh) edit.Content.clear();
  if (edit.Content.size() >= edit.Width) return;
  const size_t k = CharsRightOfCursor(edit);
  const size_t i = edit.Content.size() - k + 1;  // 1-based insertion position
  const size_t point = edit.Content.find('.');
  if (point != Text::npos) {
    const size_t d = point + 1;
    if (i > d && edit.Content.size() - d >= edit.Decimals) return;  // decimals full
  }
  edit.Content.insert(i - 1, 1, ch);
}

void RemoveFirstMinus(Text& text) {
  const size_t minus = text.find('-');
  if (minus != Text::npos) text.erase(minus, 1);
}

// Home (to the first character) or End (to LastColumn): moves the cursor when the
// cursor may move and is not there yet; otherwise tells whether the edit
// ends.
bool MoveToEnd(NumberEdit& edit, int target, bool leaveOnEdge) {
  if (edit.CursorMove && edit.CursorColumn != target) {
    edit.CursorColumn = target;
    return false;
  }
  return leaveOnEdge;
}

void ShowField(const NumberEdit& edit, uint8_t row) {
  MoveConsoleCursor(static_cast<uint8_t>(edit.FirstColumn), row);
  ConsoleWriteCells(edit.Content, edit.Width);
  if (edit.CursorColumn >= 0 && edit.CursorColumn <= 255)
    MoveConsoleCursor(static_cast<uint8_t>(edit.CursorColumn), row);
}

}  // namespace

KeyCode EditNumber(Text& value, const NumberEditOptions& options) {
  NumberEdit edit;
  edit.Width = options.Width;
  edit.Decimals = options.Decimals;
  edit.CursorMove = options.CursorMove;
  // A value longer than the field is cut to it, so that Content always fits.
  edit.Content = value.size() > options.Width ? value.substr(0, options.Width) : value;

  edit.FirstColumn = WritePromptAndField(options.Column, options.Row, options.Prompt, options.PromptAttr,
                                         PadLeft(edit.Content, options.Width), options.ValueAttr);
  // The field's last column: where the write above leaves the cursor, less
  // one, whenever the field fits on its row as the callers ensure.
  edit.LastColumn = edit.FirstColumn + options.Width - 1;
  edit.CursorColumn = edit.LastColumn;
  CursorInsert();
  edit.Fresh = options.ClearOnFirstDigit;

  KeyCode key = 0;
  bool done = false;
  while (!done) {
    ShowField(edit, options.Row);
    key = ReadKey();
    const char ch = CharacterOf(key);

    if (IsExitKey(key) && options.ExitOnKeys) {
      done = true;
    } else if (key == KeyHome) {
      done = MoveToEnd(edit, FirstTextColumn(edit) < edit.LastColumn ? FirstTextColumn(edit) : edit.LastColumn,
                       options.LeaveOnEdge);
    } else if (key == KeyEnd) {
      done = MoveToEnd(edit, edit.LastColumn, options.LeaveOnEdge);
    } else if (IsExitKey(key)) {
      // An exit key with ExitOnKeys off does nothing.
    } else if (key == KeyLeft) {
      if (edit.CursorMove && edit.CursorColumn > FirstTextColumn(edit)) {
        --edit.CursorColumn;
      } else if (options.LeaveOnEdge) {
        done = true;
      }
    } else if (key == KeyRight) {
      if (edit.CursorMove && edit.CursorColumn < edit.LastColumn) {
        ++edit.CursorColumn;
      } else if (options.LeaveOnEdge) {
        done = true;
      }
    } else if (key == KeyBackspace) {
      if (!edit.Content.empty()) {
        const size_t under = edit.Content.size() - CharsRightOfCursor(edit);  // 1-based
        edit.Content.erase(under > 1 ? under - 2 : 0, 1);
      }
    } else if (key == KeyDel) {
      if (!edit.Content.empty()) edit.Content.erase(edit.Content.size() - CharsRightOfCursor(edit) - 1, 1);
    } else if (key == KeyEnter || key == KeyEsc) {
      done = true;
    } else if (key == KeyIns) {
      // Typing always inserts here; the Insert state plays no part.
    } else if (ScanCodeOf(key) == 0) {
      // Alt and the keypad digits: no character is taken that way.
    } else if (ch >= '0' && ch <= '9') {
      PutDigit(edit, ch);
    } else if (ch == '-') {
      if (options.Signed) {
        if (edit.Content.find('-') != Text::npos) {
          RemoveFirstMinus(edit.Content);
        } else if (edit.Content.size() < options.Width) {
          edit.Content.insert(edit.Content.begin(), '-');
        }
      }
    } else if (ch == '+') {
      RemoveFirstMinus(edit.Content);
    } else if (ch == '.') {
      if (edit.Content.find('.') == Text::npos && options.Decimals != 0 &&
          CharsRightOfCursor(edit) <= options.Decimals) {
        PutDigit(edit, '.');
      }
    }
    KeepCursorOnText(edit);
    edit.Fresh = false;
  }

  if (edit.Content.empty() || edit.Content == "-") edit.Content.assign(1, '0');
  if (key != KeyEsc) value = edit.Content;
  return key;
}
