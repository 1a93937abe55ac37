// The masked line editor and its presets, run under the scripted keyboard
// inside a console window: the key that ended the edit, the value handed
// back, where the cursor stayed, its shape at every key wait and the cells
// written.
#include "input/masked_editor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "tests/input/editor_harness.h"

namespace {

// Runs each editor call from start to end on queued keys and compares what it leaves behind: the
// returned key, the text changed through a reference, the cursor and the recorded screens. Two
// tables feed parameterised tests, one for values that fit the field and one for a 25-character
// value scrolled through 10 columns; single tests cover attributes, cursor shape and exit keys.
// The keys must be queued before the editor is called, and a script has to hold the key that ends
// the edit. The random-key tests install a backend of their own for a run and put the fixture's
// back before that run ends.
constexpr uint8_t InsertShape = 0x1E;
// Both shapes are compared with the first cursor line recorded at a key wait, so a test reads the
// insert state from what the user would see and not from the keyboard flags.
constexpr uint8_t OverwriteShape = 0x12;

// Picks which of the three editor calls a row goes through. A row that names none goes to
// EditMasked, the one call that is given Mask, FreeEdit and FreeCursor.
enum class Preset { Date, FreeText, Masked };

// One row of the table below. The defaults describe an empty five-column field ended with Enter,
// so a row names just what differs. The rows use designated initialisers, which must follow the
// order of these fields; moving a field means reordering the rows that name it.
struct MaskedCase {
  const char* Name;
  Preset Editor = Preset::Masked;
  Text Value = "";
  // Must hold the ending key itself, because the test adds none. An edge or exit key can be that
  // ending key when its setting is on, as in the row that ends on the fifth Right.
  KeyScript Keys;
  KeyCode ExpectKey = KeyEnter;
  Text ExpectValue = "";
  int ExpectCursor = 0;    // field position (0-based) the cursor ends on
  // A date row leaves this at 5 without effect, since EditDate is given no width and the field is
  // eight columns long.
  uint8_t Width = 5;       // FreeText and Masked
  Text Mask = "ZZZZZ";     // Masked only
  bool FreeEdit = true;    // Masked only
  // When off, the cursor goes no further than one position past the text: "ab" with three Rights
  // stays on position 2. When on, it may cross blanks up to the last column.
  bool FreeCursor = true;  // Masked only
  // Decides whether keys such as F1, Tab and Home end the edit. It comes before cursor movement:
  // with it on, Home on position 1 ends the edit there instead of going to position 0.
  bool ExitOnKeys = false;
  // Ends the edit on a Left, Right, Home or End that has nowhere left to go. The first press that
  // still moves the cursor does not end it: End, End on "abc" moves to position 4 and then leaves.
  bool LeaveOnEdge = false;
};

// gtest prints a parameter through this operator when a case fails; without it the report would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const MaskedCase& c) { return out << c.Name; }

// Assigns the result of Then back at each pass, so the script grows by one key at a time; zero
// times gives an empty script. Four Rights from the start of a five-column field put the cursor on
// position 4, its last.
KeyScript Repeat(uint16_t key, int times) {
  KeyScript script;
  for (int i = 0; i < times; ++i) script = script.Then({key});
  return script;
}

// Name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. A date trace for "123185": 1 and 2 fill positions 0 and 1, the 3 meets the
// separator on position 2, which is stored, and lands on position 3, then 1 fills position 4; the
// 8 crosses the next separator the same way and the 5 ends on position 7, giving 12/31/85. If the
// position after the separator refuses the character, as a letter position refuses 5, the
// separator is still stored and the cursor waits behind it.
const std::vector<MaskedCase> MaskedCases = {
    // ---- Dates: mask 19/39/99, every entry overwrites ----
    {.Name = "DateTypedWithSeparators",
     .Editor = Preset::Date,
     .Keys = KeyScript::Typed("12x05x93").Then({KeyEnter}),
     .ExpectValue = "12/05/93",
     .ExpectCursor = 7},
    {.Name = "DateTypedAsDigitsOnly",
     .Editor = Preset::Date,
     .Value = "01/02/90",
     .Keys = KeyScript::Typed("123185").Then({KeyEnter}),
     .ExpectValue = "12/31/85",
     .ExpectCursor = 7},
    {.Name = "DateDigitOnASeparatorMeetsTheNextPositionsMask",
     .Editor = Preset::Date,
     .Value = "01/02/90",
     .Keys = KeyScript::Typed("124").Then({KeyEnter}),
     .ExpectValue = "12/02/90",
     .ExpectCursor = 3},
    {.Name = "DateSeparatorTypedStaysOneKeystroke",
     .Editor = Preset::Date,
     .Keys = KeyScript::Typed("12/3185").Then({KeyEnter}),
     .ExpectValue = "12/31/85",
     .ExpectCursor = 7},
    {.Name = "DigitOnTheLastFixedCharacterGoesNowhere",
     .Keys = KeyScript::Typed("123").Then({KeyEnter}),
     .ExpectValue = "12-",
     .ExpectCursor = 2,
     .Width = 3,
     .Mask = "99-",
     .FreeEdit = false},
    {.Name = "DigitOnAFixedCharacterPassesTheNextOne",
     .Keys = KeyScript::Typed("15").Then({KeyEnter}),
     .ExpectValue = "1-:5",
     .ExpectCursor = 3,
     .Width = 4,
     .Mask = "9-:9",
     .FreeEdit = false},
    {.Name = "DigitOnAFixedCharacterStopsBeforeALetterPosition",
     .Keys = KeyScript::Typed("15").Then({KeyEnter}),
     .ExpectValue = "1-",
     .ExpectCursor = 2,
     .Width = 3,
     .Mask = "9-A",
     .FreeEdit = false},
    {.Name = "DateRefusesDigitsAboveTheMask",
     .Editor = Preset::Date,
     .Keys = KeyScript::Typed("212x405x93").Then({KeyEnter}),
     .ExpectValue = "12/05/93",
     .ExpectCursor = 7},
    {.Name = "DateChecksNothingBeyondTheMask",
     .Editor = Preset::Date,
     .Keys = KeyScript::Typed("19/39/99").Then({KeyEnter}),
     .ExpectValue = "19/39/99",
     .ExpectCursor = 7},
    {.Name = "DateIgnoresBackspaceDelAndIns",
     .Editor = Preset::Date,
     .Value = "12/05/93",
     .Keys = Repeat(KeyRight, 3).Then({KeyBackspace, KeyDel, KeyIns}).Then("3").Then({KeyEnter}),
     .ExpectValue = "12/35/93",
     .ExpectCursor = 4},
    {.Name = "DateOverwritesInTheInsertState",
     .Editor = Preset::Date,
     .Value = "12/05/93",
     .Keys = KeyScript::Typed("0").Then({KeyEnter}),
     .ExpectValue = "02/05/93",
     .ExpectCursor = 1},
    {.Name = "DateTakesCtrlHAsACharacter",
     .Editor = Preset::Date,
     .Value = "12/05/93",
     .Keys = {KeyCtrlH, KeyEnter},
     .ExpectValue = "12/05/93"},
    {.Name = "DateEscKeepsTheValue",
     .Editor = Preset::Date,
     .Value = "12/05/93",
     .Keys = KeyScript::Typed("01").Then({KeyEsc}),
     .ExpectKey = KeyEsc,
     .ExpectValue = "12/05/93",
     .ExpectCursor = 2},

    // ---- Free text of width 5 ----
    {.Name = "FullFieldRefusesInTheInsertState",
     .Editor = Preset::FreeText,
     .Value = "abcde",
     .Keys = KeyScript::Typed("x").Then({KeyEnter}),
     .ExpectValue = "abcde"},
    {.Name = "FullFieldAfterInsReplaces",
     .Editor = Preset::FreeText,
     .Value = "abcde",
     .Keys = KeyScript{KeyIns}.Then("x").Then({KeyEnter}),
     .ExpectValue = "xbcde",
     .ExpectCursor = 1},
    {.Name = "InsertsInTheMiddle",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = KeyScript{KeyRight}.Then("x").Then({KeyEnter}),
     .ExpectValue = "axbc",
     .ExpectCursor = 2},
    {.Name = "RightOverBlanksStoresBehindTheGap",
     .Editor = Preset::FreeText,
     .Value = "ab",
     .Keys = Repeat(KeyRight, 4).Then("z").Then({KeyEnter}),
     .ExpectValue = "ab  z",
     .ExpectCursor = 4},
    {.Name = "RightStopsAtTheLastColumn",
     .Editor = Preset::FreeText,
     .Value = "ab",
     .Keys = Repeat(KeyRight, 7).Then("z").Then({KeyEnter}),
     .ExpectValue = "ab  z",
     .ExpectCursor = 4},
    {.Name = "LastColumnThenFullFieldRefuses",
     .Editor = Preset::FreeText,
     .Value = "ab",
     .Keys = Repeat(KeyRight, 4).Then("yz").Then({KeyEnter}),
     .ExpectValue = "ab  y",
     .ExpectCursor = 4},
    {.Name = "LastColumnOverwritesInPlace",
     .Editor = Preset::FreeText,
     .Value = "ab",
     .Keys = Repeat(KeyRight, 4).Then({KeyIns}).Then("yz").Then({KeyEnter}),
     .ExpectValue = "ab  z",
     .ExpectCursor = 4},
    {.Name = "BackspaceInTheFirstColumnDoesNothing",
     .Editor = Preset::FreeText,
     .Value = "ab",
     .Keys = {KeyBackspace, KeyEnter},
     .ExpectValue = "ab"},
    {.Name = "BackspaceRemovesLeftOfTheCursor",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = {KeyRight, KeyRight, KeyBackspace, KeyEnter},
     .ExpectValue = "ac",
     .ExpectCursor = 1},
    {.Name = "BackspaceBeyondTheTextOnlyMoves",
     .Editor = Preset::FreeText,
     .Value = "ab",
     .Keys = Repeat(KeyRight, 4).Then({KeyBackspace, KeyEnter}),
     .ExpectValue = "ab",
     .ExpectCursor = 3},
    {.Name = "DelRemovesUnderTheCursor",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = {KeyRight, KeyDel, KeyEnter},
     .ExpectValue = "ac",
     .ExpectCursor = 1},
    {.Name = "DelPastTheEndDoesNothing",
     .Editor = Preset::FreeText,
     .Value = "ab",
     .Keys = Repeat(KeyRight, 3).Then({KeyDel, KeyEnter}),
     .ExpectValue = "ab",
     .ExpectCursor = 3},
    // Keys without a character and control characters store nothing (they
    // used to store 00h and the control byte).
    {.Name = "KeysWithoutCharacterAreIgnored",
     .Editor = Preset::FreeText,
     .Value = "ab",
     .Keys = {KeyCtrlLeft, KeyShiftF1, 0x1E00, 0x7400, KeyEnter},
     .ExpectValue = "ab",
     .ExpectCursor = 0},
    {.Name = "ControlCharactersAreIgnored",
     .Editor = Preset::FreeText,
     .Keys = {KeyCtrlH, 0x1E01, 0x3002, 0x1205, 0x2F16, 0x0E7F, 0x0000, KeyEnter},
     .ExpectValue = "",
     .ExpectCursor = 0},
    {.Name = "AltKeypadCharactersAreTaken",
     .Editor = Preset::FreeText,
     .Keys = {0x0041, 0x00E9, KeyEnter},
     .ExpectValue = "A\xE9",
     .ExpectCursor = 2},
    {.Name = "EscKeepsTheValue",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = KeyScript::Typed("xy").Then({KeyDel, KeyEsc}),
     .ExpectKey = KeyEsc,
     .ExpectValue = "abc",
     .ExpectCursor = 2},
    {.Name = "EnterHandsBackTheTextUntidied",
     .Editor = Preset::FreeText,
     .Value = " a ",
     .Keys = {KeyEnter},
     .ExpectValue = " a "},
    {.Name = "ValueLongerThanTheFieldIsCut",
     .Editor = Preset::FreeText,
     .Value = "abcdefg",
     .Keys = {KeyEnter},
     .ExpectValue = "abcde"},
    {.Name = "FieldOfWidthZeroTakesNothing",
     .Editor = Preset::FreeText,
     .Keys = KeyScript::Typed("x").Then({KeyRight, KeyEnd, KeyBackspace, KeyDel, KeyEnter}),
     .Width = 0},

    // ---- Exit keys and edges ----
    {.Name = "ExitKeysDoNothingWhenOff",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = KeyScript{KeyF1, KeyTab}.Then("x").Then({KeyEnter}),
     .ExpectValue = "xabc",
     .ExpectCursor = 1},
    {.Name = "F1EndsWhenExitKeysAreOn",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = KeyScript::Typed("x").Then({KeyF1}),
     .ExpectKey = KeyF1,
     .ExpectValue = "xabc",
     .ExpectCursor = 1,
     .ExitOnKeys = true},
    {.Name = "TabEndsWhenExitKeysAreOn",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = KeyScript::Typed("x").Then({KeyTab}),
     .ExpectKey = KeyTab,
     .ExpectValue = "xabc",
     .ExpectCursor = 1,
     .ExitOnKeys = true},
    {.Name = "LeftInTheFirstColumnEndsOnTheEdge",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = KeyScript::Typed("x").Then({KeyLeft, KeyLeft}),
     .ExpectKey = KeyLeft,
     .ExpectValue = "xabc",
     .LeaveOnEdge = true},
    {.Name = "LeftInTheFirstColumnStaysWhenOff",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = {KeyLeft, KeyLeft, KeyEnter},
     .ExpectValue = "abc"},
    {.Name = "RightInTheLastColumnEndsOnTheEdge",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = Repeat(KeyRight, 5),
     .ExpectKey = KeyRight,
     .ExpectValue = "abc",
     .ExpectCursor = 4,
     .LeaveOnEdge = true},
    {.Name = "RightStopsAfterTheTextWithoutFreeCursor",
     .Value = "ab",
     .Keys = Repeat(KeyRight, 3),
     .ExpectKey = KeyRight,
     .ExpectValue = "ab",
     .ExpectCursor = 2,
     .FreeCursor = false,
     .LeaveOnEdge = true},

    // ---- Home and End ----
    {.Name = "EndGoesToTheLastColumn",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = KeyScript{KeyEnd}.Then("x").Then({KeyEnter}),
     .ExpectValue = "abc x",
     .ExpectCursor = 4},
    {.Name = "HomeGoesToTheFirstColumn",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = KeyScript{KeyRight, KeyRight, KeyHome}.Then("x").Then({KeyEnter}),
     .ExpectValue = "xabc",
     .ExpectCursor = 1},
    {.Name = "EndStopsAfterTheTextWithoutFreeCursor",
     .Value = "ab",
     .Keys = KeyScript{KeyEnd}.Then("x").Then({KeyEnter}),
     .ExpectValue = "abx",
     .ExpectCursor = 3,
     .FreeCursor = false},
    {.Name = "HomeInTheFirstColumnEndsOnTheEdge",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = {KeyHome},
     .ExpectKey = KeyHome,
     .ExpectValue = "abc",
     .LeaveOnEdge = true},
    {.Name = "EndAtTheFarthestColumnEndsOnTheEdge",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = {KeyEnd, KeyEnd},
     .ExpectKey = KeyEnd,
     .ExpectValue = "abc",
     .ExpectCursor = 4,
     .LeaveOnEdge = true},
    {.Name = "HomeAndEndStayWhenOnTheEdgeAndOff",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = {KeyHome, KeyEnd, KeyEnd, KeyEnter},
     .ExpectValue = "abc",
     .ExpectCursor = 4},
    {.Name = "HomeIsAnExitKeyWhenExitKeysAreOn",
     .Editor = Preset::FreeText,
     .Value = "abc",
     .Keys = {KeyRight, KeyHome},
     .ExpectKey = KeyHome,
     .ExpectValue = "abc",
     .ExpectCursor = 1,
     .ExitOnKeys = true},

    // ---- Mask characters ----
    {.Name = "LettersCasedAndFixedCharacterStored",
     .Keys = KeyScript::Typed("xY?5").Then({KeyEnter}),
     .ExpectValue = "Xy-5",
     .ExpectCursor = 3,
     .Width = 4,
     .Mask = "Aa-9",
     .FreeEdit = false},
    {.Name = "MaskRefusesWhatItDoesNotTake",
     .Keys = KeyScript::Typed("1\xA0q1Z10").Then({KeyEnter}),
     .ExpectValue = "Qz0",
     .ExpectCursor = 2,
     .Width = 3,
     .Mask = "Aa0",
     .FreeEdit = false},
    {.Name = "FixedCharacterOverwritesInTheInsertState",
     .Value = "ab",
     .Keys = KeyScript{KeyRight}.Then("x").Then({KeyEnter}),
     .ExpectValue = "a-",
     .ExpectCursor = 2,
     .Width = 3,
     .Mask = "Z-Z"},
    {.Name = "FixedCharacterStoredInAFullField",
     .Value = "a-b",
     .Keys = KeyScript{KeyRight}.Then("xc").Then({KeyEnter}),
     .ExpectValue = "a-b",
     .ExpectCursor = 2,
     .Width = 3,
     .Mask = "Z-Z"},
    {.Name = "PositionsPastTheMaskTakeNothing",
     .Keys = KeyScript{KeyRight, KeyRight}.Then("5").Then({KeyEnter}),
     .ExpectCursor = 2,
     .Width = 4,
     .Mask = "99"},
};

// Joins the scripted fixture with the table row. gtest builds a new fixture object for each row,
// so recorded waits and a changed insert state belong to one case.
class MaskedEditorCases : public EditorTest, public ::testing::WithParamInterface<MaskedCase> {};

// Turns a row into one editor call and checks its outcome. The settings shared by the three calls
// are passed on from the row, while the column, row and attributes come from the harness, so the
// cursor can be predicted from ExpectCursor alone.
TEST_P(MaskedEditorCases, KeysGiveResultValueAndCursor) {
  const MaskedCase& c = GetParam();
  Script(c.Keys);
  // A copy, because the row is const and the editor writes its result into the text it is given.
  Text value = c.Value;
  // The switch has no default branch. A new Preset without a case would leave 0 here, which
  // differs from the default ExpectKey, so such a row would fail instead of passing unnoticed.
  KeyCode key = 0;
  switch (c.Editor) {
    case Preset::Date:
      // The mask and the length of a date come with the call, so the row's Width, Mask, FreeEdit
      // and FreeCursor are not passed and have no influence.
      key = EditDate(value, {.Column = EditColumn,
                             .Row = EditRow,
                             .PromptAttr = PromptAttr,
                             .ValueAttr = ValueAttr,
                             .ExitOnKeys = c.ExitOnKeys,
                             .LeaveOnEdge = c.LeaveOnEdge});
      break;
    case Preset::FreeText:
      // Takes a width but no mask. The row's FreeEdit and FreeCursor are left out too; the
      // expected values show a cursor that may cross blanks, as in "ab  z".
      key = EditText(value, {.Column = EditColumn,
                             .Row = EditRow,
                             .Width = c.Width,
                             .PromptAttr = PromptAttr,
                             .ValueAttr = ValueAttr,
                             .ExitOnKeys = c.ExitOnKeys,
                             .LeaveOnEdge = c.LeaveOnEdge});
      break;
    case Preset::Masked:
      // The only call that receives the row's mask. A mask shorter than the width is allowed: with
      // "99" in a field of 4, a 5 typed on position 2 is refused.
      key = EditMasked(value, {.Column = EditColumn,
                               .Row = EditRow,
                               .Width = c.Width,
                               .Mask = c.Mask,
                               .PromptAttr = PromptAttr,
                               .ValueAttr = ValueAttr,
                               .FreeEdit = c.FreeEdit,
                               .FreeCursor = c.FreeCursor,
                               .ExitOnKeys = c.ExitOnKeys,
                               .LeaveOnEdge = c.LeaveOnEdge});
      break;
  }
  EXPECT_EQ(key, c.ExpectKey);
  // Esc must leave the start value even after typing. In the date row "01" is typed over 12/05/93
  // and the cursor has moved to position 2, yet the text handed back is still 12/05/93.
  EXPECT_EQ(value, c.ExpectValue);
  // Read after the call has returned, so this is the place where the editor left the cursor.
  // ExpectCursor counts from the field's first column; ScreenColumnOf turns the window column into
  // the screen column the BIOS reports.
  EXPECT_EQ(BiosCursorColumn(), ScreenColumnOf(EditColumn + c.ExpectCursor));
  EXPECT_EQ(BiosCursorRow(), ScreenRowOfEdit());
  // Without this, an edit that ended too early could still match the expected key and value while
  // the rest of the script had never been tried.
  EXPECT_EQ(backend_.KeysLeft(), 0u) << "the edit ended before the script did";
}

// The last argument names the tests after their rows, so a failure or a filter shows the row's
// name instead of its index.
INSTANTIATE_TEST_SUITE_P(Scripts, MaskedEditorCases, ::testing::ValuesIn(MaskedCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// ---- The screen ----

using MaskedEditorScreen = EditorTest;

// "Date:" takes columns 0 to 4 and the eight characters of the date take 5 to 12, counted from
// EditColumn. That gives the 13 cells read below and the two attribute ranges.
TEST_F(MaskedEditorScreen, PromptAndFieldInTheirAttributes) {
  Script(KeyScript::Typed("12x05x93").Then({KeyEnter}));
  Text value;
  EditDate(value,
           {.Column = EditColumn, .Row = EditRow, .Prompt = "Date:", .PromptAttr = PromptAttr, .ValueAttr = ValueAttr});
  EXPECT_EQ(RowText(EditColumn, 13), "Date:12/05/93");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ScreenAttribute(ScreenColumnOf(EditColumn + i), ScreenRowOfEdit()), PromptAttr);
  for (int i = 5; i < 13; ++i) EXPECT_EQ(ScreenAttribute(ScreenColumnOf(EditColumn + i), ScreenRowOfEdit()), ValueAttr);
  // Column 13 is the first one behind the field. It must still carry the attribute it had before,
  // which shows that the editor does not paint past its width.
  EXPECT_EQ(ScreenAttribute(ScreenColumnOf(EditColumn + 13), ScreenRowOfEdit()), 0x07) << "past the field";
  // The cursor started on the field's first position, after the prompt.
  ASSERT_FALSE(backend_.Waits.empty());
  // The first wait is recorded before a key is taken, so it shows the starting place and not the
  // effect of the typing.
  EXPECT_EQ(backend_.Waits.front().Column, ScreenColumnOf(EditColumn + 5));
}

// Enter is the only key, so what is on the screen comes from drawing the field and not from
// editing it.
TEST_F(MaskedEditorScreen, EmptyFieldShownAsBlanksInTheValueAttribute) {
  Script({KeyEnter});
  Text value;
  EditText(value, {.Column = EditColumn, .Row = EditRow, .Width = 4, .PromptAttr = PromptAttr, .ValueAttr = ValueAttr});
  EXPECT_EQ(RowText(EditColumn, 4), "    ");
  // Blanks alone could just as well be the untouched background. Only the attribute proves that
  // the four cells were written.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ScreenAttribute(ScreenColumnOf(EditColumn + i), ScreenRowOfEdit()), ValueAttr);
}

// Two Dels on the first position turn "abcd" into "bcd" and then "cd". Each redraw has to blank
// the cells the shorter text no longer covers, or a stale "d" would stay on the screen.
TEST_F(MaskedEditorScreen, ShorterTextLeavesNothingBehind) {
  Script({KeyDel, KeyDel, KeyEnter});
  Text value = "abcd";
  EditText(value, {.Column = EditColumn, .Row = EditRow, .Width = 6, .PromptAttr = PromptAttr, .ValueAttr = ValueAttr});
  EXPECT_EQ(value, "cd");
  // Reads one cell more than the width of 6, so the blank behind the field is checked as well.
  EXPECT_EQ(RowText(EditColumn, 7), "cd     ");
  // One snapshot is taken per key wait, before that key is handled: the start, after the first Del
  // and after the second. The check must stop the test on a mismatch because the next line indexes
  // the list.
  ASSERT_EQ(backend_.Snapshots.size(), 3u);
  EXPECT_EQ(SnapshotText(backend_.Snapshots[1], ScreenColumnOf(EditColumn), ScreenRowOfEdit(), 6), "bcd   ");
}

// ---- The insert state and the cursor shape ----

using MaskedEditorInsertState = EditorTest;

// The keyboard flips the insert bit as an Ins arrives, and the editor shows the new state at its
// next wait. Four keys give four waits: insert at the start, then overwrite, insert and overwrite
// after the three Ins keys; the last wait takes Enter.
TEST_F(MaskedEditorInsertState, CursorShapeFollowsTheInsertBitAtEveryPass) {
  Script({KeyIns, KeyIns, KeyIns, KeyEnter});
  Text value = "abc";
  EditText(value, {.Column = EditColumn, .Row = EditRow, .Width = 5, .PromptAttr = PromptAttr, .ValueAttr = ValueAttr});
  std::vector<uint8_t> shapes;
  // The shapes are gathered into a list so that one comparison covers their number as well as
  // their order.
  for (const CursorAtWait& wait : backend_.Waits) shapes.push_back(wait.FirstLine);
  EXPECT_EQ(shapes, (std::vector<uint8_t>{InsertShape, OverwriteShape, InsertShape, OverwriteShape}));
  EXPECT_EQ(BiosCursorFirstLine(), OverwriteShape) << "the shape of the last pass stays";
  // The start sets the bit and three flips leave it clear, which agrees with the overwrite shape
  // checked above.
  EXPECT_EQ(Bios.KeyboardFlags & InsertBit, 0);
}

// A date overwrites whatever the insert bit says, so the shape must not change although the same
// three Ins keys flip the bit. The text must stay as it was too, since Ins stores nothing.
TEST_F(MaskedEditorInsertState, DateKeepsTheInsertShapeAfterIns) {
  Script({KeyIns, KeyIns, KeyIns, KeyEnter});
  Text value = "12/05/93";
  EditDate(value, {.Column = EditColumn, .Row = EditRow, .PromptAttr = PromptAttr, .ValueAttr = ValueAttr});
  for (const CursorAtWait& wait : backend_.Waits) EXPECT_EQ(wait.FirstLine, InsertShape);
  EXPECT_EQ(value, "12/05/93");
}

// One script serves both edits: the first takes Ins and Enter, the second x and Enter. The second
// has to set the insert bit itself, because the first leaves it clear.
TEST_F(MaskedEditorInsertState, EveryCallStartsInTheInsertState) {
  // The first edit ends in the overwrite state.
  Script(KeyScript{KeyIns}.Then({KeyEnter}).Then("x").Then({KeyEnter}));
  Text first = "abc";
  EditText(first, {.Column = EditColumn, .Row = EditRow, .Width = 5, .PromptAttr = PromptAttr, .ValueAttr = ValueAttr});
  // Guards the premise. If the first edit had not ended in the overwrite state, the checks on the
  // second would prove nothing.
  ASSERT_EQ(Bios.KeyboardFlags & InsertBit, 0);
  Text second = "abc";
  EditText(second,
           {.Column = EditColumn, .Row = EditRow, .Width = 5, .PromptAttr = PromptAttr, .ValueAttr = ValueAttr});
  // In the overwrite state left by the first edit the result would be "xbc"; the longer text shows
  // that x was inserted.
  EXPECT_EQ(second, "xabc");
  // Waits 0 and 1 belong to the first edit, so index 2 is the first wait of the second one.
  EXPECT_EQ(backend_.Waits.at(2).FirstLine, InsertShape);
}

// The flags word is shared with the rest of the keyboard state, so the editor must add its bit to
// the word and not store a new one. The script holds only Enter; an Ins would flip the bit again
// and hide what the start did.
TEST_F(MaskedEditorInsertState, StartSetsOnlyTheInsertBit) {
  Bios.KeyboardFlags = 0x0003;  // both Shift keys held
  Script({KeyEnter});
  Text value = "abc";
  EditText(value, {.Column = EditColumn, .Row = EditRow, .Width = 5, .PromptAttr = PromptAttr, .ValueAttr = ValueAttr});
  EXPECT_EQ(Bios.KeyboardFlags, 0x0003 | InsertBit);
}

// ---- Exit keys ----

const std::vector<KeyCode> ExitKeys = {
    KeyTab, KeyShiftTab,    KeyUp,  KeyDown,  KeyPgUp,           KeyPgDn,   KeyHome, KeyEnd,         KeyAltX,
    KeyF1,  KeyFunction(5), KeyF10, KeyAltF1, KeyAltFunction(5), KeyAltF10, KeyAlt1, KeyAltDigit(5), KeyAlt0};

// Holds the keys the editor acts on itself, such as Left, Right, Backspace and Del. Were one of
// them taken for an exit key, ExitOnKeys would end the edit where the key should change the text
// or move the cursor.
const std::vector<KeyCode> OtherKeys = {KeyEnter,    KeyEsc,      KeyLeft,    KeyRight,   KeyBackspace, KeyDel, KeyIns,
                                        KeyCtrlLeft, KeyCtrlHome, KeyCtrlEnd, KeyShiftF1, KeyCtrlH,     0x1E61, 0x0041,
                                        0x3B01,      0x4500,      0x6700,     0x7200,     0x7700,       0x8200, 0x2D78};

// Asks IsExitKey about both lists without the fixture, since the answer depends on the key word
// alone. The words are printed in hexadecimal on failure because a message would otherwise show
// them as decimal numbers.
TEST(ExitKeys, ExactlyTheListedKeys) {
  for (KeyCode key : ExitKeys) EXPECT_TRUE(IsExitKey(key)) << std::hex << key;
  for (KeyCode key : OtherKeys) EXPECT_FALSE(IsExitKey(key)) << std::hex << key;
}

using MaskedEditorExitKeys = EditorTest;

// The x typed on position 1 turns "abc" into "axbc", so the check can tell the edited text from
// the start value. Home and End are in the list too and must end the edit instead of moving the
// cursor.
TEST_F(MaskedEditorExitKeys, EachEndsTheEditAndHandsBackTheText) {
  for (KeyCode exitKey : ExitKeys) {
    // The fixture's backend is used again for the next key. This works because the exit key is the
    // last in its script: an edit that ends on it leaves nothing over.
    Script(KeyScript{KeyRight}.Then("x").Then({exitKey}));
    Text value = "abc";
    EXPECT_EQ(EditText(value, {.Column = EditColumn,
                               .Row = EditRow,
                               .Width = 5,
                               .PromptAttr = PromptAttr,
                               .ValueAttr = ValueAttr,
                               .ExitOnKeys = true}),
              exitKey)
        << std::hex << exitKey;
    EXPECT_EQ(value, "axbc") << std::hex << exitKey;
  }
}

// ---- Any keys, any mask: the text stays inside the field ----

using MaskedEditorBounds = EditorTest;

// Checks bounds and not exact results: whatever the mask, settings and keys, the text may not
// outgrow the field and the cursor may not leave it at a wait. Tab and F1 are among the keys, so
// the test also relies on exit keys being off when the call does not mention them.
TEST_F(MaskedEditorBounds, RandomKeysKeepTextAndCursorInTheField) {
  const std::vector<KeyCode> keys = {KeyLeft, KeyRight, KeyHome, KeyEnd,      KeyBackspace, KeyDel, KeyIns,
                                     KeyIns,  KeyTab,   KeyF1,   KeyCtrlLeft, KeyCtrlH,     0x0041, 0x0000};
  // Mixes digit, letter and fixed positions, so a random mask can put fixed characters side by
  // side or at either end of the field.
  const Text maskCharacters = "019AaZ-/";
  // The fixed seed makes a failing run number repeatable. The values are drawn one after another
  // from this generator, so adding, removing or reordering a draw changes the cases that follow.
  std::mt19937 random(1993);
  for (int run = 0; run < 400; ++run) {
    // Gives widths 0 to 12. Zero is wanted: it is the field without a single position to type
    // into.
    const uint8_t width = static_cast<uint8_t>(random() % 13);
    Text mask;
    for (int i = 0; i < width; ++i) mask += maskCharacters[random() % maskCharacters.size()];
    Text value;
    // The loop start draws a length from 0 to width once. The added 1 lets a full field occur and
    // keeps the divisor from being zero when the width is 0.
    for (size_t i = random() % (width + 1u); i > 0; --i) value += static_cast<char>('a' + random() % 26);
    // A new backend for each run, so the waits examined below are those of this run only.
    RecordingBackend keyboard;
    InstallBackend(&keyboard);
    for (int i = 0; i < 40; ++i) {
      uint8_t typed = static_cast<uint8_t>(random() % 256);
      // Either key would end the edit before the Enter queued last, and Esc would also return a
      // different key from the one expected.
      if (typed == 0x0D || typed == 0x1B) typed = 0;  // not Enter or Esc
      // About one key in three comes from the list of moves and edits; the others are characters
      // from the whole byte range, control characters included.
      keyboard.Key(random() % 3 == 0 ? keys[random() % keys.size()] : KeyWordForCharacter(typed));
    }
    keyboard.Key(KeyEnter);
    const bool freeEdit = random() % 2 != 0;
    const bool freeCursor = random() % 2 != 0;
    const KeyCode key = EditMasked(value, {.Column = EditColumn,
                                           .Row = EditRow,
                                           .Width = width,
                                           .Mask = mask,
                                           .PromptAttr = PromptAttr,
                                           .ValueAttr = ValueAttr,
                                           .FreeEdit = freeEdit,
                                           .FreeCursor = freeCursor});
    EXPECT_EQ(key, KeyEnter) << "run " << run;
    EXPECT_LE(value.size(), width) << "run " << run;
    for (const CursorAtWait& wait : keyboard.Waits) {
      EXPECT_GE(wait.Column, ScreenColumnOf(EditColumn)) << "run " << run;
      // The last column is width - 1, so a width of 5 allows offsets 0 to 4. With a width of 0 the
      // subtraction would give -1, and the cursor is expected to stay on the field's first column
      // instead.
      EXPECT_LE(wait.Column, ScreenColumnOf(EditColumn + (width > 0 ? width - 1 : 0))) << "run " << run;
    }
    // Has to happen inside the loop body: keyboard is destroyed at the end of the pass, and the
    // installed pointer must not outlive it.
    InstallBackend(&backend_);
  }
}

}  // namespace

// ---- A value longer than the field: the field scrolls over it ----

namespace {

constexpr uint8_t WindowWidth = 10;
// With 10 columns over 25 positions, the last window starts at 25 - 10 + 1 = 16. That is the 16 in
// the rows which end at the far end of the value.
constexpr uint16_t ValueLength = 25;

// The rows fill these fields by position, so their order matters. Both positions count from 1,
// unlike ExpectCursor above. The cursor has to be inside the window, so ExpectPosition lies
// between ExpectFirstShown and ExpectFirstShown + 9.
struct ScrollCase {
  const char* Name;
  Text Value;
  KeyScript Keys;  // Enter ends each
  Text ExpectValue;
  size_t ExpectFirstShown;  // the position in the field's first column at the end
  size_t ExpectPosition;    // the cursor's position in the value at the end
};

// Must stay above the table: objects in one source file are initialised in order, and the rows
// copy this text.
const Text Alphabet = "abcdefghijklmnopqrstuvwxy";  // 25 characters, a full value

// Fourteen typed characters leave the cursor on position 15; to keep it in the tenth column the
// window starts at 6. In the delete row End and two Lefts reach position 23, Del takes the w there
// and Backspace the v before it, which leaves the cursor on 22 with the window still at 16. Ten
// Lefts from 25 reach 15, one before the window, so it moves back by one.
const ScrollCase ScrollCases[] = {
    {"TypingPastTheWidthScrolls", "", KeyScript::Typed("0123456789ABCD"), "0123456789ABCD", 6, 15},
    {"FullValueRefusesInInsertState", Alphabet, KeyScript{KeyEnd}.Then("Z"), Alphabet, 16, 25},
    {"OverwriteInTheLastPosition", Alphabet, KeyScript{KeyIns, KeyEnd}.Then("Z"), "abcdefghijklmnopqrstuvwxZ", 16, 25},
    {"HomeGoesToTheTrueStart", Alphabet, KeyScript{KeyEnd, KeyHome}, Alphabet, 1, 1},
    {"EndGoesToTheLastPosition", "abc", KeyScript{KeyEnd}, "abc", 16, 25},
    {"InsertPastTheWidth", "abcdefghijklmno",
     KeyScript{KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight, KeyRight,
               KeyRight, KeyRight}
         .Then("XY"),
     "abcdefghijklXYmno", 6, 15},
    {"DeletePastTheWidth", Alphabet, KeyScript{KeyEnd, KeyLeft, KeyLeft, KeyDel, KeyBackspace},
     "abcdefghijklmnopqrstuxy", 16, 22},
    {"LeftScrollsBack", Alphabet,
     KeyScript{KeyEnd, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft},
     Alphabet, 15, 15},
    {"BlanksFillTheGapToTheCursor", "ab", KeyScript{KeyEnd}.Then("Z"), "ab" + Text(22, ' ') + "Z", 16, 25},
};

// gtest's other printing hook. It is found through the type's namespace, so it has to stay in the
// same one as ScrollCase.
void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.Name; }

class ScrollingField : public EditorTest, public ::testing::WithParamInterface<ScrollCase> {
 protected:
  // Column 2 of the console window is the left mark's, the field takes 3
  // to 12, the right mark is in 13.
  static constexpr uint8_t FieldColumn = EditColumn;
  // Length is what makes the field scroll: the value may hold 25 characters while Width still
  // limits the cells shown to 10.
  KeyCode Edit(Text& value) {
    return EditText(value, {.Column = FieldColumn,
                            .Row = EditRow,
                            .Width = WindowWidth,
                            .PromptAttr = PromptAttr,
                            .ValueAttr = ValueAttr,
                            .Length = ValueLength});
  }
};

// Works out the expected screen from the row's value and window start, so a row does not have to
// spell out the visible text or the marks.
TEST_P(ScrollingField, EditsTheWholeValueThroughTheField) {
  const ScrollCase& c = GetParam();
  // Adds the Enter the rows leave out, so their keys describe only the editing.
  Script(c.Keys.Then({KeyEnter}));
  Text value = c.Value;
  EXPECT_EQ(Edit(value), KeyEnter);
  EXPECT_EQ(value, c.ExpectValue);
  EXPECT_EQ(backend_.KeysLeft(), 0u);
  // The last screen: the window's part of the value, the cursor on its
  // position, the marks where there is more.
  Text shown =
      c.ExpectValue.size() >= c.ExpectFirstShown ? c.ExpectValue.substr(c.ExpectFirstShown - 1, WindowWidth) : Text();
  // Pads the expected text to the full field. After End on "abc" the window starts at 16, past the
  // text, so the expected field is ten blanks.
  shown.resize(WindowWidth, ' ');
  EXPECT_EQ(RowText(FieldColumn, WindowWidth), shown);
  // The cell left of the field shows a mark as soon as position 1 is out of view, and is blank
  // otherwise.
  EXPECT_EQ(RowText(FieldColumn - 1, 1), c.ExpectFirstShown > 1 ? "\x11" : " ");
  // There is more to the right when the value reaches the first position behind the window. From
  // 15, the full value gives 25 >= 25 and a mark for the one hidden character; from 16 it gives 25
  // >= 26 and a blank.
  EXPECT_EQ(RowText(FieldColumn + WindowWidth, 1),
            c.ExpectValue.size() >= c.ExpectFirstShown + WindowWidth ? "\x10" : " ");
  ASSERT_FALSE(backend_.Waits.empty());
  // The last wait is the one that took Enter. Position 15 in a window from 6 gives offset 9, the
  // tenth column.
  EXPECT_EQ(backend_.Waits.back().Column,
            ScreenColumnOf(FieldColumn + static_cast<int>(c.ExpectPosition - c.ExpectFirstShown)));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScrollingField, ::testing::ValuesIn(ScrollCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

using ScrollingBounds = EditorTest;

// The same bounds as in the random test above, but for a value that may be longer than its field:
// the text is held to Length, the cursor still to Width.
TEST_F(ScrollingBounds, RandomKeysKeepTheValueAndTheCursorInBounds) {
  const std::vector<KeyCode> keys = {KeyLeft, KeyRight, KeyHome, KeyEnd, KeyBackspace, KeyDel, KeyIns, 0x0041};
  std::mt19937 random(2026);
  for (int run = 0; run < 200; ++run) {
    // Starts at 1, so width - 1 below is a valid offset without a special case.
    const uint8_t width = static_cast<uint8_t>(1 + random() % 12);
    // Adds 0 to 299, so the length is at least the width. Equal lengths, where nothing has to
    // scroll, can occur, and so can lengths above 255 that would not fit in one byte.
    const uint16_t length = static_cast<uint16_t>(width + random() % 300);
    Text value(random() % (length + 1u), 'v');
    RecordingBackend keyboard;
    InstallBackend(&keyboard);
    for (int i = 0; i < 60; ++i)
      keyboard.Key(random() % 2 == 0 ? keys[random() % keys.size()] : KeyWordForCharacter('a'));
    keyboard.Key(KeyEnter);
    EXPECT_EQ(EditText(value, {.Column = EditColumn,
                               .Row = EditRow,
                               .Width = width,
                               .PromptAttr = PromptAttr,
                               .ValueAttr = ValueAttr,
                               .Length = length}),
              KeyEnter);
    EXPECT_LE(value.size(), length) << "run " << run;
    for (const CursorAtWait& wait : keyboard.Waits) {
      EXPECT_GE(wait.Column, ScreenColumnOf(EditColumn)) << "run " << run;
      // One column further is the right mark's cell, where the cursor must not stop.
      EXPECT_LE(wait.Column, ScreenColumnOf(EditColumn + width - 1)) << "run " << run;
    }
    InstallBackend(&backend_);
  }
}

}  // namespace
