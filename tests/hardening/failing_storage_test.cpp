// Storage that fails under the program: a disk that takes only part of a
// record (a real EFBIG from a file size limit, in a child process, and a
// real ENOSPC from a small tmpfs filled to the brim), a file
// cut short while the table is open, and a file the program may not write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "tests/hardening/hardening_support.h"

namespace {

// The program run in a child process whose files may not grow past
// fileSizeLimit bytes; writes beyond it fail with EFBIG (SIGXFSZ ignored, as
// the terminal program ignores it). The child hands its screen back through
// a pipe and its exit code as its own.
RunResult RunWithFileSizeLimit(const std::string& path, const std::vector<uint16_t>& keys, rlim_t fileSizeLimit) {
  int channel[2];
  if (pipe(channel) != 0) ADD_FAILURE() << "pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    int code = 100;
    std::string screen;
    if (setrlimit(RLIMIT_FSIZE, &limit) == 0) {
      ScriptedProgram program;
      for (const uint16_t key : keys) program.Script().Key(key);
      try {
        // The limit holds for every file the program writes: the table's
        // own write is to fail here, not its journal's (journal_test.py has
        // the journal on a full disk).
        code = program.Run({"--no-journal", path});
      } catch (const ScriptExhausted&) {
        code = 101;
      }
      screen = ScreenDump();
    }
    for (size_t done = 0; done < screen.size();) {
      const ssize_t put = write(channel[1], screen.data() + done, screen.size() - done);
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
    close(channel[1]);
    _exit(code);
  }
  close(channel[1]);
  RunResult result;
  char buffer[4096];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
    result.Screen.append(buffer, static_cast<size_t>(got));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.File = ReadFileBytes(path);
  return result;
}

struct LimitCase {
  const char* Case;
  bool EndMarker;
  int64_t LimitPastRecordStart;  // the size limit, counted from the new record's place
  bool Succeeds;
};

class AppendOnFullDiskTest : public testing::TestWithParam<LimitCase> {};

// A failing record write leaves the file exactly as it was: the bytes the
// disk did take are cut off again and the end marker is back.
TEST_P(AppendOnFullDiskTest, WriteErrorLeavesTheFileAsItWas) {
  const LimitCase& param = GetParam();
  DbfBuilder table = NumberedTable(3);
  table.EndMarker = param.EndMarker;
  const std::string path = table.WriteTo(ScratchDir(std::string("full_disk_") + param.Case) + "/T.DBF");
  const std::string before = ReadFileBytes(path);
  const size_t start = table.RecordOffset(4);
  const size_t limit = static_cast<size_t>(static_cast<int64_t>(start) + param.LimitPastRecordStart);

  const RunResult result = RunWithFileSizeLimit(path, {KeyF9, KeyF10}, limit);

  std::string expected = before;
  if (param.Succeeds) {
    EXPECT_EQ(result.Code, 0) << result.Screen;
    expected = before.substr(0, start) + std::string(table.RecordSize(), ' ');
    PutLongAt(expected, 4, 4);
  } else {
    EXPECT_EQ(result.Code, 4) << result.Screen;
    EXPECT_NE(result.Screen.find("Base Error : Write Error\nThe file reached its size limit; the file is as it was "
                                 "before the command"),
              std::string::npos)
        << result.Screen;
  }
  EXPECT_EQ(result.File, expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, AppendOnFullDiskTest,
                         testing::Values(LimitCase{"nothing_more", false, 0, false},
                                         LimitCase{"over_the_end_marker_only", true, 1, false},
                                         LimitCase{"half_a_record", true, 8, false},
                                         LimitCase{"one_byte_short", false, 15, false},
                                         LimitCase{"exactly_one_record", false, 16, true}),
                         [](const auto& named) { return std::string(named.param.Case); });

struct CutCase {
  const char* Case;
  int64_t CutTo;  // bytes kept; negative: counted back from the end
  int Code;
  int32_t Records;  // records shown at the end (exit code 0)
};

class CutWhileOpenTest : public testing::TestWithParam<CutCase> {};

// The file is cut after the first key, its count left as it was; the next
// redraw and Ctrl-End read it again. The view follows the records the file
// still holds and nothing is written; only a file cut before its record
// count ends the program with "Read Error".
TEST_P(CutWhileOpenTest, TheViewFollowsTheFile) {
  const CutCase& param = GetParam();
  const DbfBuilder table = NumberedTable(30);
  const std::string path = table.WriteTo(ScratchDir(std::string("cut_") + param.Case) + "/T.DBF");
  const std::string before = ReadFileBytes(path);
  const size_t keep =
      static_cast<size_t>(param.CutTo >= 0 ? param.CutTo : static_cast<int64_t>(before.size()) + param.CutTo);

  ScriptedProgram program;
  int waits = 0;
  program.Script().OnKeyWait = [&] {
    if (++waits == 2) std::filesystem::resize_file(path, keep);
  };
  program.Script().Keys({KeyDown, KeyDown, KeyF4, KeyCtrlEnd, KeyF4, KeyF10});
  const int code = program.RunOn(path);
  EXPECT_EQ(code, param.Code) << ScreenDump();
  if (param.Code == 4) {
    EXPECT_NE(ScreenDump().find("Base Error : Read Error"), std::string::npos) << ScreenDump();
  } else {
    EXPECT_EQ(App.Table.RecordCount, param.Records);
    EXPECT_EQ(App.RecordNo, param.Records) << "Ctrl-End went to the last record the file holds";
  }
  EXPECT_EQ(ReadFileBytes(path), before.substr(0, keep));
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutWhileOpenTest,
                         testing::Values(CutCase{"to_nothing", 0, 4, 0}, CutCase{"inside_header", 20, 0, 0},
                                         CutCase{"inside_record_2", 97 + 16 + 5, 0, 1},
                                         CutCase{"inside_last_record", -3, 0, 29},
                                         CutCase{"end_marker_only", -1, 0, 30}),
                         [](const auto& named) { return std::string(named.param.Case); });

struct AccessCase {
  const char* Case;
  std::function<std::string(const std::string& folder)> Make;  // returns the name to open
};

class NoWriteAccessTest : public testing::TestWithParam<AccessCase> {};

// The program needs write access: a read-only file, a directory or a
// missing file ends with "Open Error" before the editor starts.
TEST_P(NoWriteAccessTest, OpenError) {
  const std::string folder = ScratchDir(std::string("access_") + GetParam().Case);
  const std::string path = GetParam().Make(folder);
  ScriptedProgram program;
  EXPECT_EQ(program.RunOn(path), 4);
  EXPECT_NE(ScreenDump().find("Base Error : Open Error"), std::string::npos) << ScreenDump();
  EXPECT_TRUE(program.Script().Snapshots.empty()) << "the editor must not start";
}

INSTANTIATE_TEST_SUITE_P(
    Files, NoWriteAccessTest,
    testing::Values(AccessCase{"read_only",
                               [](const std::string& folder) {
                                 const std::string path = NumberedTable(3).WriteTo(folder + "/T.DBF");
                                 std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                                                        std::filesystem::perms::group_read |
                                                                        std::filesystem::perms::others_read);
                                 return path;
                               }},
                    AccessCase{"directory", [](const std::string& folder) { return folder; }},
                    AccessCase{"missing", [](const std::string& folder) { return folder + "/NONE.DBF"; }}),
    [](const auto& named) { return std::string(named.param.Case); });

}  // namespace

// A real full disk: a tmpfs of 64 KiB, filled to the brim after the table
// was written. The table ends 8 bytes before a page boundary, so an append
// gets 8 bytes of its record into the table's last page and then ENOSPC.
// Needs root (mount); skips with a message where it cannot mount.
class TmpfsFullDisk : public testing::Test {
 protected:
  void SetUp() override {
    mountPoint = ScratchDir("tmpfs_full_disk") + "/disk";
    std::filesystem::create_directories(mountPoint);
    if (mount("dorvex-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "): the full-disk test needs root";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) umount2(mountPoint.c_str(), MNT_DETACH);
  }

  // Fills the disk with a file until not one more byte goes in.
  void FillTheDisk() {
    const int fd = open((mountPoint + "/FILL").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "f", 1) > 0) {
    }
    close(fd);
    const int probe = open((mountPoint + "/PROBE").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(probe, 0);
    EXPECT_LT(write(probe, block.data(), block.size()), 1) << "the disk is not full";
    close(probe);
  }

  std::string mountPoint;
  bool mounted = false;
};

TEST_F(TmpfsFullDisk, AppendLeavesTheFileByteIdenticalAndAnEditStillGoesIn) {
  DbfBuilder table = NumberedTable(3);
  // Header bytes after the terminator bring the file to 8 bytes short of a
  // page: the new record of 16 bytes is cut after 8.
  const size_t plain = table.Bytes().size();
  table.AfterTerminator = std::string(4096 - 8 - plain, '\0');
  const std::string path = table.WriteTo(mountPoint + "/T.DBF");
  const std::string before = ReadFileBytes(path);
  ASSERT_EQ(before.size(), 4096u - 8);
  ASSERT_EQ(before.back(), '\x1A');
  FillTheDisk();

  const RunResult append = RunWithKeys(path, {KeyF9, KeyF10});
  EXPECT_EQ(append.Code, 4) << append.Screen;
  EXPECT_NE(append.Screen.find("Base Error : Write Error\nThe disk is full; the file is as it was before the command"),
            std::string::npos)
      << append.Screen;
  EXPECT_EQ(append.File, before) << "the fragment must be cut off and the end marker back";

  // An edit writes over bytes the disk already holds: it goes in.
  const RunResult deleted = RunWithKeys(path, {KeyF8, KeyF10});
  EXPECT_EQ(deleted.Code, 0) << deleted.Screen;
  std::string expected = before;
  expected[table.RecordOffset(1)] = '*';
  EXPECT_EQ(deleted.File, expected);
}
