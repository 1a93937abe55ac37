// F7 searches the records for a text; Shift-F7 (or Alt-F7) finds its next
// match; F5 goes to a record by number.
#pragma once

#include <cstdint>

#include "text/text_utils.h"

void SearchBase();
// The last search again, from the field after the current one (the
// current match) on, then the following records; results, progress window,
// Esc and messages as F7's. With no text searched for yet, it is F7.
void FindNext();
void GoToRecord();
