// BIOS key words (INT 16h, function 00h): scan code in the high byte,
// character in the low byte; keys without a character carry 0 there.
#pragma once

#include <cstdint>

constexpr uint16_t KeyEsc = 0x011B;
constexpr uint16_t KeyBackspace = 0x0E08;
constexpr uint16_t KeyTab = 0x0F09;
constexpr uint16_t KeyShiftTab = 0x0F00;
constexpr uint16_t KeyEnter = 0x1C0D;
constexpr uint16_t KeyCtrlH = 0x2308;
constexpr uint16_t KeyCtrlJ = 0x240A;
constexpr uint16_t KeyAltX = 0x2D00;
constexpr uint16_t KeyF1 = 0x3B00;
constexpr uint16_t KeyF2 = 0x3C00;
constexpr uint16_t KeyF3 = 0x3D00;
constexpr uint16_t KeyF4 = 0x3E00;
constexpr uint16_t KeyF5 = 0x3F00;
constexpr uint16_t KeyF6 = 0x4000;
constexpr uint16_t KeyF7 = 0x4100;
constexpr uint16_t KeyF8 = 0x4200;
constexpr uint16_t KeyF9 = 0x4300;
constexpr uint16_t KeyF10 = 0x4400;
constexpr uint16_t KeyHome = 0x4700;
constexpr uint16_t KeyUp = 0x4800;
constexpr uint16_t KeyPgUp = 0x4900;
constexpr uint16_t KeyLeft = 0x4B00;
constexpr uint16_t KeyRight = 0x4D00;
constexpr uint16_t KeyEnd = 0x4F00;
constexpr uint16_t KeyDown = 0x5000;
constexpr uint16_t KeyPgDn = 0x5100;
constexpr uint16_t KeyIns = 0x5200;
constexpr uint16_t KeyDel = 0x5300;
constexpr uint16_t KeyAltF1 = 0x6800;  // Alt-F1 .. Alt-F10: 0x6800 .. 0x7100
constexpr uint16_t KeyAltF10 = 0x7100;
constexpr uint16_t KeyCtrlLeft = 0x7300;
constexpr uint16_t KeyCtrlRight = 0x7400;
constexpr uint16_t KeyCtrlEnd = 0x7500;
constexpr uint16_t KeyCtrlHome = 0x7700;
constexpr uint16_t KeyAlt1 = 0x7800;  // Alt-1 .. Alt-9, Alt-0: 0x7800 .. 0x8100
constexpr uint16_t KeyAlt0 = 0x8100;
constexpr uint16_t KeyShiftF1 = 0x5400;
constexpr uint16_t KeyShiftF7 = 0x5A00;
constexpr uint16_t KeyAltF7 = 0x6E00;
// A typed character the screen's code page has no byte for (a Latin letter
// with an accent under code page 866, say): no character byte, a scan code
// no key has; BiosOtherCharacter tells which character it was.
constexpr uint16_t KeyOtherCharacter = 0xFE00;
// Ctrl-U: in the main loop it undoes the last change; in the date and
// date-time dialogs it blanks the value (as a shell clears its line; no
// terminal's mouse wheel sends it, where st's sends Ctrl-Y and Ctrl-E).
constexpr uint16_t KeyCtrlU = 0x1615;
constexpr uint16_t KeyCtrlR = 0x1312;  // the main loop's redo

constexpr uint16_t KeyFunction(int n) { return static_cast<uint16_t>(KeyF1 + (n - 1) * 0x100); }
constexpr uint16_t KeyAltFunction(int n) { return static_cast<uint16_t>(KeyAltF1 + (n - 1) * 0x100); }
// Alt with a digit key of the top row: Alt-1 is 0x7800, Alt-0 0x8100.
constexpr uint16_t KeyAltDigit(int digit) {
  return static_cast<uint16_t>(KeyAlt1 + (digit == 0 ? 9 : digit - 1) * 0x100);
}

// The key word a US keyboard gives for a typed character byte: its scan code
// and the character. Bytes of the code page above 7Fh (Cyrillic letters
// typed on a Russian layout) get the scan code of their key on that layout,
// other bytes a fixed non-zero code, so that they never look like Alt-keypad
// input (scan code 0).
uint16_t KeyWordForCharacter(uint8_t character);
