// --history and --undo N over the journal (table/journal.h), and the
// journal's start for an editor run.
#include "app/journal_commands.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "app/app_state.h"
#include "app/printable_text.h"
#include "platform/code_page.h"
#include "platform/wall_clock.h"
#include "table/base.h"
#include "table/binary_fields.h"
#include "table/companion_files.h"
#include "table/index/table_indexes.h"
#include "table/journal.h"
#include "table/journal_recovery.h"
#include "table/table_code_page.h"
#include "table/undo.h"

namespace {

// The journal's entries in effect: those written and not reverted by a
// later entry in effect; reverter[s] is the entry that reverted s.
struct Effects {
  std::set<uint64_t> InEffect;
  std::map<uint64_t, uint64_t> Reverter;
};

Effects EffectsOf(const JournalContents& contents) {
  Effects effects;
  for (auto entry = contents.Entries.rbegin(); entry != contents.Entries.rend(); ++entry) {
    const WritePlan& plan = entry->Plan;
    if (entry->Outcome == PlanOutcome::PutBack || effects.Reverter.count(plan.Sequence) > 0) continue;
    effects.InEffect.insert(plan.Sequence);
    if (plan.Kind == PlanKind::Undo && plan.Reverts != 0) effects.Reverter.emplace(plan.Reverts, plan.Sequence);
  }
  return effects;
}

// Stored text as the screen shows it, for a UTF-8 terminal: each character
// of the table's code page as itself; control characters, bytes no
// character stands for and anything a terminal would act on as \xNN.
std::string ShownText(const TableEncoding& encoding, const std::vector<uint8_t>& bytes) {
  const std::string_view stored(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string shown;
  for (size_t at = 0; at < stored.size();) {
    const StoredCharacter character = ReadStoredCharacter(encoding, stored.substr(at));
    const size_t length = character.Length == 0 ? 1 : character.Length;
    if (character.Fault == CharacterFault::None && character.CodePoint >= 0x20 && character.CodePoint != 0x7F &&
        !(character.CodePoint >= 0x80 && character.CodePoint < 0xA0)) {
      AppendUtf8(shown, character.CodePoint);
    } else {
      shown += PrintableText(std::string(stored.substr(at, length)));
    }
    at += length;
  }
  return shown;
}

std::string FieldName(const Base& base, uint16_t field) {
  if (field == 0 || field > base.FieldCount) return "field " + std::to_string(field);
  const FieldDesc& desc = base.Field(field);
  std::string name;
  for (const uint8_t byte : desc.Name) {
    if (byte == 0) break;
    name += static_cast<char>(byte);
  }
  return PrintableText(name);
}

std::string ValueText(const Base& base, const TableEncoding& encoding, uint16_t field,
                      const std::vector<uint8_t>& bytes) {
  if (field >= 1 && field <= base.FieldCount) {
    const FieldDesc& desc = base.Field(field);
    const BinaryKind kind = BinaryKindOf(desc);
    if (kind != BinaryKind::None && bytes.size() == desc.Length) return BinaryValueText(kind, bytes.data());
  }
  return "'" + ShownText(encoding, bytes) + "'";
}

// The plan's steps in the table itself (those a user reads as the change).
std::vector<const PlanStep*> TableSteps(const WritePlan& plan) {
  std::vector<const PlanStep*> steps;
  for (const PlanStep& step : plan.Steps)
    if (step.File == TableFile) steps.push_back(&step);
  return steps;
}

// " + 3 index pages in customers.cdx, 1 in orders.ntx": the spans of
// index pages the plan writes, by file (the pages grown at a file's end
// count as one); empty for a plan of the table alone.
std::string IndexPagesText(const WritePlan& plan) {
  std::string text;
  for (size_t file = 1; file <= plan.Files.size(); ++file) {
    const auto count =
        std::count_if(plan.Steps.begin(), plan.Steps.end(), [&](const PlanStep& step) { return step.File == file; });
    if (count == 0) continue;
    text += text.empty() ? " + " + std::to_string(count) + (count == 1 ? " index page in " : " index pages in ")
                         : ", " + std::to_string(count) + " in ";
    text += PrintableText(NameInFolder(plan.Files[file - 1].Path));
  }
  return text;
}

// The change in words, with the index pages it writes (an undo names the
// change it reverts).
std::string Describe(const Base& base, const TableEncoding& encoding, const WritePlan& plan,
                     const std::map<uint64_t, const WritePlan*>& bySequence);

std::string DescribeTableChange(const Base& base, const TableEncoding& encoding, const WritePlan& plan,
                                const std::map<uint64_t, const WritePlan*>& bySequence) {
  const std::string record = "record " + std::to_string(plan.Record);
  const std::vector<const PlanStep*> steps = TableSteps(plan);
  switch (plan.Kind) {
    case PlanKind::Edit:
      if (steps.size() != 1) break;
      return record + ", " + FieldName(base, plan.Field) + ": " + ValueText(base, encoding, plan.Field, steps[0]->Old) +
             " -> " + ValueText(base, encoding, plan.Field, steps[0]->New);
    case PlanKind::Flag:
      if (steps.size() != 1 || steps[0]->New.size() != 1) break;
      return record + ": " + (steps[0]->New[0] == DeletedFlag ? "marked deleted" : "deletion mark taken off");
    case PlanKind::Append:
      return record + ": appended";
    case PlanKind::Undo: {
      const auto reverted = bySequence.find(plan.Reverts);
      const std::string what =
          reverted == bySequence.end() ? record : Describe(base, encoding, *reverted->second, bySequence);
      return "undo of #" + std::to_string(plan.Reverts) + " (" + what + ")";
    }
  }
  return record;
}

std::string Describe(const Base& base, const TableEncoding& encoding, const WritePlan& plan,
                     const std::map<uint64_t, const WritePlan*>& bySequence) {
  return DescribeTableChange(base, encoding, plan, bySequence) + IndexPagesText(plan);
}

const TableEncoding& EncodingOfTable(const Base& base, const std::string& file, const TableEncoding* option) {
  const TableCodePage codePage = FindTableCodePage(option, file, base.LanguageDriver);
  if (codePage.Encoding != nullptr) return *codePage.Encoding;
  return *EncodingOfNumber(DefaultCodePage());
}

bool JournalIsOfTable(const Base& base, const JournalContents& contents, const std::string& fullPath) {
  DosFileIdentity identity;
  return contents.HasHeader && DosIdentityOfHandle(base.Handle, identity) && identity == contents.Identity &&
         contents.TablePath == fullPath;
}

// Why an undo from the command line wrote nothing, in words.
std::string RefusalWords(const Base& base) {
  switch (base.Refused) {
    case WriteRefusal::Busy:
      return "the table is locked by another program";
    case WriteRefusal::IndexBusy:
    case WriteRefusal::IndexRefused: {
      std::string detail = base.RefusalDetail;
      std::replace(detail.begin(), detail.end(), '\n', ' ');
      return "index " + PrintableText(detail);
    }
    case WriteRefusal::IndexReplaced:
      return "an index file was replaced by another program";
    case WriteRefusal::JournalUnwritable:
      return "the journal cannot be written";
    case WriteRefusal::None:
    case WriteRefusal::ChangedMeanwhile:
    case WriteRefusal::RecordsPastCount:
    case WriteRefusal::FileReplaced:
    case WriteRefusal::FileDeleted:
    case WriteRefusal::HeaderPastEnd:
      break;
  }
  return "the file was changed by another program";
}

// The table's indexes, as the editor finds them: an undo keeps them current.
TableIndexes FindIndexesOf(const Base& base, const std::string& file, const TableEncoding& encoding,
                           const std::vector<std::string>& indexFiles) {
  return FindTableIndexes(DescribedTable(base, file, encoding), indexFiles);
}

}  // namespace

int RunHistoryCommand(const std::string& file, const TableEncoding* codePage, std::ostream& out) {
  const std::string name = PrintableText(file);
  TableEngine.StopOnError = false;
  Base base;
  if (OpenBase(base, file, BaseAccess::ReadOnly) != BaseError::Ok) {
    out << name << ": cannot open the table (" << BaseErrorText(TableEngine.LastError) << ")\n";
    return 4;
  }
  std::string fullPath;
  const std::string path = JournalPathOf(file, fullPath);
  JournalContents contents;
  int code = 0;
  DosDirEntry replaced;
  const bool hasReplaced = !path.empty() && DosFindFirst((path + ".replaced").c_str(), replaced);
  if (path.empty() || !ReadJournal(path, contents) || !contents.HasHeader) {
    out << name << ": no journal (no change journaled)\n";
  } else if (!JournalIsOfTable(base, contents, fullPath)) {
    out << name << ": the journal is of another file that stood at this path (device " << contents.Identity.Device
        << ", inode " << contents.Identity.Inode << "): the table was replaced; its changes begin a new journal\n";
    code = 1;
  } else {
    const TableEncoding& encoding = EncodingOfTable(base, file, codePage);
    const Effects effects = EffectsOf(contents);
    std::map<uint64_t, const WritePlan*> bySequence;
    for (const JournalEntry& entry : contents.Entries) bySequence[entry.Plan.Sequence] = &entry.Plan;
    out << name << ": " << contents.Entries.size() << " journaled changes, newest first (journal "
        << PrintableText(path) << ")\n";
    for (auto entry = contents.Entries.rbegin(); entry != contents.Entries.rend(); ++entry) {
      const WritePlan& plan = entry->Plan;
      std::string state;
      if (entry->Outcome == PlanOutcome::PutBack) {
        state = "not written";
      } else if (const auto by = effects.Reverter.find(plan.Sequence); by != effects.Reverter.end()) {
        state = "undone by #" + std::to_string(by->second);
      } else {
        state = PlanHoldsInFile(base, plan) ? "holds" : "no longer holds";
      }
      out << "#" << plan.Sequence << "  " << LocalTimeText(plan.Time) << "  "
          << Describe(base, encoding, plan, bySequence) << "  [" << state << "]\n";
    }
    if (contents.FirstKept > 1)
      out << "(changes before #" << contents.FirstKept << " were dropped: a journal keeps at most "
          << (MaxJournalBytes >> 20) << " MiB)\n";
    if (contents.TornTail)
      out << "(a torn last entry, cut off by a stop before the table was written, is not listed)\n";
  }
  if (hasReplaced)
    out << name << ": an earlier file at this path was replaced; its journal is " << PrintableText(path)
        << ".replaced\n";
  CloseBase(base);
  return code;
}

int RunUndoCommand(const std::string& file, uint64_t count, const TableEncoding* codePage,
                   const std::vector<std::string>& indexFiles, std::ostream& out) {
  const std::string name = PrintableText(file);
  TableEngine.StopOnError = false;
  Base base;
  if (OpenBase(base, file, BaseAccess::ReadWrite) != BaseError::Ok) {
    out << name << ": cannot open the table for writing (" << BaseErrorText(TableEngine.LastError) << ")\n";
    return 4;
  }
  const JournalOpening opening = OpenJournal(base);
  JournalContents contents;
  if (!opening.Unwritable && !base.Journal.IsOpen) {
    out << name << ": no journal (no change journaled): nothing reverted\n";
    CloseBase(base);
    return 2;
  }
  if (opening.Unwritable || !ReadOpenJournal(base, contents)) {
    out << name << ": the journal cannot be written: nothing reverted\n";
    CloseBase(base);
    return 4;
  }
  if (opening.TableReplaced)
    out << name << ": the journal was of another file that stood at this path: nothing to revert\n";
  RecoverUnfinishedPlans(base);
  ReadOpenJournal(base, contents);
  const TableEncoding& encoding = EncodingOfTable(base, file, codePage);
  TableIndexes indexes = FindIndexesOf(base, file, encoding, indexFiles);
  base.Indexes = &indexes;
  const Effects effects = EffectsOf(contents);
  std::map<uint64_t, const WritePlan*> bySequence;
  for (const JournalEntry& entry : contents.Entries) bySequence[entry.Plan.Sequence] = &entry.Plan;
  uint64_t reverted = 0;
  uint64_t passed = 0;
  for (auto entry = contents.Entries.rbegin(); entry != contents.Entries.rend() && reverted < count; ++entry) {
    const WritePlan& plan = entry->Plan;
    if (plan.Kind == PlanKind::Undo || effects.InEffect.count(plan.Sequence) == 0) continue;
    const std::string what =
        "#" + std::to_string(plan.Sequence) + " (" + Describe(base, encoding, plan, bySequence) + ")";
    WritePlan undone;
    const BaseError result = UndoChange(base, plan, undone);
    if (result != BaseError::Ok) {
      out << name << ": " << what << ": the write failed (" << BaseErrorText(result) << "): the file is as it was\n";
      break;
    }
    if (base.Refused == WriteRefusal::None) {
      out << name << ": reverted " << what << " as #" << undone.Sequence << '\n';
      ++reverted;
    } else if (base.Refused == WriteRefusal::ChangedMeanwhile) {
      out << name << ": " << what << " no longer holds (the file was changed since): not reverted\n";
      ++passed;
    } else {
      out << name << ": " << what << ": " << RefusalWords(base) << ": not reverted\n";
      break;
    }
  }
  if (reverted < count)
    out << name << ": " << reverted << " of " << count << " changes reverted: no more changes that hold\n";
  base.Indexes = nullptr;
  CloseTableIndexes(indexes);
  CloseBase(base);
  if (reverted < count) return 2;
  return passed > 0 ? 1 : 0;
}

void StartTableJournal() {
  if (App.Table.ReadOnly || App.Options.NoJournal) return;
  const JournalOpening opening = OpenJournal(App.Table);
  std::vector<Text>& notes = App.JournalNotes;
  if (opening.Unwritable) notes.push_back("Journal not writable: edits refused");
  if (opening.TornEntryDropped) notes.push_back("Torn last journal entry dropped");
  // A table replaced since its journal was written (a backup restored, a
  // copy renamed over it) just begins a new journal: --history says so.
  const RecoveryReport report = RecoverUnfinishedPlans(App.Table);
  if (report.Finished > 0) notes.push_back("Finished a change cut off last run");
  if (report.NotMade > 0) notes.push_back("Last run's change was not made");
  if (report.LeftAsIs > 0) notes.push_back("Cut-off change left: file changed");
  for (const std::string& index : report.MaybeStaleIndexes)
    notes.push_back("Index may be stale: " + PrintableText(NameInFolder(index)));
}
