// One write plan over the table and its index files: the index files open
// once for writing beside the table, their locks, and the plan carried out
// across the files - refused whole when any file changed or was replaced,
// put back whole, byte for byte, when a write fails part-way.
#include "table/write_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "table/companion_handles.h"
#include "table/index_file_locks.h"
#include "tests/table/table_fixture.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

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

}  // namespace
