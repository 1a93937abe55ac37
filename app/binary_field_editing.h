// Enter on one of FoxPro's binary fields: integers, currency and doubles in
// the numeric editor, date-times in a date-time dialog; the value typed
// becomes the field's exact binary form, and a value out of range is
// refused with a message.
#pragma once

#include <string>

#include "table/binary_fields.h"

// Edits the value of bytes (the field's stored bytes). True, with bytes set
// to those to store, when the dialog ended with Enter and the value was
// taken; Enter with the value unchanged keeps the bytes as they were. False
// after Esc or a refusal.
bool EditBinaryField(BinaryKind kind, std::string& bytes);
