// Write plans: their states, the check that the file is in one of them, and
// the one code path by which a command's bytes reach the file - journal
// first, then the steps, each committed, put back in reverse when one fails.
#include "table/write_plan.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "platform/dos_file.h"
#include "platform/signal_hold.h"
#include "table/engine_state.h"
#include "table/journal.h"

namespace {

constexpr int Absent = -1;  // a byte past the end of the file

// The bytes a plan names as they stand after some of its steps, with the
// file's size where the plan changes it.
struct PlanState {
  std::map<uint64_t, int> Bytes;
  bool SizeKnown = false;
  uint64_t Size = 0;
};

PlanState StateBefore(const WritePlan& plan) {
  PlanState state;
  // From the last step back, so that the first step's Old - what the file
  // held before any of them - is what stands.
  for (auto step = plan.Steps.rbegin(); step != plan.Steps.rend(); ++step) {
    const size_t span = std::max(step->Old.size(), step->New.size());
    for (size_t i = 0; i < span; ++i)
      state.Bytes[step->Offset + i] = i < step->Old.size() ? step->Old[i] : (step->ChangesSize() ? Absent : 0);
    if (step->ChangesSize()) {
      state.SizeKnown = true;
      state.Size = step->Offset + step->Old.size();
    }
  }
  return state;
}

void Advance(PlanState& state, const PlanStep& step) {
  for (size_t i = 0; i < step.New.size(); ++i) state.Bytes[step.Offset + i] = step.New[i];
  if (!step.ChangesSize()) return;
  for (size_t i = step.New.size(); i < step.Old.size(); ++i) state.Bytes[step.Offset + i] = Absent;
  state.SizeKnown = true;
  state.Size = step.Offset + step.New.size();
}

uint16_t HandleOf(const Base& base, PlanFile) { return base.Handle; }

// The file's bytes of each step's span and its size, read once.
struct FileBytes {
  std::map<uint64_t, int> Bytes;
  uint64_t Size = 0;
  bool Read = false;
};

FileBytes ReadPlanBytes(const Base& base, const WritePlan& plan) {
  FileBytes file;
  if (!DosFileSize(base.Handle, file.Size)) return file;
  for (const PlanStep& step : plan.Steps) {
    const size_t span = std::max(step.Old.size(), step.New.size());
    std::vector<uint8_t> bytes(span);
    const uint16_t got = DosReadAt(HandleOf(base, step.File), step.Offset, bytes.data(), static_cast<uint16_t>(span));
    for (size_t i = 0; i < span; ++i) file.Bytes[step.Offset + i] = i < got ? bytes[i] : Absent;
  }
  file.Read = true;
  return file;
}

bool Matches(const FileBytes& file, const PlanState& state) {
  if (state.SizeKnown && file.Size != state.Size) return false;
  for (const auto& [offset, value] : state.Bytes) {
    const auto found = file.Bytes.find(offset);
    if (found == file.Bytes.end() || found->second != value) return false;
  }
  return true;
}

bool WriteStep(const Base& base, const PlanStep& step, const std::vector<uint8_t>& bytes, bool cut) {
  const uint16_t handle = HandleOf(base, step.File);
  if (cut && !DosTruncate(handle, step.Offset + bytes.size())) return false;
  const auto count = static_cast<uint16_t>(bytes.size());
  if (count > 0 && DosWriteAt(handle, step.Offset, bytes.data(), count) != count) return false;
  return DosCommit(handle);
}

// The steps before `done` undone, last first: each step's Old back, the
// file cut where a step lengthened it. False when one of them failed too.
bool PutBack(const Base& base, const WritePlan& plan, size_t done) {
  bool restored = true;
  for (size_t i = done; i-- > 0;) {
    const PlanStep& step = plan.Steps[i];
    restored = WriteStep(base, step, step.Old, step.Old.size() < step.New.size()) && restored;
  }
  return restored;
}

// What the user reads under "Write Error": why the write failed, and what
// the file holds now - as before the command, or, when putting it back
// failed too, which bytes may hold part of the change.
Text WriteFailureNote(DosWriteFailure why, const WritePlan& plan, size_t done, bool restored) {
  Text note;
  switch (why) {
    case DosWriteFailure::DiskFull:
      note = "The disk is full";
      break;
    case DosWriteFailure::SizeLimit:
      note = "The file reached its size limit";
      break;
    case DosWriteFailure::InputOutput:
      note = "Input/output error";
      break;
    case DosWriteFailure::None:
    case DosWriteFailure::Other:
      note = "The write failed";
      break;
  }
  if (restored) return note + "; the file is as it was before the command";
  uint64_t from = UINT64_MAX;
  uint64_t to = 0;
  for (size_t i = 0; i < done; ++i) {
    const PlanStep& step = plan.Steps[i];
    from = std::min(from, step.Offset);
    to = std::max<uint64_t>(to, step.Offset + std::max(step.Old.size(), step.New.size()));
  }
  // Short enough for one line below the screen.
  return note + "; not put back: bytes " + std::to_string(from) + "-" + std::to_string(to - 1) +
         (plan.ChangesSize() ? " and the size" : "") + " may hold the change";
}

// Whether the name still names the file the handle opened. A program that
// saves the table the usual safe way writes a new file and renames it over
// the name, or the table is deleted: bytes written on to the old file would
// look stored and be lost with it. Asked under the lock, before the first
// write of a plan.
WriteRefusal NameNoLongerNamesTheFile(const Base& base) {
  DosFileIdentity named;
  if (!DosIdentityOfPath(base.FileName.c_str(), named)) return WriteRefusal::FileDeleted;
  return named == base.Identity ? WriteRefusal::None : WriteRefusal::FileReplaced;
}

}  // namespace

bool WritePlan::ChangesSize() const {
  return std::any_of(Steps.begin(), Steps.end(), [](const PlanStep& step) { return step.ChangesSize(); });
}

bool WritePlan::ChangesTableSize() const {
  return std::any_of(Steps.begin(), Steps.end(),
                     [](const PlanStep& step) { return step.File == TableFile && step.ChangesSize(); });
}

WritePlan ReversedPlan(const WritePlan& plan) {
  WritePlan reversed = plan;
  reversed.Kind = PlanKind::Undo;
  reversed.Reverts = plan.Sequence;
  reversed.Sequence = 0;
  reversed.Steps.assign(plan.Steps.rbegin(), plan.Steps.rend());
  for (PlanStep& step : reversed.Steps) std::swap(step.Old, step.New);
  if (plan.ChangesSize()) {
    PlanState after = StateBefore(plan);
    for (const PlanStep& step : plan.Steps) Advance(after, step);
    reversed.OldSize = after.Size;
  }
  return reversed;
}

int StepsDoneInFile(const Base& base, const WritePlan& plan) {
  const FileBytes file = ReadPlanBytes(base, plan);
  if (!file.Read) return -1;
  std::vector<PlanState> states{StateBefore(plan)};
  for (const PlanStep& step : plan.Steps) {
    states.push_back(states.back());
    Advance(states.back(), step);
  }
  for (size_t done = states.size(); done-- > 0;)
    if (Matches(file, states[done])) return static_cast<int>(done);
  return -1;
}

bool PlanHoldsInFile(const Base& base, const WritePlan& plan) {
  return StepsDoneInFile(base, plan) == static_cast<int>(plan.Steps.size());
}

BaseError ApplyWritePlan(Base& base, WritePlan& plan, size_t first) {
  base.Refused = WriteRefusal::None;
  TableEngine.WriteFailureNote.clear();
  if (base.ReadOnly || !base.IsOpen) return BaseError::WriteError;
  if (plan.Steps.empty() || first >= plan.Steps.size()) return BaseError::Ok;
  // Until the steps of index files are written through their own handles.
  for (const PlanStep& step : plan.Steps)
    if (step.File != TableFile) return BaseError::WriteError;
  if (const WriteRefusal gone = NameNoLongerNamesTheFile(base); gone != WriteRefusal::None) {
    base.Refused = gone;
    return BaseError::Ok;
  }
  // The bytes must be those the plan was made from (after the steps already
  // done, for a plan being finished): nothing another program wrote since
  // is ever written over.
  {
    const FileBytes file = ReadPlanBytes(base, plan);
    PlanState expected = StateBefore(plan);
    for (size_t i = 0; i < first; ++i) Advance(expected, plan.Steps[i]);
    if (!file.Read || !Matches(file, expected)) {
      base.Refused = WriteRefusal::ChangedMeanwhile;
      return BaseError::Ok;
    }
  }
  // From the journal entry to the last commit the command is one: a hang-up
  // or a kill arriving meanwhile is acted on once it is done (the lock
  // waits were before this).
  const TerminationSignalHold hold;
  // Write-ahead: no byte of the file before the journal holds the plan.
  if (base.Journal.Kept && plan.Sequence == 0 && !JournalPlan(base, plan)) {
    base.Refused = WriteRefusal::JournalUnwritable;
    return BaseError::Ok;
  }
  for (size_t i = first; i < plan.Steps.size(); ++i) {
    const PlanStep& step = plan.Steps[i];
    if (!WriteStep(base, step, step.New, step.New.size() < step.Old.size())) {
      // A write that failed part-way: the file gets back what it held
      // before the plan (the failed step's bytes too).
      const DosWriteFailure why = DosLastWriteFailure();
      const bool restored = PutBack(base, plan, i + 1);
      TableEngine.WriteFailureNote = WriteFailureNote(why, plan, i + 1, restored);
      if (base.Journal.Kept) JournalOutcome(base, plan.Sequence, false);
      return BaseError::WriteError;
    }
  }
  if (base.Journal.Kept) JournalOutcome(base, plan.Sequence, true);
  return BaseError::Ok;
}
