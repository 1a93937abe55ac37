// Undoing a write plan.
#include "table/undo.h"

#include "platform/wall_clock.h"
#include "table/base_result.h"
#include "table/plan_locks.h"
#include "table/record_count.h"

namespace {

// The appended record's place: the step that lengthened the file.
const PlanStep* GrowingStep(const WritePlan& plan) {
  for (const PlanStep& step : plan.Steps)
    if (step.New.size() > step.Old.size()) return &step;
  return nullptr;
}

}  // namespace

WritePlan UndoPlanFor(const Base& base, const WritePlan& done) {
  WritePlan undo = ReversedPlan(done);
  undo.Time = WallClockSeconds();
  const PlanStep* grown = GrowingStep(done);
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
  if (PlanWritesHeader(base, undo) == PlanWritesHeader(base, unlocked)) {
    code = ApplyWritePlan(base, undo);
  } else {
    base.Refused = WriteRefusal::ChangedMeanwhile;
  }
  GiveBackPlanLocks(base, unlocked, locks);
  uint32_t count = 0;
  int64_t whole = 0;
  if (ReadCounts(base, count, whole)) TakeCounts(base, count, whole);
  if (code == BaseError::Ok && base.Refused == WriteRefusal::None) undone = std::move(undo);
  return FinishBaseOperation(code);
}
