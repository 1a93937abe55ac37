// One write plan over the table and its index files: the index files open
// once for writing beside the table, their locks, and the plan carried out
// across the files - refused whole when any file changed or was replaced,
// put back whole, byte for byte, when a write fails part-way.
#include "table/write_plan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "table/companion_handles.h"
#include "table/index_file_locks.h"
#include "tests/table/table_fixture.h"
#include "tests/table/two_index_plan.h"

namespace {

std::string FileBytes(const std::string& path) { return FileBytesOf(path); }
void PutFile(const std::string& path, const std::string& bytes) { PutFileBytes(path, bytes); }

class CompanionTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    table = Write(ThreeFieldTable(3));
    index = PathOf("table.cdx");
    PutFile(index, std::string(1024, 'i'));
  }
  std::string table;
  std::string index;
};

TEST_F(CompanionTest, AnIndexFileOpensOnceWhateverItsPath) {
  ASSERT_EQ(OpenBase(base, table), BaseError::Ok);
  size_t first = 9, again = 9, linked = 9;
  Text why;
  ASSERT_TRUE(OpenCompanion(base, index, first, why)) << why;
  EXPECT_EQ(first, 0u);
  ASSERT_TRUE(OpenCompanion(base, index, again, why));
  std::filesystem::create_hard_link(index, PathOf("TABLE.CDX"));
  ASSERT_TRUE(OpenCompanion(base, PathOf("TABLE.CDX"), linked, why));
  EXPECT_EQ(again, first);
  EXPECT_EQ(linked, first);
  ASSERT_EQ(base.Companions.size(), 1u);
  DosFileIdentity identity;
  ASSERT_TRUE(DosIdentityOfPath(index.c_str(), identity));
  EXPECT_EQ(base.Companions[0].Identity, identity);
  EXPECT_EQ(base.Companions[0].Path, index);
  size_t found = 9;
  EXPECT_TRUE(FindCompanionHandle(base, identity, found));
  EXPECT_EQ(found, 0u);
  // Written through the handle, closed with the table.
  const uint16_t handle = base.Companions[0].Handle;
  EXPECT_EQ(DosWriteAt(handle, 0, "W", 1), 1);
  CloseBase(base);
  EXPECT_TRUE(base.Companions.empty());
  EXPECT_FALSE(DosClose(handle)) << "closed by CloseBase";
  EXPECT_EQ(FileBytes(index)[0], 'W');
}

TEST_F(CompanionTest, AnIndexFileThatCannotBeWrittenIsNotOpened) {
  struct Case {
    const char* Label;
    std::string Path;
    const char* Why;
  };
  const std::string readOnly = PathOf("ro.ntx");
  PutFile(readOnly, "x");
  chmod(readOnly.c_str(), 0444);
  std::filesystem::create_directory(PathOf("dir.ntx"));
  const Case cases[] = {
      {"missing", PathOf("gone.ntx"), "gone.ntx is gone"},
      {"read-only", readOnly, "ro.ntx is read-only"},
      {"a directory", PathOf("dir.ntx"), "dir.ntx is a directory"},
      {"a zero byte in the name", index + std::string(1, '\0') + "x", "table.cdx"},
  };
  ASSERT_EQ(OpenBase(base, table), BaseError::Ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    size_t which = 9;
    Text why;
    EXPECT_FALSE(OpenCompanion(base, c.Path, which, why));
    EXPECT_EQ(why.find(c.Why), 0u) << why;
    EXPECT_TRUE(base.Companions.empty());
  }
  CloseBase(base);
  base = Base{};
  ASSERT_EQ(OpenBase(base, table, BaseAccess::ReadOnly), BaseError::Ok);
  size_t which = 9;
  Text why;
  EXPECT_FALSE(OpenCompanion(base, index, which, why)) << "--read-only opens nothing for writing";
  EXPECT_NE(why.find("read-only"), Text::npos) << why;
  EXPECT_TRUE(base.Companions.empty());
}

// The byte of each format, held by another program: the lock waits its
// time and reports Busy; let go, it is had, and given back it is free.
TEST_F(CompanionTest, AnIndexLockHeldElsewhereIsBusyUntilLetGo) {
  EXPECT_EQ(IndexLockOffset(IndexFormat::Ntx), 1000000000u);
  EXPECT_EQ(IndexLockOffset(IndexFormat::Ndx), 1000000000u);
  EXPECT_EQ(IndexLockOffset(IndexFormat::Mdx), 1000000000u);
  EXPECT_EQ(IndexLockOffset(IndexFormat::Cdx), 0x7FFFFFFEu);
  EXPECT_EQ(IndexLockOffset(IndexFormat::Idx), 0x7FFFFFFEu);
  EXPECT_EQ(IndexLockOffset(IndexFormat::CompactIdx), 0x7FFFFFFEu);
  ASSERT_EQ(OpenBase(base, table), BaseError::Ok);
  base.LockWaitMilliseconds = 50;
  size_t which = 0;
  Text why;
  ASSERT_TRUE(OpenCompanion(base, index, which, why));
  const uint16_t handle = base.Companions[which].Handle;
  uint16_t other = 0;
  ASSERT_TRUE(DosOpen(index.c_str(), DosAccessReadWrite, other));
  ASSERT_EQ(DosLock(other, FoxIndexLockOffset, 1, 0), DosLockResult::Locked);
  EXPECT_EQ(LockIndexFile(base, handle, FoxIndexLockOffset), DosLockResult::Busy);
  EXPECT_EQ(LockIndexFile(base, handle, ClipperIndexLockOffset), DosLockResult::Locked) << "another byte";
  UnlockIndexFile(base, handle, ClipperIndexLockOffset, DosLockResult::Locked);
  ASSERT_TRUE(DosUnlock(other, FoxIndexLockOffset, 1));
  const DosLockResult taken = LockIndexFile(base, handle, FoxIndexLockOffset);
  EXPECT_EQ(taken, DosLockResult::Locked);
  EXPECT_EQ(DosLock(other, FoxIndexLockOffset, 1, 0), DosLockResult::Busy) << "held while taken";
  UnlockIndexFile(base, handle, FoxIndexLockOffset, taken);
  EXPECT_EQ(DosLock(other, FoxIndexLockOffset, 1, 0), DosLockResult::Locked);
  EXPECT_EQ(DosLock(other, ClipperIndexLockOffset, 1, 0), DosLockResult::Locked);
  DosClose(other);
}

// The plan of two_index_plan.h, the index files open among the table's
// companions; no journal.
class IndexPlanTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    files.Make(dir);
    table = files.Table;
    a = files.A;
    b = files.B;
    ASSERT_EQ(OpenBase(base, table), BaseError::Ok);
    for (const std::string& path : {a, b}) {
      size_t which = 0;
      Text why;
      ASSERT_TRUE(OpenCompanion(base, path, which, why)) << why;
    }
    plan = files.Plan;
    before = files.Before;
  }

  static PlanStep Step(PlanFile file, uint64_t offset, const std::string& old, const std::string& now) {
    return TwoIndexPlan::Step(file, offset, old, now);
  }
  std::vector<std::string> Snapshot() const { return files.Snapshot(); }
  std::vector<std::string> Expected() const { return files.AfterAll(); }

  TwoIndexPlan files;
  std::string table, a, b;
  WritePlan plan;
  std::vector<std::string> before;
};

TEST_F(IndexPlanTest, APlanWritesEveryFileAndItsReverseBringsEveryFileBack) {
  EXPECT_EQ(StepsDoneInFile(base, plan), 0);
  ASSERT_EQ(ApplyWritePlan(base, plan), BaseError::Ok);
  ASSERT_EQ(base.Refused, WriteRefusal::None);
  EXPECT_EQ(Snapshot(), Expected());
  EXPECT_TRUE(PlanHoldsInFile(base, plan));
  EXPECT_EQ(StepsDoneInFile(base, plan), static_cast<int>(plan.Steps.size()));
  // Without the handles too (--history reads the files by their paths).
  Base bare;
  ASSERT_EQ(OpenBase(bare, table, BaseAccess::ReadOnly), BaseError::Ok);
  EXPECT_TRUE(PlanHoldsInFile(bare, plan));
  CloseBase(bare);

  WritePlan reversed = ReversedPlan(plan);
  EXPECT_EQ(reversed.Files.size(), 2u);
  EXPECT_EQ(reversed.Steps.front().File, 2);
  EXPECT_EQ(reversed.OldSize, 0u) << "the table's size stays";
  ASSERT_EQ(ApplyWritePlan(base, reversed), BaseError::Ok);
  ASSERT_EQ(base.Refused, WriteRefusal::None);
  EXPECT_EQ(Snapshot(), before) << "the grown pages cut off again, every byte back";
  EXPECT_EQ(StepsDoneInFile(base, plan), 0);
}

// Each state a plan passes through, in every file, is told apart: a run
// stopped after `done` steps is found at `done`.
TEST_F(IndexPlanTest, EveryStateAcrossTheFilesIsFound) {
  for (size_t done = 0; done <= plan.Steps.size(); ++done) {
    SCOPED_TRACE(done);
    files.Place(files.After(done));
    EXPECT_EQ(StepsDoneInFile(base, plan), static_cast<int>(done));
  }
}

TEST_F(IndexPlanTest, BytesChangedInAnyFileRefuseThePlanWhole) {
  struct Case {
    const char* Label;
    size_t File;  // of Snapshot()
    uint64_t Offset;
    const char* Bytes;  // written there; nullptr: the file grown by a page
  };
  const Case cases[] = {
      {"the table's field", 0, 129 + 24 + 3, "X"},
      {"a.cdx's leaf", 1, 601, "X"},
      {"a.cdx's header", 1, 11, "X"},
      {"b.ntx's page", 2, 1032, "X"},
      {"b.ntx grown by another program", 2, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string path = std::vector<std::string>{table, a, b}[c.File];
    std::string changed = before[c.File];
    if (c.Bytes == nullptr) {
      changed += std::string(512, 'Z');
    } else {
      changed.replace(c.Offset, 1, c.Bytes);
    }
    PutFile(path, changed);
    std::vector<std::string> expected = before;
    expected[c.File] = changed;
    EXPECT_EQ(StepsDoneInFile(base, plan), -1);
    EXPECT_EQ(ApplyWritePlan(base, plan), BaseError::Ok);
    EXPECT_EQ(base.Refused, WriteRefusal::ChangedMeanwhile);
    EXPECT_EQ(Snapshot(), expected) << "nothing written, in any file";
    PutFile(path, before[c.File]);
  }
}

// An index the owning application rebuilt (a new file renamed over the
// name), deleted, or never opened for writing: nothing written anywhere.
TEST_F(IndexPlanTest, AnIndexFileReplacedOrNotOpenRefusesThePlanWhole) {
  const std::string saved = b + ".saved";
  std::filesystem::copy_file(b, saved);
  std::filesystem::rename(saved, b);  // the same bytes, another file
  EXPECT_EQ(ApplyWritePlan(base, plan), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::IndexReplaced);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(StepsDoneInFile(base, plan), 0) << "read through the handle: the file the plan was made for";

  std::filesystem::remove(b);
  EXPECT_EQ(ApplyWritePlan(base, plan), BaseError::Ok);
  EXPECT_EQ(base.Refused, WriteRefusal::IndexReplaced);
  EXPECT_EQ(FileBytes(table), before[0]);
  EXPECT_EQ(FileBytes(a), before[1]);

  PutFile(b, before[2]);
  Base other;
  ASSERT_EQ(OpenBase(other, table), BaseError::Ok);
  EXPECT_EQ(StepsDoneInFile(other, plan), -1) << "by its path: another file now";
  EXPECT_EQ(ApplyWritePlan(other, plan), BaseError::Ok);
  EXPECT_EQ(other.Refused, WriteRefusal::IndexReplaced) << "not open among the companions";
  CloseBase(other);
  EXPECT_EQ(Snapshot(), before);

  plan.Steps.push_back(Step(3, 0, "a", "b"));
  EXPECT_EQ(ApplyWritePlan(base, plan), BaseError::WriteError) << "a step of a file the plan does not list";
  EXPECT_EQ(Snapshot(), before);
}

// b.ntx may not grow (a file size limit, in a child process): the steps
// written before - the table's, a.cdx's grown page and its pages - are put
// back, the grown page cut off, and every file is as before, byte for byte.
TEST_F(IndexPlanTest, AFileSizeLimitPutsEveryFileBackByteForByte) {
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    int code = 100;
    if (setrlimit(RLIMIT_FSIZE, &limit) == 0) code = static_cast<int>(ApplyWritePlan(base, plan));
    const Text& note = TableEngine.WriteFailureNote;
    if (write(channel[1], note.data(), note.size()) < 0) code = 101;
    _exit(code);
  }
  close(channel[1]);
  std::string note;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) note.append(buffer, static_cast<size_t>(got));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(BaseError::WriteError));
  EXPECT_EQ(note, "The file reached its size limit (b.ntx); every file is as it was before the command");
  EXPECT_EQ(Snapshot(), before);
}

// a.cdx's handle made read-only under the program (a write that fails
// with every retry): the table is put back; a.cdx cannot be, and the note
// names its bytes.
TEST_F(IndexPlanTest, AFileThatCannotBePutBackIsNamed) {
  const int readOnly = open(a.c_str(), O_RDONLY);
  ASSERT_GE(readOnly, 0);
  ASSERT_GE(dup2(readOnly, base.Companions[0].Handle), 0);
  close(readOnly);
  EXPECT_EQ(ApplyWritePlan(base, plan), BaseError::WriteError);
  EXPECT_EQ(TableEngine.WriteFailureNote,
            "The write failed (a.cdx); not put back: bytes 2048-2559 of a.cdx and the size may hold the change");
  EXPECT_EQ(Snapshot(), before) << "the table's field put back; a.cdx was never changed";
}

}  // namespace
