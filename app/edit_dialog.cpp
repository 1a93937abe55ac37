// The Edit Number dialog the field editors share.
#include "app/edit_dialog.h"

#include "input/numeric_editor.h"
#include "screen/popup.h"
#include "text/keys.h"

// Text is both the starting value and the result. The length check comes first, so a refused text
// returns false unchanged with no dialog drawn.
bool EditInNumberDialog(Text& text, uint8_t width, uint8_t decimals) {
  if (text.size() > width) {
    MessageBox(" Warning ", "Line is Too Long");
    return false;
  }
  PopupWindow window;
  OpenPopup(window, 44, 3, " Edit Number ", DialogStyle, DialogFrameAttr, DialogTitleAttr, DialogInsideAttr);
  ShowPopup(window, 18, DialogRow);
  // Half the width is taken off column 21 to centre the value: width 10 starts at column 16, width
  // 41 at column 1. From width 44 on the difference is negative and the cast wraps it, 44 giving
  // 255.
  const KeyCode key = EditNumber(text, {.Column = static_cast<uint8_t>(21 - width / 2),
                                        .Row = 1,
                                        .Width = width,
                                        .Decimals = decimals,
                                        .Signed = true,
                                        .ValueAttr = DialogValueAttr});
  ClosePopup(window);
  return key != KeyEsc;
}
