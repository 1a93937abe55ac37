// The masked line editor, its two presets (dates and free text) and the exit
// keys it shares with the numeric editor.
#include "input/masked_editor.h"

#include <algorithm>

#include "input/edit_characters.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "screen/direct_screen.h"

namespace {

const EditMask DateMask = "19/39/99";
constexpr uint8_t DateWidth = 8;

// The marks beside a field that scrolls: more text to the left, to the right.
constexpr char MoreLeftMark = '\x11';   // PC glyph of a left-pointing triangle
constexpr char MoreRightMark = '\x10';  // and of a right-pointing one

// The state of one edit. Columns are those of the console window, 1-based,
// held as int so that a field near column 255 cannot wrap around. The design
// notes call the four S, F, L and X. A value of more positions than the
// field has columns (Length above Width) is edited through the field as
// through a window that follows the cursor; positions are then counted in
// the value, and X is the column the cursor's position is shown in.
struct MaskedEdit {
  Text Content;           // S: the working text, never longer than Length
  int FirstColumn = 1;    // F: the field's first column
  int LastColumn = 0;     // L: the field's last column
  size_t Position = 1;    // the cursor's position in the value, 1..Length
  size_t FirstShown = 1;  // the position shown in the field's first column
  uint8_t Width = 0;      // the field's columns
  size_t Length = 0;      // the value's positions, at least Width
  bool FreeEdit = false;
  EditCharacters* Characters = nullptr;  // of the value being edited

  bool Scrolls() const { return Length > Width; }
  // X: the column the cursor stands in.
  int CursorColumn() const { return FirstColumn + static_cast<int>(Position - FirstShown); }
  // The window follows the cursor: its position is always shown.
  void FollowCursor() {
    if (!Scrolls()) return;
    if (Position < FirstShown) FirstShown = Position;
    if (Position >= FirstShown + Width) FirstShown = Position - Width + 1;
  }
};

bool InsertStateOn() { return (Bios.KeyboardFlags & InsertBit) != 0; }

// The position in Content (1-based) that the cursor stands on; it may lie
// past the end of Content, never past the value's last position.
size_t CursorPosition(const MaskedEdit& edit) { return edit.Position; }

// Stores ch at the cursor and moves the cursor on. A fixed mask character
// (fixedCharacter) is always stored the overwrite way, whatever the insert
// state. In the insert state a full field refuses the character.
void PutMaskedChar(MaskedEdit& edit, char ch, bool fixedCharacter) {
  const bool inserting = edit.FreeEdit && InsertStateOn() && !fixedCharacter;
  if (inserting && edit.Content.size() >= edit.Length) return;
  const size_t p = CursorPosition(edit);
  Text content = edit.Content;
  if (p > content.size()) {
    content.append(p - 1 - content.size(), ' ');  // blanks fill the gap
    content += ch;
  } else if (inserting) {
    content.insert(p - 1, 1, ch);
  } else {
    content[p - 1] = ch;
  }
  // A UTF-8 value takes only as many characters as its bytes hold.
  if (!edit.Characters->Fits(content)) return;
  edit.Content = content;
  if (edit.Position < edit.Length) ++edit.Position;
}

// A typed key judged by the mask character at the cursor. Positions past
// the field or past the mask take nothing.
// A key word's character that a user types as a character. Keys that have
// none (Alt-a, Ctrl-Left, Shift-F1 give 0) and the control characters
// (Ctrl-A 01h, Ctrl-V 16h, Ctrl-Backspace 7Fh) are no text: stored, they
// would make a field a reader takes for null or a search that misses.
bool IsTypedCharacter(char c) {
  const auto code = static_cast<uint8_t>(c);
  return code >= 0x20 && code != 0x7F;
}

void EnterCharacter(MaskedEdit& edit, const EditMask& mask, char c) {
  const size_t p = CursorPosition(edit);
  if (p > edit.Length || p > mask.size()) return;
  const char m = mask[p - 1];
  if (m >= '0' && m <= '9') {
    if (c >= '0' && c <= m) PutMaskedChar(edit, c, false);
  } else if (m == 'A') {
    if (IsLatinLetter(c)) PutMaskedChar(edit, UpperCase(c), false);
  } else if (m == 'a') {
    if (IsLatinLetter(c)) PutMaskedChar(edit, LowerCase(c), false);
  } else if (m == 'Z') {
    if (IsTypedCharacter(c)) PutMaskedChar(edit, c, false);
  } else {
    // A fixed character takes any entry. A digit typed on it goes on into
    // the next digit position (over any fixed characters between), so that
    // a date typed as digits only ("123185") fills its digits and not its
    // separators.
    const size_t before = edit.Position;
    PutMaskedChar(edit, m, true);
    const bool movedOn = edit.Position != before;
    const bool nextIsLetterOrText = p < mask.size() && (mask[p] == 'A' || mask[p] == 'a' || mask[p] == 'Z');
    if (c >= '0' && c <= '9' && movedOn && p < mask.size() && !nextIsLetterOrText) EnterCharacter(edit, mask, c);
  }
}

// A field of blanks but for the mask's fixed characters.
Text BlankUnderMask(const EditMask& mask, size_t width) {
  Text blank(width, ' ');
  for (size_t i = 0; i < blank.size() && i < mask.size(); ++i) {
    const char m = mask[i];
    const bool takesEntry = (m >= '0' && m <= '9') || m == 'A' || m == 'a' || m == 'Z';
    if (!takesEntry) blank[i] = m;
  }
  return blank;
}

// The farthest position Right can take the cursor to: with a free cursor
// the last one a typed character can still be stored at.
size_t FarthestPosition(const MaskedEdit& edit, bool freeCursor) {
  // At least the first position, which a field of no positions has too.
  if (freeCursor) {
    const size_t reachable = edit.Content.size() + std::min(edit.Characters->ReachablePast(edit.Content), edit.Length);
    return std::max<size_t>(std::min(reachable, edit.Length), 1);
  }
  return std::max<size_t>(std::min(edit.Content.size() + 1, edit.Length), 1);
}

// The part of the text the field shows, padded to the field's width.
Text ShownPart(const MaskedEdit& edit) {
  Text part = edit.FirstShown <= edit.Content.size() ? edit.Content.substr(edit.FirstShown - 1, edit.Width) : Text();
  part.append(edit.Width - part.size(), ' ');
  return part;
}

// The marks in the columns just before and after a field that scrolls; a
// blank where there is no more text that way.
void ShowMarks(const MaskedEdit& edit, uint8_t row) {
  if (!edit.Scrolls()) return;
  if (edit.FirstColumn > 1) {
    MoveConsoleCursor(static_cast<uint8_t>(edit.FirstColumn - 1), row);
    ConsoleWriteChar(edit.FirstShown > 1 ? MoreLeftMark : ' ');
  }
  const bool moreRight = edit.Content.size() >= edit.FirstShown + edit.Width;
  if (edit.LastColumn < 255) {
    MoveConsoleCursor(static_cast<uint8_t>(edit.LastColumn + 1), row);
    ConsoleWriteChar(moreRight ? MoreRightMark : ' ');
  }
}

void ShowField(const MaskedEdit& edit, uint8_t row, uint8_t valueAttr) {
  Console.Attribute = valueAttr;
  ShowMarks(edit, row);
  MoveConsoleCursor(static_cast<uint8_t>(edit.FirstColumn), row);
  ConsoleWriteCells(ShownPart(edit), 0, edit.Characters->Shown());
  if (edit.CursorColumn() <= 255) MoveConsoleCursor(static_cast<uint8_t>(edit.CursorColumn()), row);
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
                        uint8_t valueAttr, CharacterSet characters) {
  MoveConsoleCursor(column, row);
  Console.Attribute = promptAttr;
  ConsoleWrite(prompt, 0, characters);
  const int first = ConsoleCursorColumn();
  Console.Attribute = valueAttr;
  ConsoleWriteCells(shownField, 0, characters);
  return first;
}

KeyCode EditMasked(Text& value, const MaskedEditOptions& options) {
  EditCharacters characters(options.Characters, options.StoredLimit);
  MaskedEdit edit;
  edit.Width = options.Width;
  edit.Length = std::max<size_t>(options.Length, options.Width);
  edit.FreeEdit = options.FreeEdit;
  edit.Characters = &characters;
  // A value longer than the field is cut to it, so that Content always fits.
  const Text working = characters.FromStored(value);
  edit.Content = working.size() > edit.Length ? working.substr(0, edit.Length) : working;

  // The prompt is ASCII, the same in every character set.
  edit.FirstColumn = WritePromptAndField(options.Column, options.Row, options.Prompt, options.PromptAttr,
                                         ShownPart(edit), options.ValueAttr, characters.Shown());
  // The field's last column: where the write above leaves the cursor, less
  // one, whenever the field fits on its row as the callers ensure.
  edit.LastColumn = edit.FirstColumn + options.Width - 1;
  edit.Position = 1;
  Bios.KeyboardFlags |= InsertBit;

  KeyCode key = 0;
  bool done = false;
  while (!done) {
    if (options.FreeEdit && !InsertStateOn()) {
      CursorOverwrite();
    } else {
      CursorInsert();
    }
    edit.FollowCursor();
    ShowField(edit, options.Row, options.ValueAttr);
    key = ReadKey();

    if (IsExitKey(key) && options.ExitOnKeys) {
      done = true;
    } else if (options.BlankKey != 0 && key == options.BlankKey) {
      edit.Content = BlankUnderMask(options.Mask, edit.Length);
      edit.Position = 1;
    } else if (key == KeyHome) {
      if (edit.Position > 1) {
        edit.Position = 1;
      } else if (options.LeaveOnEdge) {
        done = true;
      }
    } else if (key == KeyEnd) {
      const size_t farthest = FarthestPosition(edit, options.FreeCursor);
      if (edit.Position != farthest) {
        edit.Position = farthest;
      } else if (options.LeaveOnEdge) {
        done = true;
      }
    } else if (IsExitKey(key)) {
      // An exit key with ExitOnKeys off does nothing.
    } else if (key == KeyLeft) {
      if (edit.Position > 1) {
        --edit.Position;
      } else if (options.LeaveOnEdge) {
        done = true;
      }
    } else if (key == KeyRight) {
      if (edit.Position < FarthestPosition(edit, options.FreeCursor)) {
        ++edit.Position;
      } else if (options.LeaveOnEdge) {
        done = true;
      }
    } else if (key == KeyBackspace) {
      if (options.FreeEdit && edit.Position > 1) {
        const size_t p = CursorPosition(edit);
        if (p - 1 <= edit.Content.size()) edit.Content.erase(p - 2, 1);
        --edit.Position;
      }
    } else if (key == KeyDel) {
      if (options.FreeEdit) {
        const size_t p = CursorPosition(edit);
        if (p <= edit.Content.size()) edit.Content.erase(p - 1, 1);
      }
    } else if (key == KeyEnter || key == KeyEsc) {
      done = true;
    } else if (key == KeyIns) {
      // The BIOS has flipped the Insert bit; the next pass shapes the cursor.
    } else if (const std::optional<char> ch = characters.ByteForKey(key, edit.Content)) {
      EnterCharacter(edit, options.Mask, *ch);
    } else {
      BiosBell();  // a character the value's code page lacks
    }
  }

  if (key != KeyEsc) value = characters.ToStored(edit.Content);
  return key;
}

KeyCode EditDate(Text& value, const DateEditOptions& options) {
  return EditMasked(value, {.Column = options.Column,
                            .Row = options.Row,
                            .Width = DateWidth,
                            .Mask = DateMask,
                            .Prompt = options.Prompt,
                            .PromptAttr = options.PromptAttr,
                            .ValueAttr = options.ValueAttr,
                            .FreeEdit = false,
                            .FreeCursor = true,
                            .ExitOnKeys = options.ExitOnKeys,
                            .LeaveOnEdge = options.LeaveOnEdge,
                            .BlankKey = options.BlankKey});
}

KeyCode EditText(Text& value, const TextEditOptions& options) {
  return EditMasked(value, {.Column = options.Column,
                            .Row = options.Row,
                            .Width = options.Width,
                            .Mask = Text(std::max<size_t>(options.Length, options.Width), 'Z'),
                            .Prompt = options.Prompt,
                            .PromptAttr = options.PromptAttr,
                            .ValueAttr = options.ValueAttr,
                            .FreeEdit = true,
                            .FreeCursor = true,
                            .ExitOnKeys = options.ExitOnKeys,
                            .LeaveOnEdge = options.LeaveOnEdge,
                            .Characters = options.Characters,
                            .StoredLimit = options.StoredLimit,
                            .Length = options.Length});
}
