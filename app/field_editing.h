// Enter: the current field edited in a dialog chosen by its type, the record
// written back at once when the dialog ends with Enter.
#pragma once

#include <cstdint>
#include <vector>

#include "text/text_utils.h"

void EditCurrentField();

// The changed RecordBuffer written back as record RecordNo, from seen (the
// bytes shown when the command began); a refusal is told and a written
// change is remembered for Ctrl-U. The table's indexes are kept current in
// the same write (WriteRecord); when they cannot be, nothing is written, the
// box says why and RecordBuffer gets seen back.
void WriteEditedRecord(const std::vector<uint8_t>& seen);
