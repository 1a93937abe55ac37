// Shared pieces of the hardening tests: a whole run of the program on a key
// script with what it left (exit code, screen, file bytes), and the
// little-endian header numbers tests set and read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/scripted/scripted_backend.h"
#include "tests/support/scripted_program.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

struct RunResult {
  int Code = -1;
  std::string Screen;  // the whole screen after the run, one line per row
  std::string File;    // the table file's bytes after the run
};

// Runs the program on path with keys; a script that runs out fails the
// test through ScriptExhausted.
inline RunResult RunWithKeys(const std::string& path, const std::vector<uint16_t>& keys) {
  ScriptedProgram program;
  for (const uint16_t key : keys) program.Script().Key(key);
  RunResult result;
  result.Code = program.RunOn(path);
  result.Screen = ScreenDump();
  result.File = ReadFileBytes(path);
  return result;
}

// The keys that look at every part of a table and change nothing: both
// views, a page on, the last record, the fields list to its end and the
// file facts; then F10.
inline const std::vector<uint16_t>& LookingKeys() {
  static const std::vector<uint16_t> keys = {KeyDown, KeyEnd, KeyF4,  KeyPgDn, KeyCtrlEnd, KeyF2,  KeyEnd,
                                             KeyEsc,  KeyF3,  KeyEsc, KeyF4,   KeyPgDn,    KeyEnd, KeyF10};
  return keys;
}

inline uint32_t LongAt(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes.at(offset + i));
  return value;
}

inline void PutLongAt(std::string& bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}
