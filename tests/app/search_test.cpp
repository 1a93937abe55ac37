// F7 search and F5 go to record, run through the whole program: where the
// search stops, the progress figure, the messages, Esc and other keys during
// a scan, the kept search text, the block reader against ReadRecord, and the
// record numbers go-to accepts.
#include "app/search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/program.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "table/base.h"
#include "table/record_scan.h"
#include "tests/support/scripted_program.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

constexpr uint64_t NeverPolled = std::numeric_limits<uint64_t>::max();

// The progress figure: inside column 23, row 2 of the window at (20, 6).
constexpr int FigureColumn = 43;
constexpr int FigureRow = 8;
// The message box's text row and its top frame row.
constexpr int MessageRow = 9;
constexpr int MessageTitleRow = 7;

// Notes the progress figure as it stands at every keyboard poll of a scan.
class PollWatchingBackend : public ScriptedBackend {
 public:
  std::vector<std::string> FiguresAtPolls;
  bool PollKey(uint16_t& keyWord) override {
    FiguresAtPolls.push_back(ScreenText(FigureColumn, FigureRow, 7));
    return ScriptedBackend::PollKey(keyWord);
  }
  // Polls made at once are still looked at one by one.
  uint64_t PollKeys(uint64_t polls, uint16_t& keyWord) override { return Backend::PollKeys(polls, keyWord); }
};

std::string Row(const std::vector<uint16_t>& snapshot, int row) { return SnapshotText(snapshot, 0, row, 80); }

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

bool Shows(const std::vector<uint16_t>& snapshot, const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    if (Row(snapshot, row).find(text) != std::string::npos) return true;
  }
  return false;
}

class SearchTest : public testing::Test {
 protected:
  ScriptedProgram Program;
  ScriptedBackend& Script() { return Program.Script(); }

  std::string Write(const DbfBuilder& table) {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return table.WriteTo(ScratchDir("search_" + name) + "/T.DBF");
  }

  // F7 with the text typed over the offered one (which must be empty). The
  // key after it is held back from the scan's polls, which would take and
  // drop it, so that the next wait gets it.
  void Search(const std::string& text) { Script().Key(KeyF7).Type(text).Key(KeyEnter).AfterPolls(NeverPolled); }
  // Closes the message box after a scan.
  void CloseBoxAfterScan() { Script().Key(KeyEnter); }

  // The screen at the last key wait that shows a message box with text.
  bool SawMessage(const std::string& text, const std::string& title = "") {
    for (const auto& snapshot : Script().Snapshots) {
      if (Row(snapshot, MessageRow).find(text) == std::string::npos) continue;
      if (title.empty() || Row(snapshot, MessageTitleRow).find(title) != std::string::npos) return true;
    }
    return false;
  }
};

// Records with one C field holding "row N" (N = 1..count) and an N field.
DbfBuilder RowTable(int count) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 12}, {"AMOUNT", 'N', 6, 1}};
  for (int i = 1; i <= count; ++i) table.Records.push_back({' ', {"row " + std::to_string(i), "  1.5"}});
  return table;
}

TEST_F(SearchTest, MatchLeftOfTheCurrentFieldInTheCurrentRecordMakesThatFieldCurrent) {
  DbfBuilder table;
  table.Fields = {{"FIRST", 'C', 8}, {"SECOND", 'C', 8}, {"THIRD", 'C', 8}};
  table.Records = {{' ', {"apple", "pear", "plum"}}, {' ', {"kiwi", "apple", "fig"}}};
  const std::string path = Write(table);
  Script().Key(KeyDown).Key(KeyEnd);  // record 2, field 3
  Search("apple");
  Script().Key(KeyF10);
  ASSERT_EQ(Program.RunOn(path), 0);
  EXPECT_EQ(App.RecordNo, 2);
  EXPECT_EQ(App.FieldNo, 2);
}

TEST_F(SearchTest, FindsRecord40Of100WithTheFigureWrittenAfterEveryRecord) {
  PollWatchingBackend backend;
  InstallBackend(&backend);
  DbfBuilder table = RowTable(100);
  table.Records[39].Values[0] = "needle";
  const std::string path = Write(table);
  backend.Key(KeyF7).Type("needle").Key(KeyEnter).AfterPolls(NeverPolled).Key(KeyF10);
  ASSERT_EQ(RunProgram({path}), 0);
  EXPECT_EQ(App.RecordNo, 40);
  EXPECT_EQ(App.FieldNo, 1);
  // One poll after each record but the one that matched; the last figure,
  // 40.0 %, is written before the window closes.
  ASSERT_EQ(backend.FiguresAtPolls.size(), 39u);
  for (size_t i = 0; i < backend.FiguresAtPolls.size(); ++i) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%4.1f %% ", (i + 1) * 1.0);
    EXPECT_EQ(backend.FiguresAtPolls[i], expected) << "after record " << i + 1;
  }
  for (const auto& snapshot : backend.Snapshots)
    EXPECT_FALSE(Shows(snapshot, "Scaning")) << "the progress window stayed";
  InstallBackend(&Script());
}

// The figure is formatted only when it can change; at every poll it must
// still be exactly r * 100 / RecordCount with one decimal.
TEST_F(SearchTest, ProgressFigureIsExactAfterEveryRecordOfAnOddSizedTable) {
  for (int count : {3, 7, 997, 2001}) {
    SCOPED_TRACE(count);
    PollWatchingBackend backend;
    InstallBackend(&backend);
    ResetProgramState();
    const std::string path = Write(RowTable(count));
    backend.Key(KeyF7).Type("absent").Key(KeyEnter).AfterPolls(NeverPolled).Key(KeyEnter).Key(KeyF10);
    ASSERT_EQ(RunProgram({path}), 0);
    ASSERT_EQ(backend.FiguresAtPolls.size(), static_cast<size_t>(count - 1));
    for (int r = 1; r < count; ++r) {
      char expected[16];
      std::snprintf(expected, sizeof expected, "%4.1f %%", r * 100.0 / count);
      ASSERT_EQ(backend.FiguresAtPolls[r - 1], Padded(expected, 7)) << "after record " << r;
    }
  }
  InstallBackend(&Script());
}

TEST_F(SearchTest, NotFoundShowsTheQuotedTextAndKeepsRecordAndField) {
  const std::string path = Write(RowTable(10));
  Script().Keys({KeyDown, KeyDown, KeyRight});  // record 3, field 2
  Search("nowhere");
  CloseBoxAfterScan();
  Script().Key(KeyF10);
  ASSERT_EQ(Program.RunOn(path), 0);
  EXPECT_TRUE(SawMessage("\"nowhere\" Not Found !")) << ScreenDump();
  EXPECT_EQ(App.RecordNo, 3);
  EXPECT_EQ(App.FieldNo, 2);
  EXPECT_EQ(App.SearchText, "nowhere");
}

struct FieldMatchCase {
  const char* Name;
  DbfFieldSpec Field;
  std::string Stored;
  const char* Searched;
  bool Found;
};

TEST_F(SearchTest, TestsTheStoredTextOfEveryFieldButMemo) {
  const FieldMatchCase cases[] = {
      {"memo text is skipped", {"NOTES", 'M', 10}, "secret", "secret", false},
      {"a date holds YYYYMMDD", {"BORN", 'D', 8}, "19931224", "1993", true},
      {"a date is not its shown form", {"BORN", 'D', 8}, "19931224", "12/24/93", false},
      {"numbers keep their leading blanks", {"PRICE", 'N', 8, 2}, "   12.50", "  12.5", true},
      {"picture fields are tested", {"PHOTO", 'P', 10}, "pixels", "pix", true},
      {"upper and lower case differ", {"NAME", 'C', 10}, "Smith", "smith", false},
      {"trailing blanks are part of the text", {"NAME", 'C', 10}, "Smith", "Smith ", true},
      {"the text ends at a zero byte", {"NAME", 'C', 10}, std::string("ab\0cd", 5), "cd", false},
  };
  for (const FieldMatchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ScriptedProgram program;
    DbfBuilder table;
    table.Fields = {{"ID", 'C', 4}, c.Field};
    table.Records = {{' ', {"a", "x"}}, {' ', {"b", c.Stored}}};
    const std::string path = Write(table);
    program.Script().Key(KeyF7).Type(c.Searched).Key(KeyEnter).AfterPolls(NeverPolled);
    if (!c.Found) program.Script().Key(KeyEnter);
    program.Script().Key(KeyF10);
    ASSERT_EQ(program.RunOn(path), 0);
    EXPECT_EQ(App.RecordNo, c.Found ? 2 : 1);
    EXPECT_EQ(App.FieldNo, c.Found ? 2 : 1);
  }
}

TEST_F(SearchTest, EmptySearchTextRunsToTheEndAndIsNotFound) {
  const std::string path = Write(RowTable(20));
  Script().Key(KeyF7).Key(KeyEnter).AfterPolls(NeverPolled);
  CloseBoxAfterScan();
  Script().Key(KeyF10);
  ASSERT_EQ(Program.RunOn(path), 0);
  EXPECT_TRUE(SawMessage("\"\" Not Found !")) << ScreenDump();
  EXPECT_EQ(Script().PollCount, 19u);  // every record was scanned
  EXPECT_EQ(App.RecordNo, 1);
}

TEST_F(SearchTest, EscDuringTheScanStopsItAndKeepsTheRecord) {
  PollWatchingBackend backend;
  InstallBackend(&backend);
  const std::string path = Write(RowTable(500));
  backend.Keys({KeyDown, KeyDown}).Key(KeyF7).Type("absent").Key(KeyEnter);
  backend.AfterPolls(30).Key(KeyEsc).Key(KeyEnter).Key(KeyF10);
  ASSERT_EQ(RunProgram({path}), 0);
  // Polls after records 3 to 33; the 31st took Esc.
  EXPECT_EQ(backend.PollCount, 31u);
  EXPECT_EQ(backend.FiguresAtPolls.back(), " 6.6 % ");
  EXPECT_EQ(App.RecordNo, 3);
  EXPECT_EQ(App.FieldNo, 1);
  bool sawInterrupt = false;
  for (const auto& snapshot : backend.Snapshots) {
    sawInterrupt = sawInterrupt || Row(snapshot, MessageRow).find("Interrupt by User") != std::string::npos;
    EXPECT_FALSE(Shows(snapshot, "Scaning")) << "the progress window stayed";
  }
  EXPECT_TRUE(sawInterrupt);
  InstallBackend(&Script());
}

TEST_F(SearchTest, KeysOtherThanEscDuringTheScanAreDropped) {
  const std::string path = Write(RowTable(100));
  Search("absent");
  // Typed while the scan runs: taken and lost. Were they kept, "x" would
  // close the box and Enter would open the field editor.
  Script().AfterPolls(5).Type("x").AfterPolls(5).Key(KeyEnter).AfterPolls(5).Key(KeyF10);
  Script().AfterPolls(NeverPolled);
  CloseBoxAfterScan();
  Script().Key(KeyF10);
  ASSERT_EQ(Program.RunOn(path), 0);
  EXPECT_EQ(Script().KeysLeft(), 0u);
  EXPECT_TRUE(SawMessage("\"absent\" Not Found !"));
  EXPECT_EQ(Script().PollCount, 99u);  // the scan ran on to the end
  EXPECT_EQ(App.RecordNo, 1);
}

TEST_F(SearchTest, PromptOffersTheLastTextAndEscKeepsIt) {
  const std::string path = Write(RowTable(5));
  Search("row 4");
  // The second prompt shows "row 4"; the typed letters are dropped by Esc.
  Script().Key(KeyF7).Type("zz").Key(KeyEsc);
  Script().Key(KeyF10);
  ASSERT_EQ(Program.RunOn(path), 0);
  EXPECT_EQ(App.SearchText, "row 4");
  EXPECT_EQ(App.RecordNo, 4);
  // The wait for the first key of the second prompt: window at (17, 8),
  // label at inside column 1, the edit field from inside column 16.
  const auto& prompt = Script().Snapshots[1 + 5 + 1 + 1];
  EXPECT_EQ(SnapshotText(prompt, 18, 9, 15), " What Search : ");
  EXPECT_EQ(SnapshotText(prompt, 33, 9, 5), "row 4");
  EXPECT_EQ(SnapshotAttribute(prompt, 33, 9), 63);
  EXPECT_EQ(SnapshotAttribute(prompt, 18, 9), 26);
  EXPECT_EQ(SnapshotAttribute(prompt, 17, 8), 23);
}

TEST_F(SearchTest, EmptyTableWarnsForSearchAndGoTo) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 10}};
  const std::string path = Write(table);
  Script().Keys({KeyF7, KeyEnter, KeyF5, KeyEnter, KeyF10});
  ASSERT_EQ(Program.RunOn(path), 0);
  for (int wait : {1, 3}) {
    const auto& box = Script().Snapshots[wait];
    EXPECT_NE(Row(box, MessageRow).find("Base is Empty"), std::string::npos) << wait;
    EXPECT_NE(Row(box, MessageTitleRow).find(" WARNING "), std::string::npos) << wait;
  }
  EXPECT_EQ(App.RecordNo, 1);
}

TEST_F(SearchTest, ARecordCutOffDuringTheScanIsPassedAndTheViewFollows) {
  // The last record is cut short while the table is open (at the first
  // key): the count still names it. Record mode, so that the view reads the
  // current record only. The scan reads it as a blank record, finds
  // nothing, and the next redraw counts the 29 records the file holds.
  DbfBuilder table = RowTable(30);
  const std::string path = Write(table);
  bool cut = false;
  Script().OnKeyWait = [&] {
    if (!cut) std::filesystem::resize_file(path, table.RecordOffset(30) + 5);
    cut = true;
  };
  Script().Key(KeyF4);
  Search("absent");
  CloseBoxAfterScan();
  Script().Keys({KeyCtrlEnd, KeyF10});
  EXPECT_EQ(Program.RunOn(path), 0) << ScreenDump();
  EXPECT_TRUE(SawMessage("Not Found")) << ScreenDump();
  EXPECT_EQ(App.Table.RecordCount, 29);
  EXPECT_EQ(App.RecordNo, 29);
  // A match before the cut record ends the scan first (Esc closes the
  // message that the header counts one record more than the file holds).
  ScriptedProgram again;
  again.Script().Key(KeyEsc).Key(KeyF4).Key(KeyF7).Type("row 8").Key(KeyEnter).AfterPolls(NeverPolled).Key(KeyF10);
  EXPECT_EQ(again.RunOn(path), 0);
  EXPECT_EQ(App.RecordNo, 8);
}

// ScanRecord against ReadRecord, record by record: the same code, current
// record, buffer and TableEngine.LastError, over blocks that end inside the table,
// record sizes that do and do not divide a block, and a cut last record.
TEST_F(SearchTest, BlockReadsLeaveEverythingAsReadRecordDoes) {
  struct ScanCase {
    const char* Name;
    std::vector<DbfFieldSpec> Fields;
    int Records;
    bool CutLast;
  };
  const ScanCase cases[] = {
      {"3-byte records", {{"A", 'C', 2}}, 40000, false},
      {"37-byte records, cut last", {{"A", 'C', 20}, {"B", 'N', 16}}, 4000, true},
      {"5 bytes divide 65535", {{"A", 'C', 4}}, 30000, true},
      {"86 records a block", {{"A", 'C', 255}, {"B", 'C', 255}, {"C", 'C', 250}}, 90, true},
      {"one record a block", std::vector<DbfFieldSpec>(130, DbfFieldSpec{"WIDE", 'C', 255}), 5, true},
      {"one record", {{"A", 'C', 9}}, 1, true},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DbfBuilder table;
    table.Fields = c.Fields;
    for (int i = 1; i <= c.Records; ++i) {
      DbfRecordSpec record{i % 7 == 0 ? '*' : ' ', {}};
      for (size_t f = 0; f < c.Fields.size(); ++f) record.Values.push_back(std::to_string(i * 31 + f));
      table.Records.push_back(record);
    }
    if (c.CutLast) table.CutTo = table.RecordOffset(c.Records) + table.RecordSize() - 1;
    const std::string path = Write(table);

    ResetProgramState();
    Base reference;
    ASSERT_EQ(OpenBase(reference, path), BaseError::Ok);
    Base scanned;
    ASSERT_EQ(OpenBase(scanned, path), BaseError::Ok);
    RecordScan scan;
    for (int32_t n = 1; n <= c.Records + 1; ++n) {
      const BaseError expected = ReadRecord(reference, n);
      const BaseError expectedLast = TableEngine.LastError;
      const BaseError got = ScanRecord(scanned, scan, n);
      ASSERT_EQ(got, expected) << "record " << n;
      ASSERT_EQ(TableEngine.LastError, expectedLast) << "record " << n;
      ASSERT_EQ(scanned.CurrentRecord, reference.CurrentRecord) << "record " << n;
      ASSERT_EQ(scanned.RecordBuffer, reference.RecordBuffer) << "record " << n;
    }
    CloseBase(reference);
    CloseBase(scanned);
  }
}

// Records of 20 bytes, 3276 to a block: matches at either side of block
// edges, for scans that start at record 1 and inside the table.
TEST_F(SearchTest, FindsMatchesAtEveryBlockEdge) {
  struct EdgeCase {
    int32_t Start;
    int32_t Holder;
  };
  const EdgeCase cases[] = {{1, 3276},   {1, 3277},   {1, 6552},    {1, 6553},   {1, 7000},
                            {100, 3375}, {100, 3376}, {7000, 7000}, {3277, 3277}};
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.Start << " to " << c.Holder);
    ScriptedProgram program;
    DbfBuilder table;
    table.Fields = {{"NAME", 'C', 19}};
    for (int i = 1; i <= 7000; ++i)
      table.Records.push_back({' ', {i == c.Holder ? "the needle" : "row " + std::to_string(i)}});
    const std::string path = Write(table);
    program.Script().Key(KeyF5).Type(std::to_string(c.Start)).Key(KeyEnter);
    program.Script().Key(KeyF7).Type("needle").Key(KeyEnter).AfterPolls(NeverPolled).Key(KeyF10);
    ASSERT_EQ(program.RunOn(path), 0);
    EXPECT_EQ(App.RecordNo, c.Holder);
    EXPECT_EQ(program.Script().PollCount, static_cast<uint64_t>(c.Holder - c.Start));
  }
}

// A field declared past the end of the record is tested only within the
// record: a text that runs on into the next record is not in it, nor one
// that runs from one field into the next. (Field 1 stands for not found.)
TEST_F(SearchTest, FieldsPastTheRecordEndAreCutThere) {
  DbfBuilder table;
  table.Fields = {{"A", 'C', 4}, {"B", 'C', 6}};  // 11 bytes declared
  table.OverrideWord(10, 8);                      // records of 8: B keeps 3 bytes
  table.OverrideLong(4, 2);
  table.EndMarker = false;
  const std::string records = std::string(" aaaaXYZ") + "Wbbbbccc";
  const std::string path = Write(table);
  WriteFileBytes(path, table.Bytes() + records);
  struct CutCase {
    const char* Searched;
    int32_t Record;
    uint16_t Field;
  };
  for (const CutCase& c : {CutCase{"XYZW", 1, 1}, CutCase{"XYZ", 1, 2}, CutCase{"bccc", 1, 1}, CutCase{"ccc", 2, 2}}) {
    SCOPED_TRACE(c.Searched);
    ScriptedProgram program;
    program.Script().Key(KeyF7).Type(c.Searched).Key(KeyEnter).AfterPolls(NeverPolled);
    if (c.Field == 1) program.Script().Key(KeyEnter);  // the not-found box
    program.Script().Key(KeyF10);
    ASSERT_EQ(program.RunOn(path), 0);
    EXPECT_EQ(App.RecordNo, c.Record);
    EXPECT_EQ(App.FieldNo, c.Field);
  }
}

// 30 million records (a sparse file of zero bytes): r * 100 is beyond 32
// bits, and the found record beyond 16.
TEST_F(SearchTest, HugeTableGivesExactFiguresAndRecordNumbers) {
  PollWatchingBackend backend;
  InstallBackend(&backend);
  constexpr int32_t Count = 30000000;
  DbfBuilder table;
  table.Fields = {{"A", 'C', 7}};
  const std::string path = Write(table);
  ASSERT_NE(table.WriteSparse(path, Count), 0u);
  WriteBytesAt(path, table.RecordOffset(24000003) + 1, "needle");
  backend.Key(KeyF5).Type("24000000").Key(KeyEnter);
  backend.Key(KeyF7).Type("needle").Key(KeyEnter).AfterPolls(NeverPolled).Key(KeyF10);
  ASSERT_EQ(RunProgram({path}), 0);
  EXPECT_EQ(App.RecordNo, 24000003);
  const std::vector<std::string> figures(3, "80.0 %" + std::string(" "));
  EXPECT_EQ(backend.FiguresAtPolls, figures);
  InstallBackend(&Script());
}

// Shift-F7 (and Alt-F7) go on from the field after the current match: the
// second match in the same record, then one in the next record, then the
// last one; after it, "Not Found !" as F7 gives it, the match still current.
TEST_F(SearchTest, FindNextGoesOnFromTheFieldAfterTheCurrentMatch) {
  DbfBuilder table;
  table.Fields = {{"A", 'C', 8}, {"B", 'C', 8}, {"C", 'C', 8}};
  table.Records = {{' ', {"x", "apple", "apple"}},
                   {' ', {"apple", "x", "x"}},
                   {' ', {"x", "x", "x"}},
                   {' ', {"x", "x", "apple"}},
                   {' ', {"x", "x", "x"}}};
  const std::string path = Write(table);
  std::vector<std::pair<int32_t, uint16_t>> positions;
  Script().OnKeyWait = [&] { positions.emplace_back(App.RecordNo, App.FieldNo); };
  Search("apple");                                   // record 1, field 2
  Script().Key(KeyShiftF7).AfterPolls(NeverPolled);  // the same record's field 3
  Script().Key(KeyShiftF7).AfterPolls(NeverPolled);  // record 2, field 1
  Script().Key(KeyAltF7).AfterPolls(NeverPolled);    // record 4, field 3
  Script().Key(KeyShiftF7).AfterPolls(NeverPolled);  // none after it
  CloseBoxAfterScan();
  Script().Key(KeyF10);
  ASSERT_EQ(Program.RunOn(path), 0);
  EXPECT_TRUE(SawMessage("\"apple\" Not Found !")) << ScreenDump();
  EXPECT_EQ(App.RecordNo, 4);
  EXPECT_EQ(App.FieldNo, 3);
  // The main loop's waits after each search key (the prompt's own waits,
  // the typed text and Enter, come between the first two).
  const std::vector<std::pair<int32_t, uint16_t>> expected = {{1, 2}, {1, 3}, {2, 1}, {4, 3}};
  const size_t afterF7 = 1 + 5 + 1;
  ASSERT_GE(positions.size(), afterF7 + expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(positions[afterF7 + i], expected[i]) << "after search key " << i + 1;
  }
}

TEST_F(SearchTest, FindNextBeforeAnySearchAsksForTheText) {
  const std::string path = Write(NumberedTable(10));
  Script().Key(KeyShiftF7).Type("R7").Key(KeyEnter).AfterPolls(NeverPolled).Key(KeyF10);
  ASSERT_EQ(Program.RunOn(path), 0);
  EXPECT_EQ(App.SearchText, "R7");
  EXPECT_EQ(App.RecordNo, 7);
}

struct GoToCase {
  const char* Answer;
  int32_t Record;  // App.RecordNo afterwards, from record 2
  int Bells;
};

TEST_F(SearchTest, GoToTakesRecordNumbersInRangeAndRingsForAnythingElse) {
  const GoToCase cases[] = {
      {"5", 5, 0},   {"0", 2, 1},          {"11", 2, 1},         {"-3", 2, 1},          {"", 2, 1},
      {"5x", 2, 1},  {"5 ", 2, 1},         {" 7", 7, 0},         {"+7", 7, 0},          {"$A", 10, 0},
      {"$a", 10, 0}, {"10", 10, 0},        {"$", 2, 1},          {"+", 2, 1},           {"- 3", 2, 1},
      {"$G", 2, 1},  {"4294967301", 2, 1}, {"$100000005", 2, 1}, {"-4294967291", 2, 1}, {"00000000000000000003", 3, 0},
  };
  for (const GoToCase& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.Answer + "\"");
    ScriptedProgram program;
    const std::string path = Write(RowTable(10));
    program.Script().Keys({KeyDown, KeyRight, KeyF5}).Type(c.Answer).Key(KeyEnter).Key(KeyF10);
    ASSERT_EQ(program.RunOn(path), 0);
    EXPECT_EQ(App.RecordNo, c.Record);
    EXPECT_EQ(App.FieldNo, 2);
    EXPECT_EQ(program.Script().BellCount, c.Bells);
    const std::string status = "\xB3 Rec :  " + std::to_string(c.Record) + "/10";
    EXPECT_EQ(ScreenText(56, 0, 23), std::string(23 - status.size(), ' ') + status);
  }
}

TEST_F(SearchTest, GoToPromptNamesTheRecordCount) {
  const std::string path = Write(RowTable(10));
  Script().Key(KeyF5).Type("3").Key(KeyEnter).Key(KeyF10);
  ASSERT_EQ(Program.RunOn(path), 0);
  // The input line's window at (20, 8); its inside starts at column 21.
  EXPECT_EQ(SnapshotText(Script().Snapshots[1], 21, 9, 21), " Go to Rec [1..10] : ");
}

}  // namespace
