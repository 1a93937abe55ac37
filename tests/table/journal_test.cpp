// The journal of write plans: entries read back as written (with the index
// files they write), a torn last entry dropped, a journal of another file
// set aside, the size bound, a hostile journal read without harm, and
// recovery at open of plans a stopped run left half written (the append cut
// off after its record, the state that used to leave records past the
// count; a plan over the table and two index files cut off after any of
// its steps).
#include "table/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "table/companion_handles.h"
#include "table/journal_recovery.h"
#include "table/undo.h"
#include "table/write_plan.h"
#include "tests/table/table_fixture.h"
#include "tests/table/two_index_plan.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AppendBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

class JournalTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    path = Write(ThreeFieldTable(3));
  }

  // The table opened with its journal.
  JournalOpening Open() {
    EXPECT_EQ(OpenBase(base, path), BaseError::Ok);
    return OpenJournal(base);
  }
  void Reopen() {
    CloseBase(base);
    base = Base{};
  }
  void EditName(int32_t n, const std::string& name) {
    ASSERT_EQ(ReadRecord(base, n), BaseError::Ok);
    const std::vector<uint8_t> seen = base.RecordBuffer;
    Text padded(name);
    padded.resize(base.Field(1).Length, ' ');
    PutFieldText(base, 1, padded);
    ASSERT_EQ(WriteRecord(base, n, seen), BaseError::Ok);
    ASSERT_EQ(base.Refused, WriteRefusal::None);
  }
  JournalContents Contents() {
    JournalContents contents;
    EXPECT_TRUE(ReadJournal(base.Journal.Path, contents));
    return contents;
  }

  std::string path;
};

TEST_F(JournalTest, PlansReadBackAsWrittenWithTheirOutcomes) {
  Open();
  EditName(2, "CHANGED");
  WritePlan appended;
  ASSERT_EQ(AppendRecord(base, &appended), BaseError::Ok);
  const JournalContents contents = Contents();
  ASSERT_TRUE(contents.HasHeader);
  ASSERT_EQ(contents.Entries.size(), 2u);
  const WritePlan& edit = contents.Entries[0].Plan;
  EXPECT_EQ(edit.Kind, PlanKind::Edit);
  EXPECT_EQ(edit.Record, 2);
  EXPECT_EQ(edit.Field, 1);
  ASSERT_EQ(edit.Steps.size(), 1u);
  EXPECT_EQ(edit.Steps[0].Offset, 129u + 24u + 1u);  // record 2's NAME, the whole field
  EXPECT_EQ(std::string(edit.Steps[0].Old.begin(), edit.Steps[0].Old.end()), "NAME2     ");
  EXPECT_EQ(std::string(edit.Steps[0].New.begin(), edit.Steps[0].New.end()), "CHANGED   ");
  EXPECT_EQ(contents.Entries[0].Outcome, PlanOutcome::Written);
  const WritePlan& append = contents.Entries[1].Plan;
  EXPECT_EQ(append.Kind, PlanKind::Append);
  EXPECT_EQ(append.OldSize, appended.OldSize);
  ASSERT_EQ(append.Steps.size(), 3u);
  EXPECT_EQ(append.Steps[1].Offset, 4u);  // the count, between the record and its flag
  EXPECT_TRUE(PlanHoldsInFile(base, append));
  EXPECT_EQ(std::filesystem::status(base.Journal.Path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(JournalTest, AChangeOfNothingWritesAndJournalsNothing) {
  Open();
  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  WritePlan written;
  ASSERT_EQ(WriteRecord(base, 1, base.RecordBuffer, &written), BaseError::Ok);
  EXPECT_TRUE(written.Steps.empty());
  EXPECT_FALSE(base.Journal.IsOpen) << "a table never changed has no journal";
}

// Lines a stop cut off, or that were never the program's, end what is read:
// the entries before them stand, and OpenJournal cuts them off.
TEST_F(JournalTest, ATornOrDamagedLastEntryIsDropped) {
  const std::string tails[] = {
      "2 edit 1 1 1 0 0 1 table 154 4e41 43",                  // cut off: no CRC, no line end
      "2 edit 1 1 1 0 0 1 table 154 4e41 4348 *00000000\n",    // a CRC that does not match
      "2 edit 1 1 1 0 0 99999999999999999999999 *00000000\n",  // a number past 64 bits
      std::string("\0\0\0\0\0\0\0\0", 8),                      // zero bytes
  };
  for (const std::string& tail : tails) {
    SCOPED_TRACE(tail);
    Open();
    EditName(1, "ONE");
    const std::string journal = base.Journal.Path;
    const std::string whole = FileBytes(journal);
    Reopen();
    AppendBytes(journal, tail);
    EXPECT_TRUE(Open().TornEntryDropped);
    EXPECT_EQ(FileBytes(journal), whole);
    ASSERT_EQ(Contents().Entries.size(), 1u);
    EditName(1, "TWO");
    EXPECT_EQ(Contents().Entries.size(), 2u);
    EXPECT_FALSE(Contents().TornTail);
    Reopen();
    std::filesystem::remove(journal);
  }
}

TEST_F(JournalTest, HostileLinesWithAMatchingCrcAreNoEntries) {
  Open();
  EditName(1, "ONE");
  const std::string journal = base.Journal.Path;
  Reopen();
  // Sealed as the program seals its lines, but no plan: fewer steps than
  // counted, more than an entry holds, hex of odd length, an unknown kind,
  // an offset near 2^64; index files: a step of one the entry does not
  // list, of file 0 or 01, an empty list, a list shorter or longer than
  // counted, a path with a bad escape, an empty path.
  for (const std::string text : {
           "2 edit 1 1 1 0 0 17",
           "2 edit 1 1 1 0 0 4097",
           "2 edit 1 1 1 0 0 1 table 5 abc 41",
           "2 wipe 1 1 1 0 0 0",
           "2 edit 1 1 1 0 0 1 table 18446744073709551615 41 42",
           "2 edit 1 1 1 0 0 1 index1 5 41 42",
           "2 edit 1 1 1 0 0 1 index2 5 41 42 files 1 /x.cdx 1 2 3",
           "2 edit 1 1 1 0 0 1 index0 5 41 42 files 1 /x.cdx 1 2 3",
           "2 edit 1 1 1 0 0 1 index01 5 41 42 files 1 /x.cdx 1 2 3",
           "2 edit 1 1 1 0 0 1 table 5 41 42 files 0",
           "2 edit 1 1 1 0 0 1 table 5 41 42 files 2 /x.cdx 1 2 3",
           "2 edit 1 1 1 0 0 1 table 5 41 42 files 1 /x.cdx 1 2 3 4",
           "2 edit 1 1 1 0 0 1 index1 5 41 42 files 1 /x\\q.cdx 1 2 3",
           "2 edit 1 1 1 0 0 1 index1 5 41 42 files 1  1 2 3",
       }) {
    SCOPED_TRACE(text);
    std::ifstream in(journal);
    // The CRC-32 of the text, as zlib computes it.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : text) {
      crc ^= static_cast<uint8_t>(ch);
      for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    char sealed[16];
    std::snprintf(sealed, sizeof sealed, " *%08x\n", crc ^ 0xFFFFFFFFu);
    const std::string before = FileBytes(journal);
    AppendBytes(journal, text + sealed);
    JournalContents contents;
    ASSERT_TRUE(ReadJournal(journal, contents));
    EXPECT_TRUE(contents.TornTail);
    EXPECT_EQ(contents.Entries.size(), 1u);
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << before;
  }
}

TEST_F(JournalTest, AJournalOfAnotherFileAtThePathIsSetAside) {
  Open();
  EditName(1, "ONE");
  const std::string journal = base.Journal.Path;
  Reopen();
  // Another table takes the name: a new inode.
  const std::string other = Write(ThreeFieldTable(2), "other.dbf");
  std::filesystem::rename(other, path);
  const JournalOpening opening = Open();
  EXPECT_TRUE(opening.TableReplaced);
  EXPECT_TRUE(std::filesystem::exists(journal + ".replaced"));
  EXPECT_TRUE(Contents().Entries.empty());
  EXPECT_EQ(RecoverUnfinishedPlans(base).Finished, 0);
}

TEST_F(JournalTest, TheOldestEntriesAreDroppedToKeepTheBound) {
  // Ten fields of 250 bytes, the first and the last changed each time: an
  // entry holds 2,500 bytes before and after, as hex (about 10 KiB). On
  // /dev/shm, where a commit costs nothing, when there is one.
  // The folder is this process's own: two builds' tests may run at once.
  const std::string folder =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm/dorvex-journal-bound-" + std::to_string(getpid()) : dir;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  DbfBuilder wide;
  for (int f = 0; f < 10; ++f) wide.Fields.push_back({"F" + std::to_string(f), 'C', 250, 0});
  wide.Records.push_back({' ', std::vector<std::string>(10, "x")});
  path = wide.WriteTo(folder + "/wide.dbf");
  Open();
  constexpr int Changes = 600;
  for (int i = 1; i <= Changes; ++i) {
    ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
    const std::vector<uint8_t> seen = base.RecordBuffer;
    PutFieldText(base, 1, Text(std::to_string(i)));
    PutFieldText(base, 10, Text(std::to_string(i)));
    ASSERT_EQ(WriteRecord(base, 1, seen), BaseError::Ok);
  }
  EXPECT_LE(std::filesystem::file_size(base.Journal.Path), MaxJournalBytes);
  const JournalContents contents = Contents();
  EXPECT_GT(contents.FirstKept, 1u);
  ASSERT_FALSE(contents.Entries.empty());
  EXPECT_EQ(contents.Entries.back().Plan.Sequence, static_cast<uint64_t>(Changes));
  EXPECT_EQ(contents.Entries.front().Plan.Sequence, contents.FirstKept);
  CloseBase(base);
  std::filesystem::remove_all(folder);
}

// A run stopped after some of a plan's steps: the journal holds the plan,
// the table the state after `done` steps.
class StoppedRunTest : public JournalTest {
 protected:
  // Journals an append of record 4 and writes only its first `done` steps.
  WritePlan StoppedAppend(size_t done) {
    Open();
    WritePlan plan;
    EXPECT_EQ(AppendRecord(base, &plan), BaseError::Ok);
    Reopen();
    // Back to before the append, then forward by `done` steps, as a run
    // stopped there leaves it; the journal loses the outcome line.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
    std::filesystem::resize_file(path, plan.OldSize);
    for (size_t i = 0; i < done; ++i) {
      const PlanStep& step = plan.Steps[i];
      std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(step.Offset));
      file.write(reinterpret_cast<const char*>(step.New.data()), static_cast<std::streamsize>(step.New.size()));
    }
    const std::string journal = JournalPathOf(Text(path), fullPath);
    std::string text = FileBytes(journal);
    text.erase(text.rfind("written "));
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    return plan;
  }

  void SetUp() override {
    JournalTest::SetUp();
    before = FileBytes(path);
  }

  std::string before;
  std::string fullPath;
};

TEST_F(StoppedRunTest, AnAppendCutOffAfterItsRecordIsFinished) {
  StoppedAppend(1);  // the record is there, marked deleted; the count is not
  Open();
  const RecoveryReport report = RecoverUnfinishedPlans(base);
  EXPECT_EQ(report.Finished, 1);
  EXPECT_EQ(base.RecordCount, 4);
  EXPECT_EQ(base.CountInHeader, 4u);
  ASSERT_EQ(ReadRecord(base, 4), BaseError::Ok);
  EXPECT_EQ(base.RecordBuffer[0], PresentFlag);
  EXPECT_EQ(Contents().Entries.back().Outcome, PlanOutcome::Written);
  Reopen();
  Open();
  EXPECT_EQ(RecoverUnfinishedPlans(base).Finished, 0) << "told once";
}

TEST_F(StoppedRunTest, APlanNoneOfWhichReachedTheTableIsMarkedNotMade) {
  StoppedAppend(0);
  Open();
  const RecoveryReport report = RecoverUnfinishedPlans(base);
  EXPECT_EQ(report.NotMade, 1);
  EXPECT_EQ(FileBytes(path), before.substr(0, before.size()));
  EXPECT_EQ(Contents().Entries.back().Outcome, PlanOutcome::PutBack);
}

TEST_F(StoppedRunTest, BytesAnotherProgramChangedSinceAreLeftAlone) {
  StoppedAppend(1);
  // Another program writes into the half-appended record.
  {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(129 + 3 * 24 + 1);
    file << "OTHER";
  }
  const std::string changed = FileBytes(path);
  Open();
  EXPECT_EQ(RecoverUnfinishedPlans(base).LeftAsIs, 1);
  EXPECT_EQ(FileBytes(path), changed);
}

TEST_F(JournalTest, UndoOfAnAppendWithARecordBehindItMarksItDeleted) {
  Open();
  WritePlan first, second, undone;
  ASSERT_EQ(AppendRecord(base, &first), BaseError::Ok);
  ASSERT_EQ(AppendRecord(base, &second), BaseError::Ok);
  ASSERT_EQ(UndoChange(base, first, undone), BaseError::Ok);
  ASSERT_EQ(base.Refused, WriteRefusal::None);
  EXPECT_EQ(base.RecordCount, 5);
  ASSERT_EQ(ReadRecord(base, 4), BaseError::Ok);
  EXPECT_EQ(base.RecordBuffer[0], DeletedFlag);
  // The last one is cut off again, the count put back.
  ASSERT_EQ(UndoChange(base, second, undone), BaseError::Ok);
  EXPECT_EQ(base.RecordCount, 4);
  EXPECT_EQ(std::filesystem::file_size(path), second.OldSize);
}

// An edit whose index file grew by a page (a split): only the field is
// reverted; the grown page is no appended record of the table, whatever
// the table's size.
TEST_F(JournalTest, UndoOfAnEditWhoseIndexGrewRevertsTheFieldAlone) {
  path = Write(ThreeFieldTable(200));
  Open();
  WritePlan edit;
  edit.Record = 2;
  edit.Field = 1;
  edit.Files = {PlanIndexFile{PathOf("t.ntx"), {}, ClipperIndexLockOffset}};
  const std::string name = "NAME2     ", changed = "CHANGED   ";
  edit.Steps = {PlanStep{.Offset = 129 + 24 + 1,
                         .Old = std::vector<uint8_t>(name.begin(), name.end()),
                         .New = std::vector<uint8_t>(changed.begin(), changed.end())},
                PlanStep{.File = 1, .Offset = 1024, .Old = {}, .New = std::vector<uint8_t>(1024, 0)}};
  const WritePlan undo = UndoPlanFor(base, edit);
  ASSERT_EQ(undo.Steps.size(), 1u);
  EXPECT_EQ(undo.Steps[0].File, TableFile);
  EXPECT_EQ(undo.Steps[0].Offset, 129u + 24u + 1u);
  EXPECT_EQ(undo.Steps[0].New, edit.Steps[0].Old);
  EXPECT_EQ(undo.OldSize, 0u);
}

TEST_F(JournalTest, AJournalThatCannotBeMadeRefusesEveryWrite) {
  std::ofstream(dir + "/state") << "a file where the folder should be";
  const std::string table = FileBytes(path);
  EXPECT_FALSE(Open().Unwritable) << "the journal is made by the first change";
  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  const std::vector<uint8_t> seen = base.RecordBuffer;
  PutFieldText(base, 1, Text("X"));
  EXPECT_EQ(WriteRecord(base, 1, seen), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::JournalUnwritable);
  EXPECT_EQ(base.RecordBuffer, seen);
  EXPECT_EQ(AppendRecord(base), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::JournalUnwritable);
  EXPECT_EQ(FileBytes(path), table);
}

// A plan over the table and two index files (two_index_plan.h), journaled.
class IndexJournalTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    files.Make(dir);
    path = files.Table;
  }
  // The table opened with its journal and its index files.
  void OpenWithIndexes() {
    Open();
    for (const std::string& index : {files.A, files.B}) {
      size_t which = 0;
      Text why;
      ASSERT_TRUE(OpenCompanion(base, index, which, why)) << why;
    }
  }
  // The plan journaled and written, then the files as a run stopped after
  // its first `done` writes leaves them: those steps in the files, no
  // outcome in the journal.
  void StopAfter(size_t done) {
    OpenWithIndexes();
    WritePlan plan = files.Plan;
    ASSERT_EQ(ApplyWritePlan(base, plan), BaseError::Ok);
    ASSERT_EQ(base.Refused, WriteRefusal::None);
    const std::string journal = base.Journal.Path;
    Reopen();
    files.Place(files.After(done));
    std::string text = FileBytes(journal);
    text.erase(text.rfind("written "));
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
  }

  TwoIndexPlan files;
};

TEST_F(IndexJournalTest, AnEntryListsItsIndexFilesAndEachStepItsFile) {
  OpenWithIndexes();
  WritePlan plan = files.Plan;
  ASSERT_EQ(ApplyWritePlan(base, plan), BaseError::Ok);
  ASSERT_EQ(base.Refused, WriteRefusal::None);
  const std::string text = FileBytes(base.Journal.Path);
  EXPECT_NE(text.find(" index1 2048 - 4e4e"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find(" files 2 " + files.A + " "), std::string::npos);
  const JournalContents contents = Contents();
  ASSERT_EQ(contents.Entries.size(), 1u);
  const WritePlan& read = contents.Entries[0].Plan;
  EXPECT_EQ(contents.Entries[0].Outcome, PlanOutcome::Written);
  ASSERT_EQ(read.Files.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.Files[i].Path, plan.Files[i].Path);
    EXPECT_EQ(read.Files[i].Identity, plan.Files[i].Identity);
    EXPECT_EQ(read.Files[i].LockOffset, plan.Files[i].LockOffset);
  }
  EXPECT_EQ(read.Files[0].LockOffset, FoxIndexLockOffset);
  ASSERT_EQ(read.Steps.size(), plan.Steps.size());
  for (size_t i = 0; i < plan.Steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.Steps[i].File, plan.Steps[i].File);
    EXPECT_EQ(read.Steps[i].Offset, plan.Steps[i].Offset);
    EXPECT_EQ(read.Steps[i].Old, plan.Steps[i].Old);
    EXPECT_EQ(read.Steps[i].New, plan.Steps[i].New);
  }
  EXPECT_TRUE(PlanHoldsInFile(base, read));
}

// Index files named relative to the folder the command ran in are
// journaled by their full paths: the next open may run from elsewhere.
TEST_F(IndexJournalTest, IndexFilesAreJournaledByTheirFullPaths) {
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Open();
  WritePlan plan = files.Plan;
  for (PlanIndexFile& file : plan.Files) {
    file.Path = std::filesystem::path(file.Path).filename().string();
    size_t which = 0;
    Text why;
    ASSERT_TRUE(OpenCompanion(base, file.Path, which, why)) << why;
  }
  const BaseError applied = ApplyWritePlan(base, plan);
  std::filesystem::current_path(was);
  ASSERT_EQ(applied, BaseError::Ok);
  ASSERT_EQ(base.Refused, WriteRefusal::None);
  const JournalContents contents = Contents();
  ASSERT_EQ(contents.Entries.size(), 1u);
  ASSERT_EQ(contents.Entries[0].Plan.Files.size(), 2u);
  EXPECT_EQ(contents.Entries[0].Plan.Files[0].Path, std::filesystem::canonical(files.A).string());
  EXPECT_EQ(contents.Entries[0].Plan.Files[1].Path, std::filesystem::canonical(files.B).string());
}

// Entries of index pages (some KB each) keep the bound too, and the entries
// kept, written anew, keep their file lists. On /dev/shm, as above.
TEST_F(IndexJournalTest, EntriesOfIndexPagesKeepTheBound) {
  const std::string folder = std::filesystem::is_directory("/dev/shm")
                                 ? "/dev/shm/dorvex-journal-index-bound-" + std::to_string(getpid())
                                 : dir + "/bound";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  files.Make(folder);
  path = files.Table;
  OpenWithIndexes();
  // a.cdx grows by 4 KiB and is cut back again, in turn: entries of about
  // 8 KiB of hex.
  WritePlan grow;
  grow.Files = files.Plan.Files;
  grow.Record = 1;
  grow.Steps = {TwoIndexPlan::Step(1, 2048, "", std::string(4096, 'G'))};
  constexpr int Changes = 600;
  for (int i = 1; i <= Changes; ++i) {
    WritePlan plan = i % 2 == 1 ? grow : ReversedPlan(grow);
    ASSERT_EQ(ApplyWritePlan(base, plan), BaseError::Ok);
    ASSERT_EQ(base.Refused, WriteRefusal::None) << i;
  }
  EXPECT_LE(std::filesystem::file_size(base.Journal.Path), MaxJournalBytes);
  const JournalContents contents = Contents();
  EXPECT_GT(contents.FirstKept, 1u);
  ASSERT_FALSE(contents.Entries.empty());
  EXPECT_EQ(contents.Entries.back().Plan.Sequence, static_cast<uint64_t>(Changes));
  for (const JournalEntry& entry : contents.Entries) {
    ASSERT_EQ(entry.Plan.Files.size(), 2u);
    EXPECT_EQ(entry.Plan.Files[0].Identity, files.Plan.Files[0].Identity);
    EXPECT_EQ(entry.Outcome, PlanOutcome::Written);
  }
  EXPECT_EQ(FileBytes(files.A), files.Before[1]);
  CloseBase(base);
  std::filesystem::remove_all(folder);
}

// Entries written before index files were written carry no file list:
// they read as plans of the table alone.
TEST_F(JournalTest, AnEntryWithoutAFileListWritesTheTableOnly) {
  Open();
  EditName(1, "ONE");
  const JournalContents contents = Contents();
  ASSERT_EQ(contents.Entries.size(), 1u);
  EXPECT_TRUE(contents.Entries[0].Plan.Files.empty());
  EXPECT_EQ(contents.Entries[0].Plan.Steps[0].File, TableFile);
  EXPECT_EQ(FileBytes(base.Journal.Path).find(" files "), std::string::npos);
}

TEST_F(JournalTest, APlanPastWhatAnEntryHoldsIsRefusedAndNothingWritten) {
  Open();
  EditName(1, "ONE");
  const std::string journal = FileBytes(base.Journal.Path);
  const std::string table = FileBytes(path);
  WritePlan plan;
  plan.Record = 1;
  for (size_t i = 0; i <= MaxJournaledSteps; ++i)
    plan.Steps.push_back(PlanStep{.Offset = 129 + 1, .Old = {'O'}, .New = {'O'}});
  EXPECT_EQ(ApplyWritePlan(base, plan), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::JournalUnwritable);
  EXPECT_EQ(FileBytes(base.Journal.Path), journal);
  EXPECT_EQ(FileBytes(path), table);
}

// A run stopped after any of the plan's writes, in the table or in either
// index file: the next open finishes it (or, stopped before the first,
// marks it not made), every file byte for byte as the whole plan leaves
// it; the index files opened for writing and locked to do so.
TEST_F(IndexJournalTest, APlanCutOffInAnyFileIsFinishedAtTheNextOpen) {
  const size_t steps = files.Plan.Steps.size();
  for (size_t done = 0; done <= steps; ++done) {
    SCOPED_TRACE(done);
    StopAfter(done);
    Open();
    const RecoveryReport report = RecoverUnfinishedPlans(base);
    EXPECT_TRUE(report.MaybeStaleIndexes.empty());
    EXPECT_EQ(report.LeftAsIs, 0);
    if (done == 0) {
      EXPECT_EQ(report.NotMade, 1);
      EXPECT_EQ(files.Snapshot(), files.Before);
      EXPECT_EQ(Contents().Entries.back().Outcome, PlanOutcome::PutBack);
    } else {
      EXPECT_EQ(report.Finished, done < steps ? 1 : 0);
      EXPECT_EQ(files.Snapshot(), files.AfterAll());
      EXPECT_EQ(Contents().Entries.back().Outcome, PlanOutcome::Written);
    }
    EXPECT_EQ(base.Companions.size(), 2u);
    const std::string journal = base.Journal.Path;
    Reopen();
    std::filesystem::remove(journal);
    files.Place(files.Before);
  }
}

TEST_F(IndexJournalTest, AnIndexChangedSinceLeavesThePlanAndNamesItsIndexes) {
  StopAfter(3);  // the table's field and a.cdx's grown page and leaf
  std::vector<std::string> changed = files.After(3);
  changed[2][1031] = 'Z';  // another program wrote b.ntx's page
  files.Place(changed);
  Open();
  const RecoveryReport report = RecoverUnfinishedPlans(base);
  EXPECT_EQ(report.LeftAsIs, 1);
  EXPECT_EQ(report.MaybeStaleIndexes, (std::vector<std::string>{files.A, files.B}));
  EXPECT_EQ(files.Snapshot(), changed) << "nothing written";
  EXPECT_EQ(Contents().Entries.back().Outcome, PlanOutcome::PutBack);
}

TEST_F(IndexJournalTest, AnIndexFileReplacedSinceIsNeverWritten) {
  StopAfter(1);  // the table's field only
  const std::string rebuilt = files.A + ".new";
  std::filesystem::copy_file(files.A, rebuilt);
  std::filesystem::rename(rebuilt, files.A);
  Open();
  const RecoveryReport report = RecoverUnfinishedPlans(base);
  EXPECT_EQ(report.LeftAsIs, 1);
  EXPECT_EQ(report.Finished, 0);
  EXPECT_EQ(files.Snapshot(), files.After(1));
  ASSERT_EQ(base.Companions.size(), 1u) << "the new a.cdx is not opened for writing";
  EXPECT_EQ(base.Companions[0].Path, files.B);
}

// b.ntx made read-only after a stop before its steps: nothing more is
// written, the indexes named; writable again, the next open finishes it.
TEST_F(IndexJournalTest, AnIndexFileThatCannotBeWrittenNowIsFinishedLater) {
  StopAfter(4);  // the table's field and a.cdx's pages
  chmod(files.B.c_str(), 0444);
  Open();
  RecoveryReport report = RecoverUnfinishedPlans(base);
  EXPECT_EQ(report.LeftAsIs, 1);
  EXPECT_EQ(report.MaybeStaleIndexes, (std::vector<std::string>{files.A, files.B}));
  EXPECT_EQ(files.Snapshot(), files.After(4));
  EXPECT_EQ(Contents().Entries.back().Outcome, PlanOutcome::Unknown);
  Reopen();
  chmod(files.B.c_str(), 0644);
  Open();
  report = RecoverUnfinishedPlans(base);
  EXPECT_EQ(report.Finished, 1);
  EXPECT_EQ(files.Snapshot(), files.AfterAll());
  EXPECT_EQ(Contents().Entries.back().Outcome, PlanOutcome::Written);
}

// Another program holds b.ntx's lock: the plan is left for later (no
// outcome, nothing written); let go, the next open finishes it.
TEST_F(IndexJournalTest, AnIndexLockHeldElsewhereLeavesThePlanForLater) {
  StopAfter(4);
  uint16_t other = 0;
  ASSERT_TRUE(DosOpen(files.B.c_str(), DosAccessReadWrite, other));
  ASSERT_EQ(DosLock(other, ClipperIndexLockOffset, 1, 0), DosLockResult::Locked);
  Open();
  base.LockWaitMilliseconds = 50;
  RecoveryReport report = RecoverUnfinishedPlans(base);
  EXPECT_EQ(report.Finished + report.NotMade + report.LeftAsIs, 0);
  EXPECT_EQ(files.Snapshot(), files.After(4));
  EXPECT_EQ(Contents().Entries.back().Outcome, PlanOutcome::Unknown);
  uint16_t onA = 0;
  ASSERT_TRUE(DosOpen(files.A.c_str(), DosAccessReadWrite, onA));
  EXPECT_EQ(DosLock(onA, FoxIndexLockOffset, 1, 0), DosLockResult::Locked) << "a.cdx's lock given back";
  DosClose(onA);
  uint16_t onTable = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), DosAccessReadWrite, onTable));
  EXPECT_EQ(DosLock(onTable, LockBase + 2, 1, 0), DosLockResult::Locked) << "record 2's lock given back";
  DosClose(onTable);
  DosClose(other);
  Reopen();
  Open();
  report = RecoverUnfinishedPlans(base);
  EXPECT_EQ(report.Finished, 1);
  EXPECT_EQ(files.Snapshot(), files.AfterAll());
}

}  // namespace
