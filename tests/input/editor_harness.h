// A small stage for the line editors: a scripted keyboard that records the
// cursor at every key wait, and a console window in the middle of the
// screen, so that tests can run an editor directly and read back the key,
// the value, the cursor and the screen cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted/scripted_backend.h"

// The cursor as the editor left it when it waited for a key.
struct CursorAtWait {
  uint8_t Column;     // 0-based screen column
  uint8_t Row;        // 0-based screen row
  uint8_t FirstLine;  // first scan line: 0x1E thin (insert), 0x12 tall (overwrite)
};

class RecordingBackend : public ScriptedBackend {
 public:
  uint16_t WaitForKey() override;
  std::vector<CursorAtWait> Waits;
};

// A key script: keys and typed text in the order given.
class KeyScript {
 public:
  KeyScript() = default;
  KeyScript(std::initializer_list<uint16_t> keys) : keys_(keys) {}
  // Each byte as the key word a US keyboard gives for it.
  static KeyScript Typed(std::string_view text);
  KeyScript Then(std::initializer_list<uint16_t> keys) const;
  KeyScript Then(std::string_view text) const;
  const std::vector<uint16_t>& Keys() const { return keys_; }

 private:
  std::vector<uint16_t> keys_;
};

// The console window is screen columns 11..50, rows 6..10 (1-based); the
// editors are started at column EditColumn of row EditRow inside it.
class EditorTest : public ::testing::Test {
 protected:
  static constexpr uint8_t WindowLeft = 11;  // 1-based screen column
  static constexpr uint8_t WindowTop = 6;    // 1-based screen row
  static constexpr uint8_t EditColumn = 3;
  static constexpr uint8_t EditRow = 2;
  static constexpr uint8_t PromptAttr = 0x1F;
  static constexpr uint8_t ValueAttr = 0x70;

  void SetUp() override;
  void TearDown() override;

  void Script(const KeyScript& script);
  // 0-based screen column of a 1-based console column, and the editors' row.
  static int ScreenColumnOf(int consoleColumn) { return WindowLeft - 1 + consoleColumn - 1; }
  static int ScreenRowOfEdit() { return WindowTop - 1 + EditRow - 1; }
  // Characters of the edit row from a 1-based console column on.
  static std::string RowText(int consoleColumn, int count);

  RecordingBackend backend_;
};
