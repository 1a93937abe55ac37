// The scripted back end's key script and screen read-back.
#include "platform/scripted/scripted_backend.h"

#include "platform/bios_keys.h"
#include "platform/pc.h"

// Keys queue as steps, each with the number of polls that must find nothing before a poll may take
// it; AfterPolls sets that number for the next Key only. The program consumes steps through
// WaitForKey or the poll calls, and the free functions read back what it drew, from video memory
// or a snapshot. A snapshot carries no width, so it is read with the Bios.ScreenColumns of the
// moment.
ScriptedBackend& ScriptedBackend::Key(uint16_t keyWord) {
  script_.push_back({keyWord, pendingPolls_});
  pendingPolls_ = 0;
  return *this;
}

ScriptedBackend& ScriptedBackend::Keys(std::initializer_list<uint16_t> keyWords) {
  for (uint16_t keyWord : keyWords) Key(keyWord);
  return *this;
}

ScriptedBackend& ScriptedBackend::Type(std::string_view bytes) {
  for (char ch : bytes) Key(KeyWordForCharacter(static_cast<uint8_t>(ch)));
  return *this;
}

ScriptedBackend& ScriptedBackend::AfterPolls(uint64_t polls) {
  pendingPolls_ = polls;
  return *this;
}

InteractiveStart ScriptedBackend::StartInteractive() {
  return Interactive ? InteractiveStart::Started : InteractiveStart::NoTerminal;
}

uint16_t ScriptedBackend::WaitForKey() {
  if (RecordSnapshots) {
    std::vector<uint16_t> cells(uint32_t{Bios.ScreenColumns} * (Bios.LastRowIndex + 1u));
    // Narrowing to 16 bits drops the second character set's code point, so such a cell is recorded
    // as '?' with its attribute.
    for (uint32_t i = 0; i < cells.size(); ++i) cells[i] = VideoRead(CellIndex(0, 0) + i);
    Snapshots.push_back(std::move(cells));
  }
  // Runs before the script is checked, so the hook can still add the key this wait takes.
  if (OnKeyWait) OnKeyWait();
  if (script_.empty()) throw ScriptExhausted{};
  // A wait ignores polls still held back: the step goes at once, and its remaining count with it.
  const uint16_t keyWord = script_.front().KeyWord;
  script_.pop_front();
  return keyWord;
}

bool ScriptedBackend::PollKey(uint16_t& keyWord) {
  ++PollCount;
  if (script_.empty()) return false;
  Step& next = script_.front();
  if (next.PollsFirst > 0) {
    --next.PollsFirst;
    return false;
  }
  keyWord = next.KeyWord;
  script_.pop_front();
  return true;
}

uint64_t ScriptedBackend::PollKeys(uint64_t polls, uint16_t& keyWord) {
  if (polls == 0) return 0;
  // With 3 polls held, a call for 10 counts those 3, then PollKey counts a fourth and delivers the
  // key, and 3 is returned. A call for exactly 3 finds none and leaves the key for the next poll.
  const uint64_t held = script_.empty() ? polls : script_.front().PollsFirst;
  if (held >= polls) {
    PollCount += polls;
    if (!script_.empty()) script_.front().PollsFirst -= polls;
    return polls;
  }
  PollCount += held;
  script_.front().PollsFirst = 0;
  PollKey(keyWord);
  return held;
}

void ScriptedBackend::Bell() { ++BellCount; }

void ScriptedBackend::Finish(int exitCode) {
  Finished = true;
  FinishedCode = exitCode;
}

uint16_t ScreenCell(int column, int row) {
  // Without this check a column past the row's end would read the next row's cells.
  if (column < 0 || row < 0 || column >= Bios.ScreenColumns || row > Bios.LastRowIndex) return BlankCell;
  return VideoRead(CellIndex(static_cast<uint32_t>(column), static_cast<uint32_t>(row)));
}

char ScreenChar(int column, int row) { return static_cast<char>(ScreenCell(column, row) & 0xFF); }

uint8_t ScreenAttribute(int column, int row) { return static_cast<uint8_t>(ScreenCell(column, row) >> 8); }

std::string ScreenText(int column, int row, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += ScreenChar(column + i, row);
  return text;
}

std::string ScreenRow(int row) { return ScreenText(0, row, Bios.ScreenColumns); }

std::string SnapshotText(const std::vector<uint16_t>& snapshot, int column, int row, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const size_t index = static_cast<size_t>(row) * Bios.ScreenColumns + static_cast<size_t>(column + i);
    text += index < snapshot.size() ? static_cast<char>(snapshot[index] & 0xFF) : ' ';
  }
  return text;
}

uint8_t SnapshotAttribute(const std::vector<uint16_t>& snapshot, int column, int row) {
  const size_t index = static_cast<size_t>(row) * Bios.ScreenColumns + static_cast<size_t>(column);
  return index < snapshot.size() ? static_cast<uint8_t>(snapshot[index] >> 8) : 7;
}

std::string ScreenDump() {
  std::string dump;
  for (int row = 0; row <= Bios.LastRowIndex; ++row) dump += ScreenRow(row) + "\n";
  if (!ClosingLine().empty()) dump += ClosingLine() + "\n";
  return dump;
}
