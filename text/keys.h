// Keyboard input as BIOS key words. Every key test of the program compares a
// whole KeyCode with one of the constants of platform/bios_keys.h, except
// where a dialog looks at the character byte alone.
#pragma once

#include <cstdint>

#include "platform/bios_keys.h"

using KeyCode = uint16_t;

constexpr uint8_t ScanCodeOf(KeyCode key) { return static_cast<uint8_t>(key >> 8); }
constexpr char CharacterOf(KeyCode key) { return static_cast<char>(key & 0xFF); }

// Waits for a key and removes it from the keyboard buffer.
KeyCode ReadKey();
// True while a key is waiting; the key stays for the next ReadKey.
bool KeyWaiting();
// `calls` calls of KeyWaiting at once, ending at the first that finds a key:
// returns how many found none (`calls` when no key came).
uint64_t KeyWaitingCalls(uint64_t calls);

// The Unicode character the key last returned by ReadKey typed: key is that
// key. Bytes below 80h are themselves (control codes included), bytes from
// 80h on the character the screen's code page shows for them,
// KeyOtherCharacter the character it carried; 0 for a key with no
// character byte.
char32_t TypedCharacterOf(KeyCode key);
