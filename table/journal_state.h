// What an open table keeps of its journal (table/journal.h): whether every
// write plan is journaled, and the journal file it goes to.
#pragma once

#include <cstdint>
#include <string>

struct JournalState {
  // Every write plan is journaled before the table is written. Set while
  // the journal cannot be written too: each writing command is then refused.
  bool Kept = false;
  bool IsOpen = false;  // Handle is the journal file's
  uint16_t Handle = 0;
  std::string Path;           // the journal file
  uint64_t LastSequence = 0;  // the number of the newest entry
  uint64_t KnownSize = 0;     // the journal's size after this program's last write
};
