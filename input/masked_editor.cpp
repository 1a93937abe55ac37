// The masked line editor, its two presets (dates and free text) and the exit
// keys it shares with the numeric editor.
#include "input/masked_editor.h"

#include "input/edit_characters.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "screen/direct_screen.h"

namespace {

const EditMask DateMask = "19/39/99";
constexpr uint8_t DateWidth = 8;

// The state of one edit. Columns are those of the console window, 1-based,
// held as int so that a field near column 255 cannot wrap around. The design
// notes call the four S, F, L and X.
struct MaskedEdit {
  Text Content;          // S: the working text, never longer than Width
  int FirstColumn = 1;   // F: the field's first column
  int LastColumn = 0;    // L: the field's last column
  int CursorColumn = 1;  // X: the cursor's column, FirstColumn..LastColumn
  uint8_t Width = 0;
  bool FreeEdit = false;
  EditCharacters* Characters = nullptr;  // of the value being edited
};

bool InsertStateOn() { return (KeyboardFlags & InsertBit) != 0; }

// The position in Content (1-based) that the cursor stands on; it may lie
// past the end of Content, never past the field.
size_t CursorPosition(const MaskedEdit& edit) { return static_cast<size_t>(edit.CursorColumn - edit.FirstColumn + 1); }

// Stores ch at the cursor and moves the cursor on. A fixed mask character
// (fixedCharacter) is always stored the overwrite way, whatever the insert
// state. In the insert state a full field refuses the character.
void PutMaskedChar(MaskedEdit& edit, char ch, bool fixedCharacter) {
  const bool inserting = edit.FreeEdit && InsertStateOn() && !fixedCharacter;
  if (inserting && edit.Content.size() >= edit.Width) return;
  const size_t p = CursorPosition(edit);
  Text content = edit.Content;
  if (p > content.size()) {
    content = PadRight(content, static_cast<uint8_t>(p - 1)) + ch;  // blanks fill the gap
  } else if (inserting) {
    content.insert(p - 1, 1, ch);
  } else {
    content[p - 1] = ch;
  }
  // A UTF-8 value takes only as many characters as its bytes hold.
  if (!edit.Characters->Fits(content)) return;
  edit.Content = content;
  if (edit.CursorColumn < edit.LastColumn) ++edit.CursorColumn;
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
  if (p > edit.Width || p > mask.size()) return;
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
    PutMaskedChar(edit, m, true);
  }
}

// A field of blanks but for the mask's fixed characters.
Text BlankUnderMask(const EditMask& mask, uint8_t width) {
  Text blank(width, ' ');
  for (size_t i = 0; i < blank.size() && i < mask.size(); ++i) {
    const char m = mask[i];
    const bool takesEntry = (m >= '0' && m <= '9') || m == 'A' || m == 'a' || m == 'Z';
    if (!takesEntry) blank[i] = m;
  }
  return blank;
}

// The farthest column Right can take the cursor to.
int FarthestColumn(const MaskedEdit& edit, bool freeCursor) {
  if (freeCursor) return edit.LastColumn;
  const int afterText = edit.FirstColumn + static_cast<int>(edit.Content.size());
  return afterText < edit.LastColumn ? afterText : edit.LastColumn;
}

void ShowField(const MaskedEdit& edit, uint8_t row, uint8_t valueAttr) {
  TextAttribute = valueAttr;
  MoveConsoleCursor(static_cast<uint8_t>(edit.FirstColumn), row);
  TextCharacters = edit.Characters->Shown();
  ConsoleWrite(PadRight(edit.Content, edit.Width));
  TextCharacters = PcCharacters;
  if (edit.CursorColumn <= 255) MoveConsoleCursor(static_cast<uint8_t>(edit.CursorColumn), row);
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

KeyCode EditMasked(Text& value, const MaskedEditOptions& options) {
  const uint8_t width = options.Width;
  const bool freeEdit = options.FreeEdit;
  const bool freeCursor = options.FreeCursor;
  const bool exitOnKeys = options.ExitOnKeys;
  const bool leaveOnEdge = options.LeaveOnEdge;
  const uint8_t row = options.Row;
  EditCharacters characters(options.Characters, options.StoredLimit);
  MaskedEdit edit;
  edit.Width = width;
  edit.FreeEdit = freeEdit;
  edit.Characters = &characters;
  // A value longer than the field is cut to it, so that Content always fits.
  const Text working = characters.FromStored(value);
  edit.Content = working.size() > width ? working.substr(0, width) : working;

  // The prompt is ASCII, the same in every character set.
  TextCharacters = characters.Shown();
  edit.FirstColumn = WritePromptAndField(options.Column, row, options.Prompt, options.PromptAttr,
                                         PadRight(edit.Content, width), options.ValueAttr);
  TextCharacters = PcCharacters;
  // The field's last column: where the write above leaves the cursor, less
  // one, whenever the field fits on its row as the callers ensure.
  edit.LastColumn = edit.FirstColumn + width - 1;
  edit.CursorColumn = edit.FirstColumn;
  KeyboardFlags |= InsertBit;

  KeyCode key = 0;
  bool done = false;
  while (!done) {
    if (freeEdit && !InsertStateOn()) {
      CursorOverwrite();
    } else {
      CursorInsert();
    }
    ShowField(edit, row, options.ValueAttr);
    key = ReadKey();

    if (IsExitKey(key) && exitOnKeys) {
      done = true;
    } else if (options.BlankKey != 0 && key == options.BlankKey) {
      edit.Content = BlankUnderMask(options.Mask, width);
      edit.CursorColumn = edit.FirstColumn;
    } else if (key == KeyHome) {
      if (edit.CursorColumn > edit.FirstColumn) {
        edit.CursorColumn = edit.FirstColumn;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (key == KeyEnd) {
      const int farthest = FarthestColumn(edit, freeCursor);
      if (edit.CursorColumn != farthest && farthest >= edit.FirstColumn) {
        edit.CursorColumn = farthest;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (IsExitKey(key)) {
      // An exit key with exitOnKeys off does nothing.
    } else if (key == KeyLeft) {
      if (edit.CursorColumn > edit.FirstColumn) {
        --edit.CursorColumn;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (key == KeyRight) {
      if (edit.CursorColumn < edit.LastColumn &&
          (freeCursor || edit.CursorColumn < edit.FirstColumn + static_cast<int>(edit.Content.size()))) {
        ++edit.CursorColumn;
      } else if (leaveOnEdge) {
        done = true;
      }
    } else if (key == KeyBackspace) {
      if (freeEdit && edit.CursorColumn > edit.FirstColumn) {
        const size_t p = CursorPosition(edit);
        if (p - 1 <= edit.Content.size()) edit.Content.erase(p - 2, 1);
        --edit.CursorColumn;
      }
    } else if (key == KeyDel) {
      if (freeEdit) {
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
                            .Mask = RepeatChar('Z', options.Width),
                            .Prompt = options.Prompt,
                            .PromptAttr = options.PromptAttr,
                            .ValueAttr = options.ValueAttr,
                            .FreeEdit = true,
                            .FreeCursor = true,
                            .ExitOnKeys = options.ExitOnKeys,
                            .LeaveOnEdge = options.LeaveOnEdge,
                            .Characters = options.Characters,
                            .StoredLimit = options.StoredLimit});
}
