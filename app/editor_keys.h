// Every key the editor takes, in one table: the BIOS key words it answers
// to, what it does, and where that is documented. --help's key list is
// written from it; the manual page's KEYS, the README's key table and the
// info windows' lines about later keys are tested against it
// (tests/app/editor_keys_test.cpp, tests/cli/manual_test.py). Keys chosen
// for work to come stand here too, marked planned: documented nowhere until
// they work.
#pragma once

#include <cstdint>
#include <span>
#include <string>

enum class KeyPlan : uint8_t {
  Active,   // the editor takes it: --help, the manual page and the README list it
  Planned,  // chosen, not yet taken: listed nowhere, the key does nothing yet
};

struct EditorKey {
  const char* Name;  // as the documents name it: "F1", "Shift-F7, Alt-F7"
  // The BIOS key words (platform/bios_keys.h), 0 for none; several for a
  // row of several keys ("Up, Down").
  uint16_t Words[4];
  // What it does, as --help's second column: lines of at most 51
  // characters, split at '\n'.
  const char* Does;
  // The line an info window (F1's help, F3's facts) shows about it beyond
  // the windows' original lines, for keys that came later; null for none.
  const char* WindowLine;
  KeyPlan Plan = KeyPlan::Active;
};

// In the order --help, the manual page and the README list them.
std::span<const EditorKey> EditorKeys();

// --help's "Keys in the editor:" lines (every active row, names padded to
// column 23, each line ending in '\n').
std::string EditorKeyHelpLines();
