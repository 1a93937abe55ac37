// The journal of write plans: entries read back as written, a torn last
// entry dropped, a journal of another file set aside, the size bound, a
// hostile journal read without harm, and recovery at open of plans a
// stopped run left half written (the append cut off after its record, the
// state that used to leave records past the count).
#include "table/journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "table/journal_recovery.h"
#include "table/undo.h"
#include "table/write_plan.h"
#include "tests/table/table_fixture.h"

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
  // Sealed as the program seals its lines, but no plan: too many steps, hex
  // of odd length, an unknown kind, an offset near 2^64.
  for (const std::string text : {"2 edit 1 1 1 0 0 17", "2 edit 1 1 1 0 0 1 table 5 abc 41", "2 wipe 1 1 1 0 0 0",
                                 "2 edit 1 1 1 0 0 1 table 18446744073709551615 41 42"}) {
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

}  // namespace
