// The look the field-editing dialogs share, and the Edit Number dialog that
// both N fields and FoxPro's binary numbers are edited in.
#pragma once

#include <cstdint>

#include "text/text_utils.h"

// Dialog windows: double frame, light grey on blue; inside light green on
// blue; the edited value white on cyan.
constexpr uint8_t DialogStyle = 1;
constexpr uint8_t DialogFrameAttr = 23;
constexpr uint8_t DialogTitleAttr = 31;
constexpr uint8_t DialogInsideAttr = 26;
constexpr uint8_t DialogValueAttr = 63;
constexpr uint8_t DialogRow = 8;

// Edits text as a signed number of at most width characters and decimals
// after the point, centred in the Edit Number dialog (44 x 3 at column 18).
// A text longer than width is refused with "Line is Too Long" before any
// dialog opens. True when editing ended with Enter (text holds the result).
// REQUIRES: width at most 41, the dialog's inside less its last column.
bool EditInNumberDialog(Text& text, uint8_t width, uint8_t decimals);
