// Write plans: their states, the check that the files are in one of them,
// and the one code path by which a command's bytes reach the table and its
// index files - journal first, then the steps, put back in reverse when one
// fails.
#include "table/write_plan.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/dos_file.h"
#include "platform/signal_hold.h"
#include "table/companion_handles.h"
#include "table/engine_state.h"
#include "table/journal.h"

namespace {

constexpr int Absent = -1;  // a byte past the end of the file
constexpr size_t ChunkBytes = 32768;

// Where each byte a plan names stands in a state's list of bytes: the
// spans of its steps merged into runs, each file's in offset order, a run's
// bytes one after the other from its First place.
class PlanLayout {
 public:
  struct Run {
    PlanFile File = TableFile;
    uint64_t Start = 0;
    uint64_t End = 0;  // past the run's last byte
    size_t First = 0;  // its first byte's place
  };

  explicit PlanLayout(const WritePlan& plan) {
    std::vector<Run> spans;
    for (const PlanStep& step : plan.Steps) {
      const size_t span = std::max(step.Old.size(), step.New.size());
      if (span > 0) spans.push_back({step.File, step.Offset, step.Offset + span, 0});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Run& a, const Run& b) { return std::tie(a.File, a.Start) < std::tie(b.File, b.Start); });
    for (const Run& span : spans) {
      if (!Runs_.empty() && Runs_.back().File == span.File && span.Start <= Runs_.back().End) {
        Runs_.back().End = std::max(Runs_.back().End, span.End);
        continue;
      }
      Runs_.push_back(span);
    }
    for (Run& run : Runs_) {
      run.First = Count_;
      Count_ += static_cast<size_t>(run.End - run.Start);
    }
  }

  size_t Count() const { return Count_; }
  const std::vector<Run>& Runs() const { return Runs_; }
  // The place of the step's first byte; the rest of its span follows.
  size_t At(const PlanStep& step) const {
    const auto after = std::upper_bound(Runs_.begin(), Runs_.end(), std::pair{step.File, step.Offset},
                                        [](const std::pair<PlanFile, uint64_t>& at, const Run& run) {
                                          return std::tie(at.first, at.second) < std::tie(run.File, run.Start);
                                        });
    const Run& run = *std::prev(after);
    return run.First + static_cast<size_t>(step.Offset - run.Start);
  }

 private:
  std::vector<Run> Runs_;
  size_t Count_ = 0;
};

// The bytes a plan names (in the layout's places) as they stand after some
// of its steps, with each file's size where the plan changes it.
struct PlanState {
  std::vector<int> Bytes;
  std::map<PlanFile, uint64_t> Sizes;
};

PlanState StateBefore(const WritePlan& plan, const PlanLayout& layout) {
  PlanState state;
  state.Bytes.assign(layout.Count(), Absent);
  // From the last step back, so that the first step's Old - what the file
  // held before any of them - is what stands.
  for (auto step = plan.Steps.rbegin(); step != plan.Steps.rend(); ++step) {
    const size_t span = std::max(step->Old.size(), step->New.size());
    if (span == 0) continue;
    int* bytes = state.Bytes.data() + layout.At(*step);
    for (size_t i = 0; i < span; ++i) bytes[i] = i < step->Old.size() ? step->Old[i] : Absent;
    if (step->ChangesSize()) state.Sizes[step->File] = step->Offset + step->Old.size();
  }
  return state;
}

void Advance(PlanState& state, const PlanLayout& layout, const PlanStep& step) {
  const size_t span = std::max(step.Old.size(), step.New.size());
  if (span > 0) {
    int* bytes = state.Bytes.data() + layout.At(step);
    for (size_t i = 0; i < step.New.size(); ++i) bytes[i] = step.New[i];
    for (size_t i = step.New.size(); i < step.Old.size(); ++i) bytes[i] = Absent;
  }
  if (step.ChangesSize()) state.Sizes[step.File] = step.Offset + step.New.size();
}

// The state before step from the state after it: the step's bytes as it
// found them (its Old; past them, where it lengthened the file, nothing).
void Retreat(PlanState& state, const PlanLayout& layout, const PlanStep& step) {
  const size_t span = std::max(step.Old.size(), step.New.size());
  if (span > 0) {
    int* bytes = state.Bytes.data() + layout.At(step);
    for (size_t i = 0; i < step.Old.size(); ++i) bytes[i] = step.Old[i];
    for (size_t i = step.Old.size(); i < step.New.size(); ++i) bytes[i] = Absent;
  }
  if (step.ChangesSize()) state.Sizes[step.File] = step.Offset + step.Old.size();
}

PlanState StateAfter(const WritePlan& plan, const PlanLayout& layout) {
  PlanState state = StateBefore(plan, layout);
  for (const PlanStep& step : plan.Steps) Advance(state, layout, step);
  return state;
}

bool StepsNameTheirFiles(const WritePlan& plan) {
  return std::all_of(plan.Steps.begin(), plan.Steps.end(),
                     [&](const PlanStep& step) { return step.File <= plan.Files.size(); });
}

// A handle on each of the plan's files (the table's first), for reading:
// an index file open among base.Companions is read through its handle,
// another opened for reading here (and closed with this) when its path
// still names the file the plan was made for.
class PlanReaders {
 public:
  PlanReaders(const Base& base, const WritePlan& plan) {
    Handles_.push_back(base.Handle);
    for (const PlanIndexFile& file : plan.Files) {
      size_t which = 0;
      if (FindCompanionHandle(base, file.Identity, which)) {
        Handles_.push_back(base.Companions[which].Handle);
        continue;
      }
      uint16_t handle = 0;
      DosFileIdentity identity;
      if (file.Path.find('\0') != std::string::npos || !DosOpen(file.Path.c_str(), DosAccessRead, handle)) {
        Ready_ = false;
        return;
      }
      Opened_.push_back(handle);
      if (!DosIdentityOfHandle(handle, identity) || !(identity == file.Identity)) {
        Ready_ = false;
        return;
      }
      Handles_.push_back(handle);
    }
  }
  ~PlanReaders() {
    for (const uint16_t handle : Opened_) DosClose(handle);
  }
  PlanReaders(const PlanReaders&) = delete;
  PlanReaders& operator=(const PlanReaders&) = delete;

  bool Ready() const { return Ready_; }
  uint16_t Of(PlanFile file) const { return Handles_[file]; }

 private:
  std::vector<uint16_t> Handles_;
  std::vector<uint16_t> Opened_;
  bool Ready_ = true;
};

// The files' bytes of the plan's runs and the files' sizes, read once.
struct FileBytes {
  std::vector<int> Bytes;
  std::map<PlanFile, uint64_t> Sizes;
  bool Read = false;
};

FileBytes ReadPlanBytes(const PlanReaders& files, const PlanLayout& layout) {
  FileBytes file;
  if (!files.Ready()) return file;
  file.Bytes.assign(layout.Count(), Absent);
  std::vector<uint8_t> chunk(ChunkBytes);
  for (const PlanLayout::Run& run : layout.Runs()) {
    const uint16_t handle = files.Of(run.File);
    if (file.Sizes.count(run.File) == 0 && !DosFileSize(handle, file.Sizes[run.File])) return file;
    for (uint64_t at = run.Start; at < run.End;) {
      const auto count = static_cast<uint16_t>(std::min<uint64_t>(run.End - at, ChunkBytes));
      const uint16_t got = DosReadAt(handle, at, chunk.data(), count);
      int* bytes = file.Bytes.data() + run.First + (at - run.Start);
      for (size_t i = 0; i < got; ++i) bytes[i] = chunk[i];
      at += count;
    }
  }
  file.Read = true;
  return file;
}

bool Matches(const FileBytes& file, const PlanState& state) {
  for (const auto& [which, size] : state.Sizes) {
    const auto found = file.Sizes.find(which);
    if (found == file.Sizes.end() || found->second != size) return false;
  }
  return file.Bytes == state.Bytes;
}

// The plan's files' handles for writing: the table's, then each index
// file's among base.Companions.
struct PlanWriters {
  std::vector<uint16_t> Handles;
};

// The bytes at the step's offset, the file cut (or lengthened) first where
// cut; no commit.
bool WriteBytes(uint16_t handle, const PlanStep& step, const std::vector<uint8_t>& bytes, bool cut) {
  if (cut && !DosTruncate(handle, step.Offset + bytes.size())) return false;
  for (size_t done = 0; done < bytes.size();) {
    const auto count = static_cast<uint16_t>(std::min(bytes.size() - done, ChunkBytes));
    if (DosWriteAt(handle, step.Offset + done, bytes.data() + done, count) != count) return false;
    done += count;
  }
  return true;
}

// Whether step i ends a run of its file's steps: the table's steps are
// committed one by one (their order is what readers without the journal
// rely on: an append's record before its count); an index file's run of
// steps once, after its last one - only the journal can tell a reader a
// half-changed index from a whole one, so commits between its pages would
// buy nothing.
bool EndsRun(const WritePlan& plan, size_t i) {
  return plan.Steps[i].File == TableFile || i + 1 == plan.Steps.size() || plan.Steps[i + 1].File != plan.Steps[i].File;
}

// The steps before `done` undone, last first: each step's Old back, the
// file cut where a step lengthened it, each committed. notRestored gets the
// files where putting back failed.
void PutBack(const PlanWriters& files, const WritePlan& plan, size_t done, std::vector<bool>& notRestored) {
  notRestored.assign(plan.Files.size() + 1, false);
  for (size_t i = done; i-- > 0;) {
    const PlanStep& step = plan.Steps[i];
    const uint16_t handle = files.Handles[step.File];
    if (!WriteBytes(handle, step, step.Old, step.Old.size() < step.New.size()) || !DosCommit(handle))
      notRestored[step.File] = true;
  }
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file's name for the line under "Write Error": its last component, with
// any control byte as '?'.
Text FileNameOf(const Base& base, const WritePlan& plan, PlanFile file) {
  Text name = file == TableFile ? Text(LastComponent(base.FileName)) : Text(LastComponent(plan.Files[file - 1].Path));
  for (char& ch : name)
    if (static_cast<uint8_t>(ch) < 0x20 || static_cast<uint8_t>(ch) == 0x7F) ch = '?';
  return name;
}

// What the user reads under "Write Error": why the write failed (and, for
// a plan that writes index files too, in which file), and what the files
// hold now - as before the command, or, when putting them back failed too,
// which bytes of which file may hold part of the change.
Text WriteFailureNote(const Base& base, DosWriteFailure why, const WritePlan& plan, size_t done,
                      const std::vector<bool>& notRestored) {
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
  const bool severalFiles = !plan.Files.empty();
  if (severalFiles) note += " (" + FileNameOf(base, plan, plan.Steps[done - 1].File) + ")";
  if (std::none_of(notRestored.begin(), notRestored.end(), [](bool failed) { return failed; }))
    return note + (severalFiles ? "; every file is as it was before the command"
                                : "; the file is as it was before the command");
  // Short enough for one line below the screen: each file not put back,
  // the span its steps wrote.
  Text spans;
  for (PlanFile file = 0; file < notRestored.size(); ++file) {
    if (!notRestored[file]) continue;
    uint64_t from = UINT64_MAX;
    uint64_t to = 0;
    bool sized = false;
    for (size_t i = 0; i < done; ++i) {
      const PlanStep& step = plan.Steps[i];
      if (step.File != file) continue;
      from = std::min(from, step.Offset);
      to = std::max<uint64_t>(to, step.Offset + std::max(step.Old.size(), step.New.size()));
      sized = sized || step.ChangesSize();
    }
    if (!spans.empty()) spans += ", ";
    spans += "bytes " + std::to_string(from) + "-" + std::to_string(to - 1);
    if (severalFiles) spans += " of " + FileNameOf(base, plan, file);
    if (sized) spans += " and the size";
  }
  return note + "; not put back: " + spans + " may hold the change";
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

// The same for each index file of the plan, which must be open among
// base.Companions as the file it names: an index the owning application
// rebuilt (a new file renamed over the name) or deleted since is never
// written. writers gets the handles.
bool IndexFilesStillNamed(const Base& base, const WritePlan& plan, PlanWriters& writers) {
  writers.Handles = {base.Handle};
  for (const PlanIndexFile& file : plan.Files) {
    size_t which = 0;
    DosFileIdentity named;
    if (!FindCompanionHandle(base, file.Identity, which) || file.Path.find('\0') != std::string::npos ||
        !DosIdentityOfPath(file.Path.c_str(), named) || !(named == file.Identity))
      return false;
    writers.Handles.push_back(base.Companions[which].Handle);
  }
  return true;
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
  reversed.OldSize = 0;
  if (plan.ChangesTableSize()) reversed.OldSize = StateAfter(plan, PlanLayout(plan)).Sizes[TableFile];
  return reversed;
}

int StepsDoneInFile(const Base& base, const WritePlan& plan) {
  if (!StepsNameTheirFiles(plan)) return -1;
  const PlanReaders files(base, plan);
  const PlanLayout layout(plan);
  const FileBytes file = ReadPlanBytes(files, layout);
  if (!file.Read) return -1;
  // From the last state back: each state from the one after it.
  PlanState state = StateAfter(plan, layout);
  for (size_t done = plan.Steps.size();; --done) {
    if (Matches(file, state)) return static_cast<int>(done);
    if (done == 0) return -1;
    Retreat(state, layout, plan.Steps[done - 1]);
  }
}

bool PlanHoldsInFile(const Base& base, const WritePlan& plan) {
  if (!StepsNameTheirFiles(plan)) return false;
  const PlanReaders files(base, plan);
  const PlanLayout layout(plan);
  const FileBytes file = ReadPlanBytes(files, layout);
  return file.Read && Matches(file, StateAfter(plan, layout));
}

BaseError ApplyWritePlan(Base& base, WritePlan& plan, size_t first) {
  base.Refused = WriteRefusal::None;
  TableEngine.WriteFailureNote.clear();
  if (base.ReadOnly || !base.IsOpen || !StepsNameTheirFiles(plan)) return BaseError::WriteError;
  if (plan.Steps.empty() || first >= plan.Steps.size()) return BaseError::Ok;
  if (const WriteRefusal gone = NameNoLongerNamesTheFile(base); gone != WriteRefusal::None) {
    base.Refused = gone;
    return BaseError::Ok;
  }
  PlanWriters writers;
  if (!IndexFilesStillNamed(base, plan, writers)) {
    base.Refused = WriteRefusal::IndexReplaced;
    return BaseError::Ok;
  }
  // The bytes must be those the plan was made from (after the steps already
  // done, for a plan being finished), in every file: nothing another
  // program wrote since is ever written over.
  {
    const PlanReaders readers(base, plan);
    const PlanLayout layout(plan);
    const FileBytes file = ReadPlanBytes(readers, layout);
    PlanState expected = StateBefore(plan, layout);
    for (size_t i = 0; i < first; ++i) Advance(expected, layout, plan.Steps[i]);
    if (!file.Read || !Matches(file, expected)) {
      base.Refused = WriteRefusal::ChangedMeanwhile;
      return BaseError::Ok;
    }
  }
  // From the journal entry to the last commit the command is one: a hang-up
  // or a kill arriving meanwhile is acted on once it is done (the lock
  // waits were before this).
  const TerminationSignalHold hold;
  // Write-ahead: no byte of any file before the journal holds the plan.
  if (base.Journal.Kept && plan.Sequence == 0 && !JournalPlan(base, plan)) {
    base.Refused = WriteRefusal::JournalUnwritable;
    return BaseError::Ok;
  }
  for (size_t i = first; i < plan.Steps.size(); ++i) {
    const PlanStep& step = plan.Steps[i];
    const uint16_t handle = writers.Handles[step.File];
    if (!WriteBytes(handle, step, step.New, step.New.size() < step.Old.size()) ||
        (EndsRun(plan, i) && !DosCommit(handle))) {
      // A write that failed part-way: every file gets back what it held
      // before the plan (the failed step's bytes too).
      const DosWriteFailure why = DosLastWriteFailure();
      std::vector<bool> notRestored;
      PutBack(writers, plan, i + 1, notRestored);
      TableEngine.WriteFailureNote = WriteFailureNote(base, why, plan, i + 1, notRestored);
      if (base.Journal.Kept) JournalOutcome(base, plan.Sequence, false);
      return BaseError::WriteError;
    }
  }
  if (base.Journal.Kept) JournalOutcome(base, plan.Sequence, true);
  return BaseError::Ok;
}
