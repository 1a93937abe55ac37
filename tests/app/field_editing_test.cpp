// Enter on a field: the dialog each type gets (place, width, shown value),
// what the keys make of the value, and the bytes that reach the file.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "platform/dos_clock.h"
#include "platform/pc.h"
#include "tests/app/editor_test_support.h"

namespace {

// A scenario as data: the table to build, the keys to send, and the bytes the field must then
// hold. Tests that check the screen also fill one in, just to hand Field and Stored to
// OneFieldTable, and leave the rest empty.
struct EditCase {
  // Becomes both the test's name and part of its scratch directory, so it must be unique within
  // its suite and hold just letters, digits and underscores, as googletest requires.
  const char* Case;
  DbfFieldSpec Field;
  // May be shorter than the field, as "ABC" is in a C(10).
  std::string Stored;          // the field's bytes before
  std::vector<uint16_t> Keys;  // after Enter has opened the dialog
  std::string Typed;           // typed after Keys
  // Usually a single key, but a refused date needs more: Enter to bring the message, a key to
  // close it, then whatever leaves the dialog. For a field that is refused outright, the Enter
  // here closes the message box.
  std::vector<uint16_t> End;   // the keys that end the dialog
  // Written out to the field's full width, with padding, because it is laid over the old bytes
  // from the field's start; a shorter text would leave the tail of the old value in the
  // expectation.
  std::string Expected;        // the field's bytes after
};

// One record: a C(3) field "K", then the field under test, which is made
// current with Right.
DbfBuilder OneFieldTable(const EditCase& c) {
  DbfBuilder table;
  // The tests find the second field by a fixed offset that counts on K being 3 bytes wide.
  // Widening K means changing the 4 in each of those offsets.
  table.Fields = {{"K", 'C', 3, 0}, c.Field};
  // The leading blank is the record's deletion flag, a byte of its own in front of the fields:
  // blank means not deleted.
  table.Records = {{' ', {"key", c.Stored}}};
  return table;
}

// Adds nothing to the parameter, but serves as the base of DateDialogTest. Googletest ties a
// TEST_P to the suite it names, so the derived suite does not inherit the test below and has a
// body of its own.
class FieldEditTest : public testing::TestWithParam<EditCase> {};

// Key words as the BIOS gives them: scan code in the high byte, character in the low one. 0x1E00
// thus has a zero character, while 0x1E01 and 0x2F16 carry control characters below the blank. The
// string case types "x" after these and expects "xABC", so they must also leave the cursor at the
// first position.
const std::vector<uint16_t> ControlKeys = {0x1E00, 0x1E01, 0x2F16, 0x1E00, KeyCtrlLeft};

// Builds the expected file by patching just the field's bytes into a copy of the original, then
// compares whole files. A stray write to the header, to K or past the record therefore fails the
// test as surely as a wrong value.
TEST_P(FieldEditTest, StoresExactlyTheEditedBytes) {
  const EditCase& param = GetParam();
  const DbfBuilder table = OneFieldTable(param);
  const std::string path = table.WriteTo(ScratchDir(std::string("edit_") + param.Case) + "/T.DBF");
  // Read before the run, since the program edits this same file in place.
  std::string expected = ReadFileBytes(path);
  // Skips 4 bytes from the record's start: 1 for the deletion flag and 3 for K. Records are
  // counted from 1.
  expected.replace(table.RecordOffset(1) + 4, param.Expected.size(), param.Expected);
  ScriptedProgram program;
  // Right moves from K to the field under test and Enter opens its dialog, or the message that
  // refuses it.
  program.Script().Keys({KeyRight, KeyEnter});
  for (uint16_t key : param.Keys) program.Script().Key(key);
  program.Script().Type(param.Typed);
  for (uint16_t key : param.End) program.Script().Key(key);
  // Leaves the program after the dialog or message has closed, so that RunOn returns.
  program.Script().Key(KeyF10);
  // An assertion that stops the test: after a failed run the file comparison would say nothing
  // about the dialog. The screen is printed to show where the script got stuck.
  ASSERT_EQ(program.RunOn(path), 0) << ScreenDump();
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// End goes to the field's last position, not the end of the text: "D" lands in column 10, giving
// "ABC", six blanks and "D". Numbers are edited from the right: Del turns 12.50 into 12.5 and "1"
// makes it 12.51, while "-" changes the sign wherever it is typed. In a date the separators count
// as positions, so seven Rights in 12/24/93 reach the last year digit. In a logical field "tY"
// gives T, because the Y is ignored.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, FieldEditTest,
    testing::Values(
        EditCase{"string_enter", {"NAME", 'C', 10, 0}, "ABC", {}, "", {KeyEnter}, "ABC       "},
        EditCase{"string_insert", {"NAME", 'C', 10, 0}, "ABC", {}, "xy", {KeyEnter}, "xyABC     "},
        EditCase{"string_overwrite", {"NAME", 'C', 10, 0}, "ABC", {KeyIns}, "xy", {KeyEnter}, "xyC       "},
        EditCase{"string_end_to_last_column", {"NAME", 'C', 10, 0}, "ABC", {KeyEnd}, "D", {KeyEnter}, "ABC      D"},
        EditCase{
            "string_home", {"NAME", 'C', 10, 0}, "ABC", {KeyRight, KeyRight, KeyHome}, "D", {KeyEnter}, "DABC      "},
        EditCase{"string_esc", {"NAME", 'C', 10, 0}, "ABC", {}, "zz", {KeyEsc}, "ABC       "},
        EditCase{"string_keeps_leading_blanks", {"NAME", 'C', 6, 0}, "  ab", {}, "", {KeyEnter}, "  ab  "},
        EditCase{"string_70_of_100",
                 {"NOTE", 'C', 100, 0},
                 std::string(70, 'n'),
                 {KeyEnd},
                 "",
                 {KeyEnter},
                 std::string(70, 'n') + std::string(30, ' ')},
        // Longer than the dialog's 70 columns: edited whole (End goes to
        // the field's last position, 100).
        EditCase{"string_71_of_100_edited_whole",
                 {"NOTE", 'C', 100, 0},
                 std::string(71, 'n'),
                 {KeyEnd},
                 "X",
                 {KeyEnter},
                 std::string(71, 'n') + std::string(28, ' ') + "X"},
        EditCase{"number_enter", {"PRICE", 'N', 8, 2}, "   12.50", {}, "", {KeyEnter}, "   12.50"},
        EditCase{"number_edit", {"PRICE", 'N', 8, 2}, "   12.50", {KeyDel}, "1", {KeyEnter}, "   12.51"},
        EditCase{"number_negative", {"QTY", 'N', 5, 0}, "   42", {}, "-", {KeyEnter}, "  -42"},
        EditCase{"number_cleared_is_0", {"QTY", 'N', 5, 0}, "    7", {KeyBackspace}, "", {KeyEnter}, "    0"},
        EditCase{"number_esc", {"QTY", 'N', 5, 0}, "   42", {KeyBackspace}, "9", {KeyEsc}, "   42"},
        EditCase{"date_year",
                 {"WHEN", 'D', 8, 0},
                 "19931224",
                 {KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight},
                 "4",
                 {KeyEnter},
                 "19941224"},
        EditCase{"date_typed", {"WHEN", 'D', 8, 0}, "        ", {}, "12x05x93", {KeyEnter}, "19931205"},
        EditCase{"date_keeps_century", {"WHEN", 'D', 8, 0}, "20011225", {}, "", {KeyEnter}, "20011225"},
        EditCase{"date_keeps_century_edited", {"WHEN", 'D', 8, 0}, "20011225", {}, "01", {KeyEnter}, "20010125"},
        EditCase{"date_blank_stays_blank", {"WHEN", 'D', 8, 0}, "        ", {}, "", {KeyEnter}, "        "},
        EditCase{"date_esc", {"WHEN", 'D', 8, 0}, "19931224", {}, "01", {KeyEsc}, "19931224"},
        EditCase{"logical_t", {"OK", 'L', 1, 0}, "?", {}, "tY", {KeyEnter}, "T"},
        EditCase{"logical_f_upper", {"OK", 'L', 1, 0}, "T", {}, "F", {KeyEnter}, "F"},
        EditCase{"logical_enter_keeps", {"OK", 'L', 1, 0}, "?", {}, "y", {KeyEnter}, "?"},
        EditCase{"logical_esc", {"OK", 'L', 1, 0}, "?", {}, "t", {KeyEsc}, "?"},
        EditCase{"logical_zero_byte_kept",
                 {"OK", 'L', 1, 0},
                 std::string(1, '\0'),
                 {},
                 "",
                 {KeyEnter},
                 std::string(1, '\0')},
        EditCase{"memo_refused", {"BODY", 'M', 10, 0}, "0000000001", {}, "", {KeyEnter}, "0000000001"},
        EditCase{"picture_refused", {"PIC", 'P', 10, 0}, "0000000001", {}, "", {KeyEnter}, "0000000001"},
        EditCase{"float_as_text", {"F", 'F', 6, 2}, "1.5", {}, "9", {KeyEnter}, "91.5  "},
        // A Clipper-style C(300): a short text is edited and stored padded
        // to 300 bytes; one longer than the dialog is refused, never cut.
        EditCase{
            "string_300_short_text", {"TEXT", 'C', 300, 0}, "abc", {}, "x", {KeyEnter}, "xabc" + std::string(296, ' ')},
        EditCase{"string_300_long_text_refused",
                 {"TEXT", 'C', 300, 0},
                 std::string(250, 'n') + "end",
                 {},
                 "",
                 {KeyEnter},
                 std::string(250, 'n') + "end" + std::string(47, ' ')},
        // Alt-a (no character), Ctrl-A and Ctrl-V store nothing in any field.
        EditCase{"string_control_keys", {"NAME", 'C', 10, 0}, "ABC", ControlKeys, "x", {KeyEnter}, "xABC      "},
        EditCase{"number_control_keys", {"QTY", 'N', 5, 0}, "   42", ControlKeys, "", {KeyEnter}, "   42"},
        EditCase{"date_control_keys", {"WHEN", 'D', 8, 0}, "19931224", ControlKeys, "", {KeyEnter}, "19931224"}),
    [](const auto& named) { return std::string(named.param.Case); });

// The date dialog takes only dates every reader takes, and gives a new
// two-digit year its century from a window around this year (fixed here at
// 23 December 2026: 47-99 are 1947-1999, 00-46 are 2000-2046).
class DateDialogTest : public FieldEditTest {
 protected:
  // The fixed date is program-wide state, not part of the fixture, so it has to be set before the
  // run in the test body reads the clock.
  void SetUp() override { FixDosDate(DosDate{2026, 12, 23}); }
  // Takes the fixed date away again, so that tests run later do not inherit 2026.
  void TearDown() override { FixDosDate(std::nullopt); }
};

// The same course as StoresExactlyTheEditedBytes, but under the fixed clock, and with the
// directory prefix "date_" so that the two suites do not share scratch directories. For a refused
// date the expected bytes equal the stored ones, which makes the whole-file comparison prove that
// nothing was written.
TEST_P(DateDialogTest, StoresOnlyCalendarDatesOrTheEmptyDate) {
  const EditCase& param = GetParam();
  const DbfBuilder table = OneFieldTable(param);
  const std::string path = table.WriteTo(ScratchDir(std::string("date_") + param.Case) + "/T.DBF");
  std::string expected = ReadFileBytes(path);
  // The field holds year, month, day as eight digits while the dialog takes month, day, year:
  // typed 02x29x00 is expected here as 20000229.
  expected.replace(table.RecordOffset(1) + 4, param.Expected.size(), param.Expected);
  ScriptedProgram program;
  program.Script().Keys({KeyRight, KeyEnter});
  for (uint16_t key : param.Keys) program.Script().Key(key);
  program.Script().Type(param.Typed);
  for (uint16_t key : param.End) program.Script().Key(key);
  program.Script().Key(KeyF10);
  ASSERT_EQ(program.RunOn(path), 0) << ScreenDump();
  EXPECT_EQ(ReadFileBytes(path), expected);
}

const DbfFieldSpec DateField{"WHEN", 'D', 8, 0};
// A digit as a key word, for use inside End. Typed is sent before End, so a character needed after
// a refusal cannot go there.
const uint16_t Zero = KeyWordForCharacter('0');
// Low byte 0x19 is 25, the control character of the 25th letter.
const uint16_t CtrlY = 0x1519;
// Enter refused with a message; a key closes it and the dialog goes on
// with the text as typed, here left with Esc (nothing stored).
const std::vector<uint16_t> RefusedThenEsc = {KeyEnter, KeyEnter, KeyEsc};
// Round brackets matter: they make count copies of KeyRight, where braces would make a list of the
// two values. Rights(6) passes "06/15/" and stands on the first year digit.
std::vector<uint16_t> Rights(int count) { return std::vector<uint16_t>(count, KeyRight); }

// The century is the stored one while the year's two digits stay the same, otherwise the window
// decides. Over 19000228, "00" therefore means 1900, no leap year, and 29 February is refused; in
// a blank field it means 2000 and is taken. Over 20240615, "99" gives 1999. In the separator case
// "124" over 01/02/90 sets the month to 12, then the 4 is tried as the first digit of the day,
// does not fit, and leaves 02. In the mended case Home and 0 turn 13 into 03.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateDialogTest,
    testing::Values(
        EditCase{"month_13_refused", DateField, "        ", {}, "13x01x90", RefusedThenEsc, "        "},
        EditCase{"month_13_refused_then_mended",
                 DateField,
                 "        ",
                 {},
                 "13x01x90",
                 {KeyEnter, KeyEnter, KeyHome, Zero, KeyEnter},
                 "19900301"},
        EditCase{"april_31_refused", DateField, "        ", {}, "04x31x90", RefusedThenEsc, "        "},
        EditCase{"february_29_2000", DateField, "        ", {}, "02x29x00", {KeyEnter}, "20000229"},
        EditCase{"february_29_1900_refused", DateField, "19000228", {}, "02x29x00", RefusedThenEsc, "19000228"},
        EditCase{"february_29_2021_refused", DateField, "        ", {}, "02x29x21", RefusedThenEsc, "        "},
        EditCase{"day_0_refused", DateField, "        ", {}, "02x00x21", RefusedThenEsc, "        "},
        EditCase{"half_typed_refused", DateField, "        ", {}, "12x0", RefusedThenEsc, "        "},
        EditCase{"half_typed_over_a_date", DateField, "19931224", {KeyCtrlU}, "12", RefusedThenEsc, "19931224"},
        EditCase{"blank_stays_blank", DateField, "        ", {}, "", {KeyEnter}, "        "},
        EditCase{"ctrl_u_empties_a_date", DateField, "19931224", {KeyCtrlU}, "", {KeyEnter}, "        "},
        // st's mouse wheel sends Ctrl-Y: it blanks nothing.
        EditCase{"ctrl_y_blanks_nothing", DateField, "19931224", {CtrlY}, "", {KeyEnter}, "19931224"},
        EditCase{"ctrl_u_then_typed", DateField, "19931224", {KeyCtrlU}, "01x02x03", {KeyEnter}, "20030102"},
        // Digits only: a digit typed on a separator goes on into the next
        // digit position; any other key there stores the separator.
        EditCase{"digits_only_over_a_date", DateField, "19900102", {}, "123185", {KeyEnter}, "19851231"},
        EditCase{"digits_only_after_ctrl_y", DateField, "19931224", {KeyCtrlU}, "010203", {KeyEnter}, "20030102"},
        EditCase{"digits_and_separators_mixed", DateField, "        ", {}, "12/3185", {KeyEnter}, "19851231"},
        EditCase{"digit_on_a_separator_judged_by_the_next_position",
                 DateField,
                 "19900102",
                 {},
                 "124",
                 {KeyEnter},
                 "19901202"},
        EditCase{"year_25_is_2025", DateField, "        ", {}, "01x01x25", {KeyEnter}, "20250101"},
        EditCase{"year_99_is_1999", DateField, "        ", {}, "01x01x99", {KeyEnter}, "19990101"},
        EditCase{"year_46_is_2046", DateField, "        ", {}, "01x01x46", {KeyEnter}, "20460101"},
        EditCase{"year_47_is_1947", DateField, "        ", {}, "01x01x47", {KeyEnter}, "19470101"},
        EditCase{"year_99_over_2024", DateField, "20240615", Rights(6), "99", {KeyEnter}, "19990615"},
        EditCase{"stored_2024_kept", DateField, "20240615", {}, "", {KeyEnter}, "20240615"},
        EditCase{"stored_1890_kept", DateField, "18900615", {}, "07", {KeyEnter}, "18900715"}),
    [](const auto& named) { return std::string(named.param.Case); });

// Checks what the file comparisons cannot see: the message's wording, and that the typed text is
// still in the dialog afterwards. A snapshot is taken at each wait for a key, so shots[n] shows
// the screen after n keys.
TEST(FieldEditing, RefusedDateShowsWhyAndKeepsTheTypedText) {
  EditCase edit{"refused", DateField, "        ", {}, "", {}, ""};
  const std::string path = OneFieldTable(edit).WriteTo(ScratchDir("date_refused_screen") + "/T.DBF");
  ScriptedProgram calendar;
  // No Home is sent before Zero, so the digit changes the month only if the dialog comes back with
  // its cursor on the first position.
  calendar.Script().Keys({KeyRight, KeyEnter}).Type("13x01x90").Keys({KeyEnter, KeyEsc, Zero, KeyEnter, KeyF10});
  ASSERT_EQ(calendar.RunOn(path), 0);
  // Waits: Right, Enter, 8 typed keys, then the message; after Esc closes
  // it the dialog again, with the text as typed.
  const auto& shots = calendar.Script().Snapshots;
  // The highest index used below is 13, so fewer than 14 snapshots must stop the test before it
  // reads past the end.
  ASSERT_GE(shots.size(), 14u);
  EXPECT_NE(SnapshotText(shots[11], 21, 9, 38).find("Not a Calendar Date"), std::string::npos);
  EXPECT_EQ(SnapshotText(shots[12], 21, 9, 38), "      Edit Date :    13/01/90         ");
  // Screen column 42 is where the value begins: the inside starts at 21, and 21 characters of
  // blanks and label come first.
  EXPECT_EQ(SnapshotText(shots[13], 42, 9, 8), "03/01/90");
  // The second run opens this same file, so the date stored here is also its starting value.
  EXPECT_NE(ReadFileBytes(path).find("19900301"), std::string::npos);

  ScriptedProgram partial;
  // Ctrl-U empties the stored 03/01/90 first; without it the four characters would be typed over a
  // complete date. Right, Enter, Ctrl-U, four characters and Enter are eight keys, which puts the
  // message in shot 8. The first Esc closes the message and the second leaves the dialog.
  partial.Script().Keys({KeyRight, KeyEnter, KeyCtrlU}).Type("12x0").Keys({KeyEnter, KeyEsc, KeyEsc, KeyF10});
  ASSERT_EQ(partial.RunOn(path), 0);
  const auto& partialShots = partial.Script().Snapshots;
  ASSERT_GE(partialShots.size(), 10u);
  EXPECT_NE(SnapshotText(partialShots[8], 21, 9, 38).find("Date is Incomplete"), std::string::npos);
  // The untyped positions show as blanks between the separators, so an unfinished date keeps its
  // gaps instead of closing up.
  EXPECT_EQ(SnapshotText(partialShots[9], 42, 9, 8), "12/0 /  ");
  EXPECT_NE(ReadFileBytes(path).find("19900301"), std::string::npos) << "Esc stored nothing";
}

// Where a dialog must stand and what it must show on opening, before any key has changed the
// value.
struct DialogPlace {
  const char* Case;
  DbfFieldSpec Field;
  std::string Stored;
  int Column;  // frame's left edge on screen row 8
  int Width;
  // Exactly Width - 2 characters, blanks included, because the frame takes one column on each side
  // and the row is compared whole.
  std::string Inside;  // the inside row as shown (screen row 9)
};

class DialogPlaceTest : public testing::TestWithParam<DialogPlace> {};

// Esc leaves the dialog with nothing typed; the checks read the snapshot taken while it was still
// open.
TEST_P(DialogPlaceTest, DialogStandsWhereItBelongs) {
  const DialogPlace& param = GetParam();
  // Keys, End and Expected stay empty because OneFieldTable reads just the field and its stored
  // text.
  EditCase edit{param.Case, param.Field, param.Stored, {}, "", {}, ""};
  const std::string path = OneFieldTable(edit).WriteTo(ScratchDir(std::string("place_") + param.Case) + "/T.DBF");
  ScriptedProgram program;
  program.Script().Keys({KeyRight, KeyEnter, KeyEsc, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  const Snapshot& dialog = program.Script().Snapshots[2];  // Right, Enter, then the dialog's wait
  EXPECT_EQ(SnapshotText(dialog, param.Column, 8, 1), "\xC9");
  // The opposite corner, two rows down. With the first corner it fixes both place and size: column
  // 25 and width 30 put it in column 54.
  EXPECT_EQ(SnapshotText(dialog, param.Column + param.Width - 1, 10, 1), "\xBC");
  EXPECT_EQ(SnapshotAttribute(dialog, param.Column, 8), 23);
  EXPECT_EQ(SnapshotText(dialog, param.Column + 1, 9, param.Width - 2), param.Inside);
}

// Each dialog is centred on the 80-column screen: a width of 30 starts at (80 - 30) / 2 = 25, one
// of 76 at 2. A case with a new width needs its column worked out the same way, and its inside
// text padded to fit.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogPlaceTest,
    testing::Values(
        DialogPlace{
            "string10", {"NAME", 'C', 10, 0}, "ABC", 25, 30, std::string(9, ' ') + "ABC" + std::string(16, ' ')},
        DialogPlace{"string70", {"NOTE", 'C', 100, 0}, std::string(70, 'n'), 2, 76, "  " + std::string(70, 'n') + "  "},
        DialogPlace{"number8",
                    {"PRICE", 'N', 8, 2},
                    "   12.50",
                    18,
                    44,
                    std::string(16, ' ') + "   12.50" + std::string(18, ' ')},
        DialogPlace{"date",
                    {"WHEN", 'D', 8, 0},
                    "19931224",
                    20,
                    40,
                    "      Edit Date : " + std::string(3, ' ') + "12/24/93" + std::string(9, ' ')},
        DialogPlace{"logical", {"OK", 'L', 1, 0}, "?", 25, 30, "     Edit Logical : ?" + std::string(7, ' ')}),
    [](const auto& named) { return std::string(named.param.Case); });

// Uses the same C(10) field as the "string10" place case, so its frame starts at column 25 and is
// 30 wide. The 13-character title is centred in it: 25 + (30 - 13) / 2 = 33, rounded down.
TEST(FieldEditing, StringDialogTitleAndValueColours) {
  EditCase edit{"colours", {"NAME", 'C', 10, 0}, "ABC", {}, "", {}, ""};
  const std::string path = OneFieldTable(edit).WriteTo(ScratchDir("edit_colours") + "/T.DBF");
  ScriptedProgram program;
  program.Script().Keys({KeyRight, KeyEnter, KeyEsc, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  const Snapshot& dialog = program.Script().Snapshots[2];  // Right, Enter, then the dialog's wait
  EXPECT_EQ(SnapshotText(dialog, 33, 8, 13), " Edit String ");
  EXPECT_EQ(SnapshotAttribute(dialog, 33, 8), 31);
  // The inside begins at column 26 and nine blanks precede the value, so 35 is the "A" of "ABC"
  // and 34 the last blank before it. The pair pins the edge between the two colours.
  EXPECT_EQ(SnapshotAttribute(dialog, 35, 9), 63) << "the edited value";
  EXPECT_EQ(SnapshotAttribute(dialog, 34, 9), 26) << "the inside";
  // Read after the run has ended, not from the snapshot, so it checks the cursor shape as it
  // stands once the whole script is done.
  EXPECT_EQ(BiosCursorFirstLine(), 0x1E) << "the insert-state cursor of the text editor";
}

// A field, or an empty table, for which Enter must bring a message box instead of a dialog.
struct Refusal {
  const char* Case;
  DbfFieldSpec Field;
  std::string Stored;
  // Zero gives a table with fields but no records, where the refusal comes from the table and not
  // from the field's type.
  int Records;
  const char* Title;
  const char* Text;
};

class RefusalTest : public testing::TestWithParam<Refusal> {};

// The first Enter brings the box and the second closes it. Had a dialog opened instead, the second
// Enter could have stored its value, which is why the file is compared as well as the screen.
TEST_P(RefusalTest, MessageBoxAndNothingWritten) {
  const Refusal& param = GetParam();
  DbfBuilder table;
  table.Fields = {{"K", 'C', 3, 0}, param.Field};
  for (int r = 0; r < param.Records; ++r) table.Records.push_back({' ', {"key", param.Stored}});
  const std::string path = table.WriteTo(ScratchDir(std::string("refuse_") + param.Case) + "/T.DBF");
  const std::string before = ReadFileBytes(path);
  ScriptedProgram program;
  program.Script().Keys({KeyRight, KeyEnter, KeyEnter, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  const Snapshot& box = program.Script().Snapshots[2];  // Right, Enter, then the box's wait
  // The title is searched for across the box's width because its column shifts with its length;
  // the message on row 9 must match whole once its blanks are trimmed.
  EXPECT_NE(SnapshotText(box, 20, 7, 40).find(param.Title), std::string::npos) << SnapshotText(box, 20, 7, 40);
  EXPECT_EQ(TrimBlanks(SnapshotText(box, 21, 9, 38)), param.Text);
  EXPECT_EQ(ReadFileBytes(path), before);
}

// Values holding zero bytes are built with an explicit length: from "\x2a\0" alone std::string
// would stop at the zero and keep one byte. The match is case-sensitive, so " Warning " for a
// field and " WARNING " for an empty table are different titles.
INSTANTIATE_TEST_SUITE_P(
    Messages, RefusalTest,
    testing::Values(Refusal{"memo", {"BODY", 'M', 10, 0}, "1", 1, " Warning ", "I cannot edit MEMO field"},
                    Refusal{"picture", {"PIC", 'P', 10, 0}, "1", 1, " Warning ", "I cannot edit PICTURE field"},
                    // FoxPro's binary fields of other layouts than the ones
                    // edited as values.
                    Refusal{"foxpro_integer_of_2_bytes",
                            {"ID", 'I', 2, 0},
                            std::string("\x2a\0", 2),
                            1,
                            " Warning ",
                            "I cannot edit BINARY field"},
                    Refusal{"foxpro_timestamp",
                            {"STAMP", '@', 8, 0},
                            std::string(8, '\0'),
                            1,
                            " Warning ",
                            "I cannot edit BINARY field"},
                    Refusal{"foxpro_datetime_of_4_bytes",
                            {"WHEN", 'T', 4, 0},
                            std::string(4, '\x01'),
                            1,
                            " Warning ",
                            "I cannot edit BINARY field"},
                    Refusal{"foxpro_autoincrement",
                            {"ID", '+', 4, 0},
                            std::string("\x2a\0\0\0", 4),
                            1,
                            " Warning ",
                            "I cannot edit AUTOINCREMENT field"},
                    Refusal{"foxpro_general_pointer",
                            {"PIC", 'G', 4, 0},
                            std::string(4, '\0'),
                            1,
                            " Warning ",
                            "I cannot edit BINARY field"},
                    Refusal{"empty_table", {"NAME", 'C', 10, 0}, "", 0, " WARNING ", "Base is Empty"}),
    [](const auto& named) { return std::string(named.param.Case); });

// Leaving with Enter counts as storing even when no character was typed. An unchanged file would
// not prove that, so the test first plants a byte that a write must replace.
TEST(FieldEditing, EnterWithoutChangeStillWritesTheRecord) {
  EditCase edit{"rewrite", {"NAME", 'C', 10, 0}, "ABC", {}, "", {}, ""};
  const DbfBuilder table = OneFieldTable(edit);
  const std::string path = table.WriteTo(ScratchDir("edit_rewrite") + "/T.DBF");
  // A zero byte after the stored text, blanks after it: Enter stores the
  // text padded with blanks, so the write is visible in the file.
  std::string bytes = ReadFileBytes(path);
  // Past the flag and K (4 bytes) and the three letters of "ABC", this is the field's fourth byte.
  bytes[table.RecordOffset(1) + 4 + 3] = '\0';
  WriteFileBytes(path, bytes);
  ScriptedProgram program;
  program.Script().Keys({KeyRight, KeyEnter, KeyEnter, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  // Compares the field's ten bytes alone: the planted zero must have become a blank, which happens
  // only if the record was written.
  EXPECT_EQ(ReadFileBytes(path).substr(table.RecordOffset(1) + 4, 10), "ABC       ");
}

}  // namespace
