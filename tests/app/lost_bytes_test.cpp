// Commands that must not write where their bytes would be lost or would
// damage the table: a file another program replaced or deleted while it is
// open, a field whose bytes after a zero byte the editor does not show, and
// a header that reaches past the file's end. Each runs the whole program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "tests/app/editor_test_support.h"

namespace {

// The message box's two lines (40 x 5 at column 20, row 7; the text centred
// on rows 9 and 10), each without the blanks around it.
std::string BoxLine(const Snapshot& screen, int line) {
  std::string text = Trimmed(SnapshotText(screen, 21, 9 + line, 38));
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

bool SawBox(const ScriptedBackend& script, const std::string& line0, const std::string& line1 = "") {
  for (const Snapshot& screen : script.Snapshots)
    if (BoxLine(screen, 0) == line0 && (line1.empty() || BoxLine(screen, 1) == line1)) return true;
  return false;
}

class LostBytesTest : public testing::Test {
 protected:
  std::string Folder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("lost_bytes_") + info->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    return ScratchDir(name);
  }
  // Runs hook at the key wait number `wait` (from 0), once.
  void AtWait(int wait, std::function<void()> hook) {
    Program.Script().OnKeyWait = [this, wait, hook] {
      if (waits++ == wait) hook();
    };
  }

  ScriptedProgram Program;
  int waits = 0;
};

// ---- The file replaced or deleted while open ----

enum class Replacement { RenamedOver, Deleted };
enum class WritingCommand { Enter, F8, F9 };

struct ReplacedCase {
  const char* Label;
  Replacement How;
  WritingCommand Command;
};

class ReplacedFile : public LostBytesTest, public testing::WithParamInterface<ReplacedCase> {};

// Another program saves the table anew (a new file renamed over the name)
// or deletes it while the editor shows record 2; then the user edits,
// marks or appends. The old file gets no byte, the box says why, and after
// a replacement the view shows the new file at the same record.
TEST_P(ReplacedFile, WritesNothingSaysSoAndFollowsTheName) {
  const ReplacedCase& c = GetParam();
  const std::string folder = Folder();
  const std::string path = NumberedTable(3).WriteTo(folder + "/T.DBF");
  // A second name for the open file, to read it after the name has gone.
  const std::string old = folder + "/old.dbf";
  std::filesystem::create_hard_link(path, old);
  const std::string before = ReadFileBytes(path);
  DbfBuilder theirs = NumberedTable(5);
  theirs.Records[1].Values[0] = "THEIRS";
  const std::string theirBytes = theirs.Bytes();
  AtWait(1, [&] {
    if (c.How == Replacement::Deleted) {
      std::filesystem::remove(path);
    } else {
      WriteFileBytes(folder + "/new.dbf", theirBytes);
      std::filesystem::rename(folder + "/new.dbf", path);
    }
  });
  Program.Script().Key(KeyDown);
  switch (c.Command) {
    case WritingCommand::Enter:
      Program.Script().Key(KeyEnter).Type("MINE").Key(KeyEnter);
      break;
    case WritingCommand::F8:
      Program.Script().Key(KeyF8);
      break;
    case WritingCommand::F9:
      Program.Script().Key(KeyF9);
      break;
  }
  Program.Script().Keys({KeyEsc, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();

  const bool deleted = c.How == Replacement::Deleted;
  EXPECT_TRUE(SawBox(Program.Script(), deleted ? "The file was deleted by another" : "The file was replaced by another",
                     "program: nothing written"))
      << ScreenDump();
  EXPECT_EQ(ReadFileBytes(old), before) << "the old file is never written";
  const auto& last = Program.Script().Snapshots.back();
  if (deleted) {
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing made anew under the name";
    EXPECT_EQ(Counter(last), PadLeft("\xB3 Rec :  2/3", 23)) << "the view stays on the old file";
    EXPECT_EQ(SnapshotText(last, 45, 0, 7), "       ") << "a refused F8 shows as not done";
  } else {
    EXPECT_EQ(ReadFileBytes(path), theirBytes) << "their file is not written either";
    EXPECT_EQ(Counter(last), PadLeft("\xB3 Rec :  2/5", 23)) << "the view follows the name, at record 2";
    EXPECT_NE(PaneRow(last, 2).find("THEIRS"), std::string::npos) << ScreenDump();
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, ReplacedFile,
                         testing::Values(ReplacedCase{"RenamedOverEnter", Replacement::RenamedOver,
                                                      WritingCommand::Enter},
                                         ReplacedCase{"RenamedOverF8", Replacement::RenamedOver, WritingCommand::F8},
                                         ReplacedCase{"RenamedOverF9", Replacement::RenamedOver, WritingCommand::F9},
                                         ReplacedCase{"DeletedEnter", Replacement::Deleted, WritingCommand::Enter},
                                         ReplacedCase{"DeletedF8", Replacement::Deleted, WritingCommand::F8},
                                         ReplacedCase{"DeletedF9", Replacement::Deleted, WritingCommand::F9}),
                         [](const testing::TestParamInfo<ReplacedCase>& row) { return std::string(row.param.Label); });

// After the view followed a replacement, the next change goes to the new
// file.
TEST_F(LostBytesTest, TheChangeAfterAReplacementGoesToTheNewFile) {
  const std::string folder = Folder();
  const std::string path = NumberedTable(3).WriteTo(folder + "/T.DBF");
  const DbfBuilder theirs = NumberedTable(4);
  AtWait(0, [&] {
    WriteFileBytes(folder + "/new.dbf", theirs.Bytes());
    std::filesystem::rename(folder + "/new.dbf", path);
  });
  Program.Script().Keys({KeyF8, KeyEsc, KeyF8, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  std::string expected = theirs.Bytes();
  expected[theirs.RecordOffset(1)] = '*';
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// ---- Bytes after a zero byte ----

struct ZeroByteCase {
  const char* Label;
  std::string Field;  // NAME's 10 bytes
  bool Editable;
};

class ZeroByteField : public LostBytesTest, public testing::WithParamInterface<ZeroByteCase> {
 protected:
  // Record 1 with NAME holding the case's bytes.
  std::string WriteTable(DbfBuilder& table) {
    table = NumberedTable(2);
    const std::string path = table.WriteTo(Folder() + "/T.DBF");
    std::string bytes = ReadFileBytes(path);
    bytes.replace(table.RecordOffset(1) + 1, 10, GetParam().Field);
    WriteFileBytes(path, bytes);
    return path;
  }
};

// Enter on the field: refused where bytes after the zero byte would be
// dropped, and nothing written; a field padded with zero bytes opens, and
// its text saved unchanged is stored padded with blanks.
TEST_P(ZeroByteField, EnterNeverDropsBytesItDidNotShow) {
  DbfBuilder table;
  const std::string path = WriteTable(table);
  std::string expected = ReadFileBytes(path);
  if (GetParam().Editable) expected.replace(table.RecordOffset(1) + 1, 10, "AB        ");
  if (GetParam().Editable) {
    Program.Script().Keys({KeyEnter, KeyEnter, KeyF10});
  } else {
    Program.Script().Keys({KeyEnter, KeyEsc, KeyF10});
  }
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  EXPECT_EQ(SawBox(Program.Script(), "Field holds bytes after a zero byte"), !GetParam().Editable) << ScreenDump();
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// The record saved through another field (QTY 1 edited to 17, F8): the field's
// bytes, shown or not, stay as they were.
TEST_P(ZeroByteField, SavingTheRecordKeepsTheFieldsBytes) {
  DbfBuilder table;
  const std::string path = WriteTable(table);
  std::string expected = ReadFileBytes(path);
  Program.Script().Keys({KeyRight, KeyEnter});
  Program.Script().Type("7").Keys({KeyEnter, KeyF8, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  expected[table.RecordOffset(1)] = '*';
  expected.replace(table.RecordOffset(1) + 11, 5, "   17");
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// An edited text in a zero-padded field is stored as any other.
TEST_F(LostBytesTest, AnEditedZeroPaddedFieldTakesTheNewText) {
  const DbfBuilder table = NumberedTable(1);
  const std::string path = table.WriteTo(Folder() + "/T.DBF");
  std::string bytes = ReadFileBytes(path);
  bytes.replace(table.RecordOffset(1) + 1, 10, std::string("AB\0\0\0\0\0\0\0\0", 10));
  WriteFileBytes(path, bytes);
  Program.Script().Key(KeyEnter).Type("C").Keys({KeyEnter, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  EXPECT_EQ(ReadFileBytes(path).substr(table.RecordOffset(1) + 1, 10), "CAB       ");
}

INSTANTIATE_TEST_SUITE_P(Fields, ZeroByteField,
                         testing::Values(ZeroByteCase{"TextAfterTheZero", std::string("AB\0CD     ", 10), false},
                                         ZeroByteCase{"ZeroFirst", std::string("\0reak     ", 10), false},
                                         ZeroByteCase{"ZeroTail", std::string("AB\0\0\0\0\0\0\0\0", 10), true}),
                         [](const testing::TestParamInfo<ZeroByteCase>& row) { return std::string(row.param.Label); });

// ---- A header past the file's end ----

struct ShortHeaderCase {
  const char* Label;
  bool CutInsideHeader;  // else the header size word is raised past the end
};

class HeaderPastEnd : public LostBytesTest, public testing::WithParamInterface<ShortHeaderCase> {};

// The table opens (its count disagrees with the file), and F9 writes no
// byte: there is no record place behind the header.
TEST_P(HeaderPastEnd, F9IsRefusedAndWritesNothing) {
  DbfBuilder table = NumberedTable(3);
  table.AfterTerminator = std::string(263, '\0');
  if (GetParam().CutInsideHeader) {
    table.CutTo = table.HeaderSize() - 100;
  } else {
    table.OverrideWord(8, 4096);
  }
  const std::string path = table.WriteTo(Folder() + "/T.DBF");
  const std::string before = ReadFileBytes(path);
  Program.Script().Keys({KeyEsc, KeyF9, KeyEsc, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0) << ScreenDump();
  EXPECT_EQ(BoxLine(Program.Script().Snapshots[0], 0), "Header counts 3, file holds 0");
  EXPECT_TRUE(SawBox(Program.Script(), "Header past the file's end:", "not appended")) << ScreenDump();
  EXPECT_EQ(ReadFileBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderPastEnd,
                         testing::Values(ShortHeaderCase{"SizeWordPastTheEnd", false},
                                         ShortHeaderCase{"CutInsideTheHeader", true}),
                         [](const testing::TestParamInfo<ShortHeaderCase>& row) {
                           return std::string(row.param.Label);
                         });

}  // namespace
