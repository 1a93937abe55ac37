// Enter: the current field edited in a dialog chosen by its type, the record
// written back at once when the dialog ends with Enter.
#pragma once

#include <cstdint>

#include "text/text_utils.h"

void EditCurrentField();
