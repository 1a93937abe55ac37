// Undoing a write plan.
#include "table/undo.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/wall_clock.h"
#include "table/base_result.h"
#include "table/index/index_update.h"
#include "table/plan_locks.h"
#include "table/record_count.h"
#include "table/record_position.h"

namespace {

// The plan's steps of the table alone. Its index steps are never reversed:
// other commands may have changed those pages since, and the index entries
// follow from the record's bytes anyway, so an undo plans them afresh.
WritePlan TableStepsOf(const WritePlan& plan) {
  WritePlan table = plan;
  table.Files.clear();
  std::erase_if(table.Steps, [](const PlanStep& step) { return step.File != TableFile; });
  return table;
}

// The appended record's place: the step that lengthened the table (an
// index file's grown pages are no record).
const PlanStep* GrowingStep(const WritePlan& plan) {
  for (const PlanStep& step : plan.Steps)
    if (step.File == TableFile && step.New.size() > step.Old.size()) return &step;
  return nullptr;
}

constexpr int Absent = -1;  // a byte the file does not hold

// The record's bytes as the file holds them now, and as the plan's steps
// leave them: empty where the file does not hold the record whole (an
// append not yet made, an append cut off again).
struct RecordStates {
  std::vector<uint8_t> Before;
  std::vector<uint8_t> After;
};

std::vector<uint8_t> WholeOrEmpty(const std::vector<int>& bytes) {
  if (std::find(bytes.begin(), bytes.end(), Absent) != bytes.end()) return {};
  return {bytes.begin(), bytes.end()};
}

bool ReadRecordStates(const Base& base, const WritePlan& plan, RecordStates& states) {
  const uint64_t position = RecordPosition(base, plan.Record);
  uint64_t size = 0;
  if (!DosFileSize(base.Handle, size)) return false;
  std::vector<int> bytes(base.RecordSize, Absent);
  if (size >= position + base.RecordSize) {
    std::vector<uint8_t> read(base.RecordSize);
    if (DosReadAt(base.Handle, position, read.data(), base.RecordSize) != base.RecordSize) return false;
    std::copy(read.begin(), read.end(), bytes.begin());
  }
  states.Before = WholeOrEmpty(bytes);
  for (const PlanStep& step : plan.Steps) {
    for (size_t i = 0; i < step.New.size(); ++i)
      if (step.Offset + i >= position && step.Offset + i < position + base.RecordSize)
        bytes[step.Offset + i - position] = step.New[i];
    // A step that cuts the file takes the record's bytes past the new end.
    for (uint64_t at = step.Offset + step.New.size();
         step.New.size() < step.Old.size() && at < position + base.RecordSize; ++at)
      if (at >= position) bytes[at - position] = Absent;
  }
  states.After = WholeOrEmpty(bytes);
  return true;
}

}  // namespace

WritePlan UndoPlanFor(const Base& base, const WritePlan& done) {
  const WritePlan table = TableStepsOf(done);
  WritePlan undo = ReversedPlan(table);
  undo.Time = WallClockSeconds();
  // The table's own growth: an index file that grew is no appended record.
  const PlanStep* grown = GrowingStep(table);
  uint64_t size = 0;
  if (grown == nullptr || !DosFileSize(base.Handle, size) || size <= grown->Offset + grown->New.size()) return undo;
  // Records were appended behind it: cutting it off would cut them too, and
  // the count could not go back. It is marked deleted instead.
  undo.OldSize = 0;
  undo.Steps = {PlanStep{
      .Offset = grown->Offset, .Old = {static_cast<uint8_t>(PresentFlag)}, .New = {static_cast<uint8_t>(DeletedFlag)}}};
  return undo;
}

BaseError UndoChange(Base& base, const WritePlan& done, WritePlan& undone) {
  base.Refused = WriteRefusal::None;
  base.RefusalDetail.clear();
  if (base.ReadOnly || !base.IsOpen) return FinishBaseOperation(BaseError::WriteError);
  const WritePlan unlocked = UndoPlanFor(base, done);
  const PlanLocks locks = TakePlanLocks(base, unlocked);
  if (!locks.Taken) {
    base.Refused = WriteRefusal::Busy;
    return FinishBaseOperation(BaseError::Ok);
  }
  // Under the locks the file as it stands now decides; a record appended
  // meanwhile behind the one undone changes the plan, and its locks.
  WritePlan undo = UndoPlanFor(base, done);
  BaseError code = BaseError::Ok;
  IndexLocksHeld held;
  RecordStates states;
  if (PlanWritesHeader(base, undo) != PlanWritesHeader(base, unlocked)) {
    base.Refused = WriteRefusal::ChangedMeanwhile;
  } else if (StepsDoneInFile(base, undo) != 0) {
    base.Refused = WriteRefusal::ChangedMeanwhile;
  } else if (!ReadRecordStates(base, undo, states)) {
    code = BaseError::ReadError;
  } else if (PlanIndexChanges(base, undo.Record, states.Before, states.After, undo, held)) {
    code = ApplyWritePlan(base, undo);
  }
  GiveBackIndexLocks(base, held);
  GiveBackPlanLocks(base, unlocked, locks);
  uint32_t count = 0;
  int64_t whole = 0;
  if (ReadCounts(base, count, whole)) TakeCounts(base, count, whole);
  if (code == BaseError::Ok && base.Refused == WriteRefusal::None) undone = std::move(undo);
  return FinishBaseOperation(code);
}
