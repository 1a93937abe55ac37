// The journal of a table's changes: every write plan (table/write_plan.h)
// appended and made durable before the table is written, then marked
// written or not; read back for recovery at open, for undo from the command
// line and for --history. One journal per table, in the user's state folder
// ($XDG_STATE_HOME/dorvex, or ~/.local/state/dorvex), named after the
// table's full path; its first line holds the table's identity (device,
// inode, path), so a table replaced at that path starts a new journal. The
// format is in journal.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "table/dbf_layout.h"
#include "table/write_plan.h"

// A journal holds at most this many bytes; the entry that would pass it
// first drops the oldest entries, down to half of it.
constexpr uint64_t MaxJournalBytes = 4u << 20;
// The most an entry holds (JournalPlan refuses a plan past them, and a
// line past them is no entry): steps, index files, bytes a step writes.
constexpr size_t MaxJournaledSteps = 4096;
constexpr size_t MaxJournaledFiles = 255;
constexpr size_t MaxJournaledStepBytes = 1u << 20;

// The journal folder, empty when neither XDG_STATE_HOME (an absolute path)
// nor HOME names one.
std::string JournalFolder();
// The journal file of the table at fullPath (an absolute path), in folder.
std::string JournalPathIn(const std::string& folder, const std::string& fullPath);
// The journal file of the named table, empty when the table cannot be found
// or there is no journal folder; fullPath gets the table's full path.
std::string JournalPathOf(const Text& tableName, std::string& fullPath);

// What OpenJournal found, for the user to be told once.
struct JournalOpening {
  bool Unwritable = false;        // no journal could be made or opened: every write is refused
  bool TornEntryDropped = false;  // the last entry was cut off (a crash while it was written)
  bool TableReplaced = false;     // the journal was of another file at this path: set aside, a new one begun
};
// Opens the journal of base's table, when it has one, and keeps it in
// base.Journal (Kept from now on, even when it fails: the writes are then
// refused); a table without one gets it with its first change (JournalPlan).
// A journal of another file at this path (another device or inode) is set
// aside as PATH.replaced; a torn last entry is cut off.
JournalOpening OpenJournal(Base& base);
// Closes the journal file; base keeps no journal afterwards.
void CloseJournal(Base& base);

// Appends the plan (numbered: plan.Sequence) and commits the journal to the
// disk, making the journal (and its folder) first when there is none yet;
// false, with nothing left of the entry, when it cannot, or when the plan
// is past the bounds above or its entry would take more than half of
// MaxJournalBytes.
bool JournalPlan(Base& base, WritePlan& plan);
// Appends whether plan `sequence` was written whole or put back (no commit:
// an outcome lost in a crash is found again from the table's bytes).
void JournalOutcome(Base& base, uint64_t sequence, bool written);

enum class PlanOutcome : uint8_t { Unknown, Written, PutBack };

struct JournalEntry {
  WritePlan Plan;
  PlanOutcome Outcome = PlanOutcome::Unknown;
};

// A journal file as read back.
struct JournalContents {
  bool HasHeader = false;             // the first line names a table
  DosFileIdentity Identity;           // of the table it was written for
  std::string TablePath;              // that table's full path
  uint64_t FirstKept = 1;             // entries before it were dropped to keep the bound
  std::vector<JournalEntry> Entries;  // oldest first
  bool TornTail = false;              // bytes after the last whole line that are no entry
  uint64_t WholeBytes = 0;            // the bytes up to the end of the last whole line
};
// Reads the journal at path; false when it cannot be read (missing, say).
bool ReadJournal(const std::string& path, JournalContents& contents);
// Reads the journal open in base.
bool ReadOpenJournal(const Base& base, JournalContents& contents);
