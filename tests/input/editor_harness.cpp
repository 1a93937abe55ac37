// The line editors' test stage.
#include "tests/input/editor_harness.h"

#include "platform/backend.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "screen/console.h"

uint16_t RecordingBackend::WaitForKey() {
  // Recorded before the base class hands over the key, so each entry shows the cursor as the
  // previous key left it.
  Waits.push_back({BiosCursorColumn(), BiosCursorRow(), BiosCursorFirstLine()});
  return ScriptedBackend::WaitForKey();
}

KeyScript KeyScript::Typed(std::string_view text) { return KeyScript{}.Then(text); }

// Extends a copy, so one script can serve as the common start of several.
KeyScript KeyScript::Then(std::initializer_list<uint16_t> keys) const {
  KeyScript longer = *this;
  longer.keys_.insert(longer.keys_.end(), keys.begin(), keys.end());
  return longer;
}

KeyScript KeyScript::Then(std::string_view text) const {
  KeyScript longer = *this;
  for (char ch : text) longer.keys_.push_back(KeyWordForCharacter(static_cast<uint8_t>(ch)));
  return longer;
}

void EditorTest::SetUp() {
  InstallBackend(&backend_);
  ResetPc();
  InitConsole();
  // The last two arguments are the right column and bottom row, not a size: 40 columns by 5 rows.
  SetConsoleWindow(WindowLeft, WindowTop, 50, 10);
}

// The backend dies with the fixture, so its pointer must not stay installed.
void EditorTest::TearDown() { InstallBackend(nullptr); }

void EditorTest::Script(const KeyScript& script) {
  for (uint16_t key : script.Keys()) backend_.Key(key);
}

std::string EditorTest::RowText(int consoleColumn, int count) {
  // Console column 3 becomes screen column 12, on row 6, both 0-based.
  return ScreenText(ScreenColumnOf(consoleColumn), ScreenRowOfEdit(), count);
}
