// The read-only memo window: 78 x 21 cells at column 1, row 2, double frame;
// 18 rows of text, a row with the line numbers shown and the keys.
#include "app/memo_window.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/table_characters.h"
#include "screen/direct_screen.h"
#include "screen/popup.h"
#include "table/base.h"
#include "table/memo_file.h"
#include "text/keys.h"

namespace {

constexpr uint8_t WindowColumn = 1;
constexpr uint8_t WindowRow = 2;
constexpr uint8_t WindowWidth = 78;
constexpr uint8_t WindowHeight = 21;
constexpr uint8_t TextWidth = WindowWidth - 2;
constexpr size_t TextRows = WindowHeight - 3;
constexpr uint8_t FrameAttr = 23;   // light grey on blue
constexpr uint8_t TitleAttr = 31;   // white on blue
constexpr uint8_t TextAttr = 31;    // the memo's text
constexpr uint8_t StatusAttr = 27;  // light cyan on blue
constexpr uint8_t TabStop = 8;

// One line of text as the row's cells, blanks after it.
void PutLine(uint8_t column, uint8_t row, const std::string& line, CharacterSet characters) {
  Cell cells[TextWidth];
  size_t used = 0;
  for (size_t at = 0; at < line.size() && used < TextWidth;) {
    const ShownCharacter shown = ShowCharacterAt(line, at, characters, TextAttr);
    cells[used++] = shown.Shown;
    at += shown.Length;
  }
  while (used < TextWidth) cells[used++] = MakeCell(' ', TextAttr);
  RestoreRect(column, row, TextWidth, 1, cells);
}

void DrawMemo(const std::vector<std::string>& lines, size_t top, CharacterSet characters) {
  const uint8_t left = WindowColumn + 1;
  for (size_t row = 0; row < TextRows; ++row) {
    const size_t line = top + row;
    PutLine(left, static_cast<uint8_t>(WindowRow + 1 + row), line < lines.size() ? lines[line] : std::string(),
            characters);
  }
  const size_t last = std::min(lines.size(), top + TextRows);
  const Text where = " Lines " + IntToText(static_cast<int32_t>(top + 1), 10) + "-" +
                     IntToText(static_cast<int32_t>(last), 10) + " of " +
                     IntToText(static_cast<int32_t>(lines.size()), 10);
  const Text keys = "\x18\x19 PgUp PgDn  Esc-Close ";
  const Text status = PadRight(where, static_cast<uint8_t>(TextWidth - keys.size())) + keys;
  PutText(left, static_cast<uint8_t>(WindowRow + 1 + TextRows), status.substr(0, TextWidth), StatusAttr);
}

}  // namespace

std::vector<std::string> MemoLines(const std::string& text, size_t width, CharacterSet characters) {
  std::vector<std::string> lines(1);
  size_t cells = 0;  // taken by the last line
  const auto put = [&](const std::string& piece) {
    if (cells == width) {
      lines.emplace_back();
      cells = 0;
    }
    lines.back() += piece;
    ++cells;
  };
  for (size_t i = 0; i < text.size();) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      i += ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      lines.emplace_back();
      cells = 0;
    } else if (ch == '\t') {
      put(" ");
      while (cells % TabStop != 0 && cells < width) put(" ");
      ++i;
    } else {
      const size_t length = ShowCharacterAt(text, i, characters, TextAttr).Length;
      put(text.substr(i, length));
      i += length;
    }
  }
  return lines;
}

void ShowMemoWindow(const Text& fieldName, const std::string& text, CharacterSet characters) {
  ShowTextWindow(" Memo : " + fieldName + " ", text, characters);
}

void ShowTextWindow(const Text& title, const std::string& text, CharacterSet characters) {
  const std::vector<std::string> lines = MemoLines(text, TextWidth, characters);
  const size_t lastTop = lines.size() > TextRows ? lines.size() - TextRows : 0;
  PopupWindow window;
  OpenPopup(window, WindowWidth, WindowHeight, title, 1, FrameAttr, TitleAttr, TextAttr);
  ShowPopup(window, WindowColumn, WindowRow);
  HideCursor();
  size_t top = 0;
  for (;;) {
    DrawMemo(lines, top, characters);
    const KeyCode key = ReadKey();
    if (key == KeyEsc) break;
    switch (key) {
      case KeyUp:
        if (top > 0) --top;
        break;
      case KeyDown:
        if (top < lastTop) ++top;
        break;
      case KeyPgUp:
        top = top > TextRows ? top - TextRows : 0;
        break;
      case KeyPgDn:
        top = std::min(lastTop, top + TextRows);
        break;
      case KeyHome:
      case KeyCtrlHome:
        top = 0;
        break;
      case KeyEnd:
      case KeyCtrlEnd:
        top = lastTop;
        break;
      default:
        break;
    }
  }
  ClosePopup(window);
}

void ShowCurrentMemo(uint16_t fieldNo) {
  const MemoRead memo = ReadFieldMemo(App.Table, fieldNo);
  if (memo.Fault != MemoFault::None) {
    MessageBox(" Warning ", "I cannot edit MEMO field", MemoFaultText(memo.Fault));
    return;
  }
  ShowMemoWindow(TextFromBytes(App.Table.Field(fieldNo).Name, FieldNameBytes), memo.Bytes, TableCharacters());
}
