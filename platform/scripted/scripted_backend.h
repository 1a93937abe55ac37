// The scripted back end: keys come from a script, the screen is read back
// from video memory. Tests and benchmarks run the whole program on it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

// Thrown when the program waits for a key and the script has none left: a
// test that forgot a key fails instead of hanging.
struct ScriptExhausted {};

class ScriptedBackend : public Backend {
 public:
  // ---- The script ----
  ScriptedBackend& Key(uint16_t keyWord);
  ScriptedBackend& Keys(std::initializer_list<uint16_t> keyWords);
  // Each byte as the key word a US keyboard gives for it (KeyWordForCharacter).
  ScriptedBackend& Type(std::string_view bytes);
  // The next key is held back for this many polls (KeyPending calls), as if
  // the user pressed it while the program was busy.
  ScriptedBackend& AfterPolls(uint64_t polls);
  size_t KeysLeft() const { return script_.size(); }

  // False makes StartInteractive fail, as with no terminal.
  bool Interactive = true;
  // Copy the visible screen at every key wait (off for benchmarks).
  bool RecordSnapshots = true;
  // Called at every key wait, after the snapshot and before the key is
  // taken: lets a test change the world (the table file) between two keys.
  std::function<void()> OnKeyWait;

  // ---- What happened ----
  int BellCount = 0;
  uint64_t PollCount = 0;
  bool Finished = false;
  int FinishedCode = -1;
  // The visible screen's cells (row by row) as they were at each key wait.
  std::vector<std::vector<uint16_t>> Snapshots;

  // ---- Backend ----
  InteractiveStart StartInteractive() override;
  uint16_t WaitForKey() override;
  bool PollKey(uint16_t& keyWord) override;
  // Counted as that many PollKey calls. A test's back end that looks at the
  // screen at every poll overrides it with Backend::PollKeys.
  uint64_t PollKeys(uint64_t polls, uint16_t& keyWord) override;
  void Bell() override;
  void Finish(int exitCode) override;

 private:
  struct Step {
    uint16_t KeyWord;
    uint64_t PollsFirst;
  };
  std::deque<Step> script_;
  uint64_t pendingPolls_ = 0;
};

// ---- Reading the emulated screen (visible page, 0-based cells) ----
uint16_t ScreenCell(int column, int row);
char ScreenChar(int column, int row);
uint8_t ScreenAttribute(int column, int row);
// Characters of a row from a column on, as raw code-page bytes.
std::string ScreenText(int column, int row, int count);
std::string ScreenRow(int row);
// The same, read from a snapshot.
std::string SnapshotText(const std::vector<uint16_t>& snapshot, int column, int row, int count);
uint8_t SnapshotAttribute(const std::vector<uint16_t>& snapshot, int column, int row);
// The whole visible screen, one line per row, and the closing line below it
// when one was set (SetClosingLine), for failure messages.
std::string ScreenDump();
