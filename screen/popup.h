// Pop-up windows: framed, titled rectangles composed in video memory below
// the visible rows and shown by exchanging cells with what they cover; and
// the two ready-made dialogs, MessageBox and InputLine.
#pragma once

#include <cstdint>
#include <memory>

#include "screen/direct_screen.h"
#include "screen/table_text.h"
#include "text/text_utils.h"

struct PopupWindow {
  uint8_t Column = 0;        // frame's left edge, set by ShowPopup
  uint8_t Row = 0;           // frame's top edge, set by ShowPopup
  uint8_t Width = 0;         // frame included
  uint8_t Height = 0;        // frame included
  uint8_t CursorColumn = 0;  // console cursor saved by the last HidePopup
  uint8_t CursorRow = 0;
  Text Title;
  bool Shown = false;
  uint8_t FrameAttribute = 0;
  uint8_t TitleAttribute = 0;
  uint8_t InsideAttribute = 0;
  // Hidden: the window's whole image. Shown: the screen cells it covers.
  std::unique_ptr<Cell[]> Cells;
};

// Composes the window (blank inside in the inside attribute, titled frame of
// FrameStyles[style]) in the rows below the visible screen, which get their
// cells back, so no cell on or off the screen changes; it starts hidden.
// Running out of memory throws std::bad_alloc (exit code 203), the window
// unchanged. Windows are at least 3 x 3.
void OpenPopup(PopupWindow& window, uint8_t width, uint8_t height, const Text& title, uint8_t style,
               uint8_t frameAttribute, uint8_t titleAttribute, uint8_t insideAttribute);
// Puts the window's frame top-left at (column, row), hiding it first when it
// is shown elsewhere; makes its inside the console window, puts the console
// cursor back where the last HidePopup left it and sets Console.Attribute to the
// inside attribute. A window shown at the same place again changes no cells.
// Windows that overlap are hidden in the reverse order of showing.
void ShowPopup(PopupWindow& window, uint8_t column, uint8_t row);
// Gives the screen back what lay under the window, keeps the window's look
// and the console cursor's place in it; the console window and Console.Attribute
// stay as they are. Nothing happens when the window is hidden.
void HidePopup(PopupWindow& window);
// Hides when shown, then releases the cells; the window is then 0 x 0 until
// the next OpenPopup.
void ClosePopup(PopupWindow& window);

// A 40 x 5 box at column 20, row 7 with the text (cut to 38) centred; waits
// for any key, which goes no further. Afterwards the console window is still
// the box's inside and Console.Attribute 1Ah.
void MessageBox(const Text& title, const Text& text);
// The same box with a second text (cut to 38, centred) on the row below the
// first: a refusal and its reason.
void MessageBox(const Text& title, const Text& text, const Text& detail);
// The box with a text in characters (a table's, or UTF-8 for what the user
// typed), cut to 38 cells: a character the PC's set lacks shows through the
// second character set as in the grid, not as '?'.
void MessageBox(const Text& title, const Text& text, CharacterSet characters);
// A 40 x 3 box at column 20, row 8: the prompt, then one line of input
// (at most 126 characters; Esc clears it), echoed in 1Fh and wrapping and
// scrolling in the one inside row. Returns the line. Afterwards the console
// window is still the box's inside and Console.Attribute 1Fh.
Text InputLine(const Text& prompt);
