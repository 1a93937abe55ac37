// Visual FoxPro's binary fields in a table python3-dbf makes at run time
// (I, Y, B, T, every field nullable, a memo): the values shown equal what
// python3-dbfread reads; edits are stored in their exact binary form and
// read back by python3-dbfread and python3-dbf; values out of range and null
// values are refused; the search finds values as shown; an autoincrement
// field of a real Visual FoxPro table shows its value and is not edited.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "table/binary_fields.h"
#include "tests/interop/interop_tables.h"
#include "tests/interop/reader_views.h"
#include "tests/interop/screen_search.h"
#include "tests/interop/tool_run.h"
#include "tests/support/scripted_program.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

constexpr int ValueColumn = 16;  // record mode: marker, name (12), ": "
// The search test finds the highlighted value by this attribute, so it need not know the value's
// row or column.
constexpr uint8_t CurrentValueAttribute = 58;

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Record mode's value of field f (from 1) on a screen.
std::string ShownInRecordMode(const Snapshot& screen, int f) {
  // Field f stands on row 1 + f, so field 1 is on row 2. 62 cells are read from the value column,
  // and trailing blanks are cut so that short values compare equal.
  return Trimmed(SnapshotText(screen, ValueColumn, 1 + f, 62));
}

// python3-dbf's values: (record, field) -> value, "(null)" for null.
std::map<std::pair<int, int>, std::string> ReadWithPythonDbf(const std::string& path) {
  const ToolResult run = RunTool(std::string(DebianPython) + " " +
                                 ShellQuoted(SourcePath("tests/interop/read_python_dbf.py")) + " " + ShellQuoted(path));
  // A failed run is reported but does not return here; a pair it did not print makes the callers'
  // at() throw.
  EXPECT_TRUE(run.Succeeded) << run.Errors;
  std::map<std::pair<int, int>, std::string> values;
  std::istringstream lines(run.Output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int record = 0, field = 0;
    fields >> record >> field;
    std::string value;
    // Skips the blanks after the field number and takes the rest of the line, so a value with
    // blanks inside stays whole.
    std::getline(fields >> std::ws, value);
    values[{record, field}] = value;
  }
  return values;
}

// dbfread's ISO date-time as this program shows it: MM/DD/YYYY HH:MM:SS and
// the milliseconds when there are any.
std::string DateTimeShown(const std::string& iso) {
  // Too short for a full date and time: the question mark keeps it from matching a shown value and
  // leaves the text readable in the failure.
  if (iso.size() < 19) return "?" + iso;
  // 2021-01-02T03:04:05.678000 becomes 01/02/2021 03:04:05.678; digits below the millisecond are
  // dropped.
  std::string shown = iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4) + " " + iso.substr(11, 8);
  if (iso.size() > 20 && iso.substr(20, 3) != "000") shown += "." + iso.substr(20, 3);
  return shown;
}

// Brings a currency text to its stored bytes with the program's own parser, so that 12.34 and
// 12.3400 compare equal. A text it refuses fails the test.
std::string CurrencyBytes(const std::string& text) {
  std::string bytes;
  EXPECT_EQ(BinaryBytesOf(BinaryKind::Currency, text, bytes), BinaryParse::Ok) << text;
  return bytes;
}

bool PythonToolsInstalled() { return PythonModuleInstalled("dbf") && PythonModuleInstalled("dbfread"); }

PreparedTable BinaryTable(const char* name) { return PrepareTable({name, "vfp_binary", nullptr}); }

TEST(FoxProValues, ShownAsDbfreadReadsThemAndNullsAsNull) {
  const PreparedTable table = BinaryTable("values_shown");
  SKIP_WITHOUT_TABLE(table);
  if (!PythonToolsInstalled()) GTEST_SKIP() << "python3-dbf or python3-dbfread is not installed";
  const DbfreadView reader = ReadWithDbfread(table.Path);
  ASSERT_TRUE(reader.Opened) << reader.Error;
  // Nulls are taken from python3-dbf, because dbfread's "(null)" also stands for an empty
  // date-time that is not flagged as null.
  const auto nulls = ReadWithPythonDbf(table.Path);
  const std::string before = ReadFileBytes(table.Path);

  ScriptedProgram program;
  program.Script().Key(KeyF4).Key(KeyPgDn).Key(KeyPgDn).Key(KeyPgDn).Key(KeyF10);
  ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
  const std::vector<Snapshot>& screens = program.Script().Snapshots;
  // Five keys, five snapshots, each taken before its key acts: number 0 is the grid, and number r
  // is record mode on record r.
  ASSERT_EQ(screens.size(), 5u);
  int nullsSeen = 0;
  for (int r = 1; r <= 4; ++r) {
    for (int f = 1; f <= 6; ++f) {
      SCOPED_TRACE("record " + std::to_string(r) + " field " + reader.Fields[f - 1].Name);
      const std::string shown = ShownInRecordMode(screens[r], f);
      if (nulls.at({r, f}) == "(null)") {
        EXPECT_EQ(shown, ".NULL.");
        ++nullsSeen;
        continue;
      }
      const std::string& type = reader.Fields[f - 1].Type;
      const std::string& value = reader.Records[r - 1].Values[f - 1];
      if (type == "I" || type == "C") {
        EXPECT_EQ(shown, value);
      } else if (type == "Y") {
        EXPECT_EQ(shown.substr(shown.find('.') + 1).size(), 4u) << shown;
        // Compared as stored bytes, since the two texts may differ in trailing zeros.
        EXPECT_TRUE(CurrencyBytes(shown) == CurrencyBytes(value)) << shown << " against " << value;
      } else if (type == "B") {
        // Both texts are turned back into doubles, so different spellings of one number match,
        // while a lost digit that changes the double does not.
        EXPECT_EQ(std::strtod(shown.c_str(), nullptr), std::strtod(value.c_str(), nullptr)) << shown;
      } else if (type == "T") {
        // A null has been dealt with above, so "(null)" here is an empty date-time, which shows as
        // blanks.
        EXPECT_EQ(shown, value == "(null)" ? "" : DateTimeShown(value));
      } else if (type == "M") {
        EXPECT_EQ(shown, "-- MEMO --");
      }
    }
  }
  // Makes sure the null branch was really taken, for 8 of the 24 values.
  EXPECT_EQ(nullsSeen, 8);
  EXPECT_TRUE(ReadFileBytes(table.Path) == before);
}

// One edit of a field in record 1. A case with Refusal set leaves Raw, Dbfread and Dbf empty,
// since the test returns before it reads them; with Refusal empty the three are checked.
struct EditCase {
  const char* Name;
  int Field;  // of record 1 (Alpha)
  // Keys sent before Typed to empty the dialog. None are needed where Enter is to keep the old
  // value or the text is typed over it.
  std::vector<uint16_t> Clear;
  std::string Typed;
  std::string Raw;      // the field's bytes afterwards, in hex; empty: unchanged
  std::string Dbfread;  // dbfread's value afterwards
  std::string Dbf;      // python3-dbf's
  std::string Refusal;  // the message of a refused value
};

// Two digits make one byte: "c01dfeff" gives C0 1D FE FF. An odd last digit is ignored, and stoi
// throws on a pair that does not begin with a number.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::vector<uint16_t> Repeat(uint16_t key, int count) { return std::vector<uint16_t>(static_cast<size_t>(count), key); }

class FoxProEdit : public testing::TestWithParam<EditCase> {};

TEST_P(FoxProEdit, StoresTheExactBinaryFormOrRefuses) {
  const EditCase& c = GetParam();
  const PreparedTable table = BinaryTable((std::string("edit_") + c.Name).c_str());
  SKIP_WITHOUT_TABLE(table);
  if (!PythonToolsInstalled()) GTEST_SKIP() << "python3-dbf or python3-dbfread is not installed";
  // The state before the edit: the other fields and records must come through unchanged, and an
  // accepted case without Raw expects its own field's old bytes.
  const DbfreadView before = ReadWithDbfread(table.Path);
  ASSERT_TRUE(before.Opened) << before.Error;
  const std::string bytesBefore = ReadFileBytes(table.Path);

  ScriptedProgram program;
  program.Script().Key(KeyF4);
  for (int f = 1; f < c.Field; ++f) program.Script().Key(KeyDown);
  program.Script().Key(KeyEnter);
  for (uint16_t key : c.Clear) program.Script().Key(key);
  program.Script().Type(c.Typed).Key(KeyEnter);
  // A refused value leaves a message box open; Esc closes it before F10 ends the run.
  if (!c.Refusal.empty()) program.Script().Key(KeyEsc);
  program.Script().Key(KeyF10);
  ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
  const std::vector<Snapshot>& screens = program.Script().Snapshots;

  if (!c.Refusal.empty()) {
    ASSERT_GE(screens.size(), 3u);
    // The last snapshot is taken before F10 acts and the one before it before Esc acts, while the
    // box is still up.
    const Snapshot& box = screens[screens.size() - 2];
    EXPECT_NE(SnapshotText(box, 21, 9, 38).find(c.Refusal), std::string::npos) << SnapshotScreen(box);
    EXPECT_TRUE(ReadFileBytes(table.Path) == bytesBefore) << "a refused value changed the file";
    return;
  }
  const DbfreadView after = ReadWithDbfread(table.Path);
  ASSERT_TRUE(after.Opened) << after.Error;
  const std::string raw = c.Raw.empty() ? before.Records[0].Raw[c.Field - 1] : FromHex(c.Raw);
  EXPECT_EQ(after.Records[0].Raw[c.Field - 1], raw);
  EXPECT_EQ(after.Records[0].Values[c.Field - 1], c.Dbfread);
  EXPECT_EQ(ReadWithPythonDbf(table.Path).at({1, c.Field}), c.Dbf);
  // A value written at the wrong place or too wide would show in a neighbouring field or, in the
  // loop below, in another record.
  for (size_t f = 0; f < after.Records[0].Raw.size(); ++f)
    if (static_cast<int>(f) != c.Field - 1) {
      EXPECT_EQ(after.Records[0].Raw[f], before.Records[0].Raw[f]);
    }
  for (size_t r = 1; r < after.Records.size(); ++r) EXPECT_EQ(after.Records[r].Raw, before.Records[r].Raw);
}

// The minus is typed after the digits: 123456- is -123456, stored low byte first as C0 1D FE FF.
// Currency is stored times 10000, so 98765.4321 is 987654321, hex 3ADE68B1. The integer limit is
// tried from both sides: 2147483648 is accepted with a minus and refused without.
// 922337203685477.5808 times 10000 is 2 to the 63rd, one more than a signed 64-bit number holds.
// Ctrl-U empties the date-time dialog, which stores eight zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Values, FoxProEdit,
    testing::Values(
        EditCase{"integer", 2, Repeat(KeyDel, 12), "123456-", "c01dfeff", "-123456", "-123456", ""},
        EditCase{"integer_lowest", 2, Repeat(KeyDel, 12), "2147483648-", "00000080", "-2147483648", "-2147483648", ""},
        EditCase{"integer_out_of_range", 2, Repeat(KeyDel, 12), "2147483648", "", "", "", "Value out of range"},
        EditCase{"currency", 3, Repeat(KeyDel, 25), "98765.4321", "b168de3a00000000", "98765.4321", "98765.4321", ""},
        EditCase{"currency_out_of_range", 3, Repeat(KeyDel, 25), "922337203685477.5808", "", "", "",
                 "Value out of range"},
        EditCase{"double", 4, Repeat(KeyDel, 45), "2.5-", "00000000000004c0", "-2.5", "-2.5", ""},
        EditCase{"double_unchanged", 4, {}, "", "", "0.1", "0.1", ""},
        EditCase{"date_time",
                 5,
                 {},
                 "07/04/2021 13:45:10",
                 "088725007076f302",
                 "2021-07-04T13:45:10",
                 "2021-07-04T13:45:10",
                 ""},
        // Digits only: each digit typed on a separator goes on into the
        // next digit position.
        EditCase{"date_time_digits_only",
                 5,
                 {},
                 "02292024131415",
                 "d28a25005828d702",
                 "2024-02-29T13:14:15",
                 "2024-02-29T13:14:15",
                 ""},
        EditCase{"date_time_digits_after_typed_separators",
                 5,
                 {},
                 "07/042021 1345:10",
                 "088725007076f302",
                 "2021-07-04T13:45:10",
                 "2021-07-04T13:45:10",
                 ""},
        EditCase{"date_time_cleared", 5, {}, "", "", "2020-03-14T10:20:30", "2020-03-14T10:20:30", ""},
        EditCase{"date_time_blanked", 5, {KeyCtrlU}, "", "0000000000000000", "(null)", "None", ""},
        EditCase{"date_time_no_such_day", 5, {}, "02/30/2021 10:00:00", "", "", "", "Date-time out of range"},
        EditCase{"date_time_hour_29", 5, {}, "02/03/2021 29:00:00", "", "", "", "Date-time out of range"}),
    [](const testing::TestParamInfo<EditCase>& edit) { return edit.param.Name; });

TEST(FoxProValues, NullValuesAreNotEdited) {
  const PreparedTable table = BinaryTable("values_null");
  SKIP_WITHOUT_TABLE(table);
  const std::string before = ReadFileBytes(table.Path);
  ScriptedProgram program;
  // Record 4: COUNT is null, PRICE is not.
  program.Script().Key(KeyF4).Key(KeyPgDn).Key(KeyPgDn).Key(KeyPgDn).Key(KeyDown).Key(KeyEnter).Key(KeyEsc).Key(KeyF10);
  ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
  const std::vector<Snapshot>& screens = program.Script().Snapshots;
  // Eight keys: F4, three PgDn and Down lead to number 5, COUNT of record 4; number 6 shows the
  // box that Enter brings, before Esc closes it.
  ASSERT_EQ(screens.size(), 8u);
  EXPECT_EQ(ShownInRecordMode(screens[5], 2), ".NULL.");
  EXPECT_EQ(ShownInRecordMode(screens[5], 3), "0.0001");
  EXPECT_NE(SnapshotText(screens[6], 21, 9, 38).find("I cannot edit .NULL. value"), std::string::npos)
      << SnapshotScreen(screens[6]);
  EXPECT_TRUE(ReadFileBytes(table.Path) == before);
}

struct SearchCase {
  const char* Text;
  const char* Counter;  // the record found, as the title line counts it
  const char* Current;  // the found field's value as the grid highlights it
};

TEST(FoxProValues, SearchFindsValuesAsShown) {
  const PreparedTable table = BinaryTable("values_search");
  SKIP_WITHOUT_TABLE(table);
  // The text need only be part of the value: 12/31/1999 finds 12/31/1999 23:59:59. Null is found
  // by .NULL., the text it shows as.
  const SearchCase cases[] = {
      {"12.3400", "1/4", "12.3400"},
      {"12/31/1999", "2/4", "12/31/1999 23:59:59"},
      {"-1.5e+300", "2/4", "-1.5e+300"},
      {".NULL.", "3/4", ".NULL."},
      {"03:04:05.678", "4/4", "01/02/2021 03:04:05.678"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.Text);
    ScriptedProgram program;
    // The scan takes the keys typed while it runs: F10 waits until it ends.
    program.Script().Key(KeyF7).Type(c.Text).Key(KeyEnter).AfterPolls(UINT64_MAX).Key(KeyF10);
    ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
    const Snapshot& found = program.Script().Snapshots.back();
    // The counter is the part of the title line after its last blank, as 2/4. Without a blank
    // rfind gives npos, npos + 1 is 0 and the whole text is compared.
    EXPECT_EQ(Trimmed(SnapshotText(found, 56, 0, 23)).substr(Trimmed(SnapshotText(found, 56, 0, 23)).rfind(' ') + 1),
              c.Counter);
    // As many characters are taken as the expected value has, so the whole value is compared and
    // not just the text searched for.
    EXPECT_EQ(TextFromAttribute(found, CurrentValueAttribute, static_cast<int>(std::string(c.Current).size())),
              c.Current)
        << SnapshotScreen(found);
  }
}

TEST(FoxProValues, AutoIncrementShowsItsValueAndIsNotEdited) {
  const PreparedTable table = PrepareTable({"values_autoincrement", nullptr, "peers/infused-dbf/dbase_31.dbf"});
  SKIP_WITHOUT_TABLE(table);
  const DbfreadView reader = ReadWithDbfread(table.Path);
  ASSERT_TRUE(reader.Opened) << reader.Error;
  const std::string before = ReadFileBytes(table.Path);
  ScriptedProgram program;
  DismissMissingIndexBox(program.Script(), table);
  program.Script().Key(KeyF4).Key(KeyEnter).Key(KeyEsc).Key(KeyF10);
  ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
  ExpectAndDropMissingIndexBox(program.Script(), table);
  const std::vector<Snapshot>& screens = program.Script().Snapshots;
  // Four keys once the missing-index box is dropped: number 1 is record mode, and number 2 the
  // message that Enter brings on the first field.
  ASSERT_EQ(screens.size(), 4u);
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(reader.Fields[f - 1].Name);
    const std::string& type = reader.Fields[f - 1].Type;
    const std::string shown = ShownInRecordMode(screens[1], f);
    const std::string& value = reader.Records[0].Values[f - 1];
    if (type == "I") {
      EXPECT_EQ(shown, value);
    } else if (type == "Y") {
      EXPECT_TRUE(CurrencyBytes(shown) == CurrencyBytes(value)) << shown << " against " << value;
    }
  }
  EXPECT_NE(SnapshotText(screens[2], 21, 9, 38).find("I cannot edit AUTOINCREMENT field"), std::string::npos)
      << SnapshotScreen(screens[2]);
  EXPECT_TRUE(ReadFileBytes(table.Path) == before);
}

// Visual FoxPro's _NullFlags, the last of dbase_31's 11 fields, is no field
// of the user's: the cursor never reaches it in either view, the grid and
// the record view leave it out, F2 lists it as a system field. The keys
// from the first field, and the field they end on.
struct SystemFieldCase {
  const char* Name;
  std::vector<uint16_t> Keys;
  uint16_t Field;
};

TEST(FoxProValues, TheNullFlagsSystemFieldIsNeitherShownNorReached) {
  const PreparedTable table = PrepareTable({"values_system_field", nullptr, "peers/infused-dbf/dbase_31.dbf"});
  if (table.Path.empty()) GTEST_SKIP() << table.SkipReason;
  const std::string before = ReadFileBytes(table.Path);
  // 15 steps are more than the nine that lead from field 1 to field 10, so the last six push
  // against the end.
  const std::vector<uint16_t> rights(15, KeyRight);
  std::vector<uint16_t> recordDowns(15, KeyDown);
  recordDowns.insert(recordDowns.begin(), KeyF4);
  const SystemFieldCase cases[] = {
      {"End", {KeyEnd}, 10},
      {"End then Right", {KeyEnd, KeyRight}, 10},
      {"Right past the last field", rights, 10},
      {"End, Left", {KeyEnd, KeyLeft}, 9},
      {"End, Home", {KeyEnd, KeyHome}, 1},
      {"record view: Down past the last field", recordDowns, 10},
      {"record view: End", {KeyF4, KeyEnd}, 10},
  };
  for (const SystemFieldCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ScriptedProgram program;
    DismissMissingIndexBox(program.Script(), table);
    for (const uint16_t key : c.Keys) program.Script().Key(key);
    program.Script().Key(KeyF10);
    ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
    ExpectAndDropMissingIndexBox(program.Script(), table);
    // App is global and still holds where the cursor ended after RunOn returns; it is read before
    // the next case runs.
    EXPECT_EQ(App.FieldNo, c.Field);
    const Snapshot& last = program.Script().Snapshots.back();
    EXPECT_EQ(SnapshotScreen(last).find("_NullFlags"), std::string::npos) << SnapshotScreen(last);
  }
  // The record view lists the ten fields and nothing after them.
  ScriptedProgram view;
  DismissMissingIndexBox(view.Script(), table);
  view.Script().Keys({KeyF4, KeyF10});
  ASSERT_EQ(view.RunOn(table.Path), 0);
  ExpectAndDropMissingIndexBox(view.Script(), table);
  const Snapshot& list = view.Script().Snapshots.back();
  // Row 11 is field 10, the last of the user's; field 11 would come on row 12, which must be
  // blank.
  EXPECT_NE(SnapshotText(list, 2, 11, 12).find("DISCONTINU"), std::string::npos) << SnapshotScreen(list);
  EXPECT_EQ(Trimmed(SnapshotText(list, 1, 12, 78)), "") << SnapshotScreen(list);
  // F2 lists all 11, the last as the system field.
  ScriptedProgram fields;
  DismissMissingIndexBox(fields.Script(), table);
  fields.Script().Keys({KeyF2, KeyEnd, KeyEsc, KeyF10});
  ASSERT_EQ(fields.RunOn(table.Path), 0);
  ExpectAndDropMissingIndexBox(fields.Script(), table);
  // Number 2 is the list after F2 and End, before Esc closes it, so the last entry is in view.
  const std::string listed = SnapshotScreen(fields.Script().Snapshots.at(2));
  EXPECT_NE(listed.find("11/11"), std::string::npos) << listed;
  const size_t row = listed.find("_NullFlags");
  ASSERT_NE(row, std::string::npos) << listed;
  // Looks in the 40 characters from the name on, so that a match elsewhere on the screen does not
  // count.
  EXPECT_NE(listed.substr(row, 40).find("0 (system)"), std::string::npos) << listed;
  EXPECT_TRUE(ReadFileBytes(table.Path) == before);
}

}  // namespace
