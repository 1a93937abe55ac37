// The one table of keys: which BIOS key word each terminal key gives, with
// or without Shift, Alt and Ctrl, and the byte sequences that announce the
// keys (terminfo strings by name first, then the fixed sequences of xterm,
// rxvt, tmux, screen and the Linux console).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

enum class NamedKey : uint8_t {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  BackTab,
  KeypadEnter,
  // The numeric keypad's characters, as terminals in application keypad
  // mode send them ("ESC O p" .. "ESC O y", "ESC O n", "ESC O k" ...).
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadPoint,
  KeypadPlus,
  KeypadMinus,
  KeypadStar,
  KeypadSlash,
  PasteStart,
  PasteEnd,  // the brackets around pasted text
};

// Modifiers the PC keyboard distinguishes; Other is any combination of two
// or more, which gives no key word.
enum class KeyModifier : uint8_t { None, Shift, Alt, Ctrl, Other };

struct KeyEvent {
  NamedKey Key;
  KeyModifier Modifier;
  bool operator==(const KeyEvent&) const = default;
};

// The BIOS word (INT 16h function 00h) of a key; 0 when that function never
// reports it (F11, Ctrl-Up, Alt-Home ...) or for the paste brackets.
uint16_t BiosWordFor(KeyEvent event);

// The BIOS word of Alt with a printable ASCII character (Alt-X 0x2D00,
// Alt-1 0x7800 ...); 0 for characters whose Alt form the PC does not report.
uint16_t AltCharacterWord(uint8_t character);

// Byte sequences (each beginning with ESC) and the keys they announce.
using KeySequenceMap = std::map<std::string, KeyEvent>;

// Looks up a terminfo string capability by name; empty when absent.
using TerminfoLookup = std::function<std::string(const std::string& name)>;

// The terminfo key strings of the terminal first, then every fixed sequence
// whose bytes no terminfo string has taken.
KeySequenceMap BuildKeySequences(const TerminfoLookup& terminfo);

// True when the terminal's Backspace key sends ^H (terminfo kbs), so that
// 0x08 means Backspace rather than Ctrl-H.
bool BackspaceSendsCtrlH(const TerminfoLookup& terminfo);
