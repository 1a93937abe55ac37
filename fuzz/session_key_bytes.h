// The bytes of a key-session fuzz input that stand for command keys: byte b
// below 20h is the b-th key of fuzz_key_session's key table (kept in this
// order); every other byte is typed as that character. Shared by the fuzz
// target and the seed generator, so that a seed means the keys it names.
#pragma once

#include <cstdint>

namespace SessionByte {
// clang-format off
enum : uint8_t {
  Enter, Esc, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, CtrlHome, CtrlEnd,
  Ins, Del, Backspace, Tab, ShiftTab, CtrlLeft, CtrlRight, AltX, ShiftF7, CtrlU,
  Count  // the size of the key table
};
// clang-format on
}  // namespace SessionByte
