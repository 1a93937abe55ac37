// Pop-up windows: composed in the rows below the visible screen, shown and
// hidden by exchanging cells with the screen, their inside the console
// window while shown.
#include "screen/popup.h"

#include <algorithm>

#include "platform/pc.h"
#include "screen/console.h"
#include "text/keys.h"

namespace {

// A console-window edge in 1-based screen coordinates; one past 255 would
// wrap, so it becomes 255, which lies outside every screen and makes the
// console ignore the window.
uint8_t ConsoleEdge(int edge) { return static_cast<uint8_t>(std::min(edge, 255)); }

void ExchangeWithScreen(PopupWindow& window) {
  if (window.Cells) SwapRect(window.Column, window.Row, window.Width, window.Height, window.Cells.get());
}

}  // namespace

void OpenPopup(PopupWindow& window, uint8_t width, uint8_t height, const Text& title, uint8_t style,
               uint8_t frameAttribute, uint8_t titleAttribute, uint8_t insideAttribute) {
  auto cells = std::unique_ptr<Cell[]>(new Cell[size_t{width} * height]);
  // The composing area: column 0 of the first row below the visible screen.
  // What it holds is kept and given back, so neither the visible screen nor
  // those rows change.
  const uint8_t composeRow = static_cast<uint8_t>(Bios.LastRowIndex + 1);
  SaveRect(0, composeRow, width, height, cells.get());
  FillRect(0, composeRow, width, height, ' ', insideAttribute);
  DrawTitledFrame(0, composeRow, width, height, title, frameAttribute, titleAttribute, style);
  SwapRect(0, composeRow, width, height, cells.get());

  window.Cells = std::move(cells);
  window.Width = width;
  window.Height = height;
  window.Title = title;
  window.FrameAttribute = frameAttribute;
  window.TitleAttribute = titleAttribute;
  window.InsideAttribute = insideAttribute;
  window.CursorColumn = 0;
  window.CursorRow = 0;
  window.Shown = false;
}

void ShowPopup(PopupWindow& window, uint8_t column, uint8_t row) {
  if (column != window.Column || row != window.Row) {
    HidePopup(window);
    window.Column = column;
    window.Row = row;
  }
  if (!window.Shown) ExchangeWithScreen(window);
  SetConsoleWindow(ConsoleEdge(window.Column + 2), ConsoleEdge(window.Row + 2),
                   ConsoleEdge(window.Column + window.Width - 1), ConsoleEdge(window.Row + window.Height - 1));
  // (0, 0) before the first HidePopup: ignored, the cursor stays at the
  // inside's top-left where SetConsoleWindow put it.
  MoveConsoleCursor(window.CursorColumn, window.CursorRow);
  Console.Attribute = window.InsideAttribute;
  window.Shown = true;
}

void HidePopup(PopupWindow& window) {
  if (!window.Shown) return;
  window.Shown = false;
  ExchangeWithScreen(window);
  window.CursorColumn = ConsoleCursorColumn();
  window.CursorRow = ConsoleCursorRow();
}

void ClosePopup(PopupWindow& window) {
  HidePopup(window);
  window.Cells.reset();
  window.Width = 0;
  window.Height = 0;
}

void MessageBox(const Text& title, const Text& text) { MessageBox(title, text, Text()); }

namespace {

void ShowMessageBox(const Text& title, const Text& text, CharacterSet characters, const Text& detail) {
  PopupWindow window;
  OpenPopup(window, 40, 5, title, 1, 0x17, 0x1F, 0x1A);
  ShowPopup(window, 20, 7);
  if (characters == PcCharacters) {
    PutCentred(21, 9, 38, text, 0x1A);
  } else {
    PutCentredText(21, 9, 38, text, characters, 0x1A);
  }
  if (!detail.empty()) PutCentred(21, 10, 38, detail, 0x1A);
  HideCursor();
  ReadKey();  // any key closes the box and goes no further
  ClosePopup(window);
}

}  // namespace

void MessageBox(const Text& title, const Text& text, const Text& detail) {
  ShowMessageBox(title, text, PcCharacters, detail);
}

void MessageBox(const Text& title, const Text& text, CharacterSet characters) {
  ShowMessageBox(title, text, characters, Text());
}

Text InputLine(const Text& prompt) {
  PopupWindow window;
  OpenPopup(window, 40, 3, Text(), 1, 0x17, 0x17, 0x1A);
  ShowPopup(window, 20, 8);
  ConsoleWrite(prompt);
  Console.Attribute = 0x1F;
  const Text line = ConsoleReadLine();
  ClosePopup(window);
  return line;
}
