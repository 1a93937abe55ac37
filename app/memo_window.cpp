// The read-only memo window: 78 x 21 cells at column 1, row 2, double frame;
// 18 rows of text, a row with the line numbers shown and the keys.
#include "app/memo_window.h"

#include <algorithm>

#include "app/app_state.h"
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

void DrawMemo(const std::vector<std::string>& lines, size_t top) {
  const uint8_t left = WindowColumn + 1;
  for (size_t row = 0; row < TextRows; ++row) {
    const size_t line = top + row;
    const std::string shown = line < lines.size() ? lines[line] : std::string();
    PutText(left, static_cast<uint8_t>(WindowRow + 1 + row), PadRight(shown, TextWidth), TextAttr);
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

std::vector<std::string> MemoLines(const std::string& text, size_t width) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
      continue;
    }
    if (ch == '\t') {
      do {
        if (lines.back().size() == width) lines.emplace_back();
        lines.back() += ' ';
      } while (lines.back().size() % TabStop != 0 && lines.back().size() < width);
      continue;
    }
    if (lines.back().size() == width) lines.emplace_back();
    lines.back() += ch;
  }
  return lines;
}

void ShowMemoWindow(const Text& fieldName, const std::string& text) {
  const std::vector<std::string> lines = MemoLines(text, TextWidth);
  const size_t lastTop = lines.size() > TextRows ? lines.size() - TextRows : 0;
  PopupWindow window;
  OpenPopup(window, WindowWidth, WindowHeight, " Memo : " + fieldName + " ", 1, FrameAttr, TitleAttr, TextAttr);
  ShowPopup(window, WindowColumn, WindowRow);
  HideCursor();
  size_t top = 0;
  for (;;) {
    DrawMemo(lines, top);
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
  ShowMemoWindow(TextFromBytes(App.Table.Field(fieldNo).Name, FieldNameBytes), memo.Bytes);
}
