// One command's writes as a plan: every command that changes a file (an
// edit, F8, F9, an undo or a redo) says which bytes of the table and of its
// index files it changes from what to what, and ApplyWritePlan is the one
// way they reach the disk - the journal entry first, made durable, then the
// steps in order, committed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "table/dbf_layout.h"

// The file a step writes: TableFile, the table itself; k >= 1 an index
// file the plan names (its k-th: plan.Files[k - 1]).
using PlanFile = uint16_t;
constexpr PlanFile TableFile = 0;

// An index file a plan writes besides the table: its path (as opened), the
// file it named then, and the byte of it that its writers lock
// (index_file_locks.h), so that recovery can lock a file without reading
// its format.
struct PlanIndexFile {
  std::string Path;
  DosFileIdentity Identity;
  uint64_t LockOffset = 0;
};

// Bytes from Offset that held Old and are to hold New. A step whose Old and
// New differ in length stands at the end of the file: before it the file
// ends at Offset + Old.size(), after it at Offset + New.size() (a longer New
// lengthens the file, a shorter one cuts it there).
struct PlanStep {
  PlanFile File = TableFile;
  uint64_t Offset = 0;
  std::vector<uint8_t> Old;
  std::vector<uint8_t> New;

  bool ChangesSize() const { return Old.size() != New.size(); }
};

// What the command was, for the journal and for what an undo does.
enum class PlanKind : uint8_t {
  Edit,    // Enter: the bytes of one field
  Flag,    // F8: the deletion flag
  Append,  // F9: a blank record behind the last one, and the count
  Undo,    // the reverse of the entry Reverts
};

struct WritePlan {
  PlanKind Kind = PlanKind::Edit;
  int64_t Time = 0;       // seconds since 1970, when it was planned
  int32_t Record = 0;     // the record changed
  uint16_t Field = 0;     // the field changed; 0 for the whole record
  uint64_t OldSize = 0;   // the table's size before a plan that changes it (an append, an undone append)
  uint64_t Reverts = 0;   // Undo: the journal's number of the entry reverted
  uint64_t Sequence = 0;  // the journal's number of this plan, once journaled (0: not journaled)
  std::vector<PlanStep> Steps;
  std::vector<PlanIndexFile> Files;  // the index files the steps with File >= 1 write

  // Some step changes the size of its file (the table's or an index file's).
  bool ChangesSize() const;
  // Some step changes the table's size (an append, an undone append).
  bool ChangesTableSize() const;
};

// The plan that puts back what plan did: its steps, in every file, in
// reverse order with Old and New swapped (an append's record is cut off
// again, the count put back); the same Files.
WritePlan ReversedPlan(const WritePlan& plan);

// Which of the states a plan passes through its files' bytes (those the
// plan names, and each file's size where the plan changes it) are in now:
// 0 before the first step, Steps.size() after the last; -1 when none
// (another program changed them, or an index file of the plan is gone or
// another file now). States are tried from the last back. An index file is
// read through its handle among base.Companions, else opened by its path
// for reading while this looks.
int StepsDoneInFile(const Base& base, const WritePlan& plan);
// True when the files hold what the plan's steps, all of them, leave.
bool PlanHoldsInFile(const Base& base, const WritePlan& plan);

// The plan carried out on base's file and the index files it names, the
// caller holding the locks it needs (the table's, then each index file's):
// the table's name must still name the open file (else Refused
// FileReplaced or FileDeleted, nothing written); each index file of the
// plan must be open among base.Companions (OpenCompanion) and its path still
// name it (else Refused IndexReplaced, nothing written); every file is
// checked to hold the state before the plan (else Refused ChangedMeanwhile,
// nothing written); the plan is journaled and made durable when base keeps
// a journal (else Refused JournalUnwritable, nothing written); then each step
// is written in order, the table's each committed, an index file's once
// after its last step of a run. Codes: 0, also for a refusal; 4 when a write
// or commit fails, the steps written then undone in reverse, in every file
// (the files as they were before the plan), TableEngine.WriteFailureNote
// naming the file that failed, and the journal told so; 4 with nothing
// written for a Base opened read-only or a step naming a file the plan does
// not list. plan.Sequence is the journal's number of it afterwards.
// first: the step to begin with (recovery finishes a plan cut off after
// some of its steps; the check is then of the state after them).
BaseError ApplyWritePlan(Base& base, WritePlan& plan, size_t first = 0);
