// Enter: the current field edited in a dialog chosen by its type, the record
// written back at once when the dialog ends with Enter.
#pragma once

#include <cstdint>

#include "text/text_utils.h"

void EditCurrentField();
bool EditStringDialog(Text& text, uint16_t length);
bool EditDateDialog(Text& text);
bool EditNumberDialog(Text& text, uint8_t length, uint8_t decimals);
bool EditLogicalDialog(Text& text);
