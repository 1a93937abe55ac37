// The numeric line editor, run under the scripted keyboard inside a console
// window: the key that ended the edit, the value handed back, the cursor and
// the right-aligned field on the screen, with both settings off (as the
// program runs) and turned on.
#include "input/numeric_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "tests/input/editor_harness.h"

namespace {

// Drives EditNumber with queued keys and checks the key it returns, the text it leaves and the
// place of the cursor. The number is right-aligned, so its last character stays in the last column
// and the cursor is described by how many characters lie to its right. Table rows go through one
// parameterised test, and three further tests read the screen and the cursor at each wait. A
// random-key test then checks the limits only, with a backend of its own for each run.
struct NumberCase {
  const char* Name;
  Text Value = "";
  // Has to include the key that ends the edit, since the test queues nothing after it.
  KeyScript Keys;
  KeyCode ExpectKey = KeyEnter;
  // An edit that ends with no text or a lone minus hands back "0", so a row that starts empty
  // still has to name a value. A lone point is handed back as it is.
  Text ExpectValue = "";
  // With "1923" and 2 here, the cursor is on the 9. Zero is the last column, where the cursor
  // stays unless CursorMove is on.
  int ExpectRightOfCursor = 0;  // characters right of the cursor at the end
  // Counts the minus and the point as well as the digits: "15" in a field of 2 has no room for a
  // minus.
  uint8_t Width = 6;
  // Limits the digits behind the point; 0 refuses the point itself. The limit also applies when a
  // point is put into existing digits: "1234" takes one before the 34 but not before the 234.
  uint8_t Decimals = 2;
  // Only the adding of a minus depends on this. Plus takes an existing minus away in an unsigned
  // field too.
  bool Signed = true;
  // Concerns the first key of the edit only. A digit or a point replaces the old text, a minus
  // keeps it, and any other first key, such as Left, uses the chance up. A point is refused if the
  // old text already has one.
  bool ClearOnFirstDigit = false;
  // When off, the cursor stays in the last column and Left, Right, Home and End do not move it.
  // When on, they move it between the first character and the last column.
  bool CursorMove = false;
  bool ExitOnKeys = false;
  // Without CursorMove the cursor counts as being on both edges at once, so the first Left, Right,
  // Home or End ends the edit.
  bool LeaveOnEdge = false;
};

// Lets gtest print a failing row by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << c.Name; }

// Keeps the rows short where more keys follow the typed text.
KeyScript Typed(std::string_view text) { return KeyScript::Typed(text); }
// For the rows whose typed text is followed directly by Enter.
KeyScript TypedThenEnter(std::string_view text) { return KeyScript::Typed(text).Then({KeyEnter}); }

// A typed digit goes in behind the character under the cursor. "12.5" and 3 give "12.53" with the
// cursor on the 3; Backspace then takes the 5 on its left, giving "12.3", while Del takes the 3
// itself. With CursorMove, two Lefts on "123" reach the 1, and a 9 gives "1923" with the cursor on
// the 9. The cursor cannot go before the first character, so a digit cannot be typed in front of
// it. There Backspace has nothing on its left and removes the character under the cursor.
const std::vector<NumberCase> NumberCases = {
    // ---- Both settings off ----
    {.Name = "DigitAddedAtTheEnd", .Value = "12.5", .Keys = TypedThenEnter("3"), .ExpectValue = "12.53"},
    {.Name = "ThirdDecimalRefused", .Value = "12.5", .Keys = TypedThenEnter("34"), .ExpectValue = "12.53"},
    {.Name = "BackspaceRemovesLeftOfTheCursor",
     .Value = "12.5",
     .Keys = Typed("3").Then({KeyBackspace, KeyEnter}),
     .ExpectValue = "12.3"},
    {.Name = "DelRemovesUnderTheCursor",
     .Value = "12.5",
     .Keys = Typed("3").Then({KeyDel, KeyEnter}),
     .ExpectValue = "12.5"},
    {.Name = "BackspaceOnALoneCharacterEmptiesToZero",
     .Value = "7",
     .Keys = {KeyBackspace, KeyEnter},
     .ExpectValue = "0",
     .Width = 3},
    {.Name = "BackspaceAndDelOnEmptyDoNothing", .Keys = {KeyBackspace, KeyDel, KeyEnter}, .ExpectValue = "0"},
    {.Name = "MinusPutInFront", .Value = "15", .Keys = TypedThenEnter("-"), .ExpectValue = "-15", .Width = 4},
    {.Name = "MinusAgainTakesItAway", .Value = "15", .Keys = TypedThenEnter("--"), .ExpectValue = "15", .Width = 4},
    {.Name = "PlusTakesTheMinusAway", .Value = "-15", .Keys = TypedThenEnter("+"), .ExpectValue = "15", .Width = 4},
    {.Name = "MinusNeedsRoomInTheField", .Value = "15", .Keys = TypedThenEnter("-"), .ExpectValue = "15", .Width = 2},
    {.Name = "MinusRefusedUnsigned",
     .Value = "15",
     .Keys = TypedThenEnter("-"),
     .ExpectValue = "15",
     .Width = 4,
     .Signed = false},
    {.Name = "PlusWorksUnsigned",
     .Value = "-15",
     .Keys = TypedThenEnter("+"),
     .ExpectValue = "15",
     .Width = 4,
     .Signed = false},
    {.Name = "MinusRemovesTheFirstAnywhere", .Value = "1-2-", .Keys = TypedThenEnter("-"), .ExpectValue = "12-"},
    {.Name = "PointRefusedWithoutDecimals",
     .Value = "12",
     .Keys = TypedThenEnter(".3"),
     .ExpectValue = "123",
     .Decimals = 0},
    {.Name = "SecondPointRefused", .Value = "1.5", .Keys = TypedThenEnter(".7"), .ExpectValue = "1.57", .Decimals = 5},
    {.Name = "FullFieldRefusesDigitsAndMinus",
     .Value = "123",
     .Keys = TypedThenEnter("4-"),
     .ExpectValue = "123",
     .Width = 3},
    {.Name = "FullFieldStillTakesBackspace",
     .Value = "123",
     .Keys = {KeyBackspace, KeyEnter},
     .ExpectValue = "13",
     .Width = 3},
    {.Name = "FullFieldStillTakesDel", .Value = "123", .Keys = {KeyDel, KeyEnter}, .ExpectValue = "12", .Width = 3},
    {.Name = "EmptyValueBuiltFromTheRight", .Keys = TypedThenEnter("12"), .ExpectValue = "12"},
    {.Name = "EmptyValueNothingTypedGivesZero", .Keys = {KeyEnter}, .ExpectValue = "0"},
    {.Name = "LoneMinusGivesZero", .Keys = TypedThenEnter("-"), .ExpectValue = "0"},
    {.Name = "LonePointHandedBackUnchanged", .Keys = TypedThenEnter("."), .ExpectValue = "."},
    {.Name = "TrailingPointStays", .Value = "12", .Keys = TypedThenEnter("."), .ExpectValue = "12."},
    {.Name = "EscLeavesTheValueEvenWhenEmptied",
     .Value = "123",
     .Keys = {KeyDel, KeyDel, KeyDel, KeyEsc},
     .ExpectKey = KeyEsc,
     .ExpectValue = "123"},
    {.Name = "AltKeypadDigitIgnored", .Value = "12", .Keys = {0x0035, 0x002D, KeyEnter}, .ExpectValue = "12"},
    {.Name = "OtherCharactersIgnored",
     .Value = "12",
     .Keys = Typed("a ,e").Then({KeyCtrlH, KeyEnter}),
     .ExpectValue = "12"},
    {.Name = "InsChangesNothing",
     .Value = "12",
     .Keys = Typed("3").Then({KeyIns}).Then("4").Then({KeyEnter}),
     .ExpectValue = "1234"},
    {.Name = "LeftAndRightNeverMove",
     .Value = "123",
     .Keys = Typed("").Then({KeyLeft, KeyLeft, KeyRight, KeyLeft}).Then("4").Then({KeyEnter}),
     .ExpectValue = "1234"},
    {.Name = "LeftEndsOnTheEdge",
     .Value = "123",
     .Keys = Typed("5").Then({KeyLeft}),
     .ExpectKey = KeyLeft,
     .ExpectValue = "1235",
     .LeaveOnEdge = true},
    {.Name = "RightEndsOnTheEdge",
     .Value = "123",
     .Keys = {KeyDel, KeyRight},
     .ExpectKey = KeyRight,
     .ExpectValue = "12",
     .LeaveOnEdge = true},
    {.Name = "ExitKeyIgnoredWhenOff",
     .Value = "12",
     .Keys = KeyScript{KeyF1, KeyTab, KeyUp}.Then("3").Then({KeyEnter}),
     .ExpectValue = "123"},
    {.Name = "ExitKeyEndsWhenOn",
     .Value = "12",
     .Keys = Typed("3").Then({KeyTab}),
     .ExpectKey = KeyTab,
     .ExpectValue = "123",
     .ExitOnKeys = true},
    {.Name = "LoneMinusTidiedEvenOnAnExitKey",
     .Keys = Typed("-").Then({KeyF2}),
     .ExpectKey = KeyF2,
     .ExpectValue = "0",
     .ExitOnKeys = true},
    {.Name = "HomeAndEndIgnoredWithoutCursorMoves",
     .Value = "12",
     .Keys = KeyScript{KeyHome, KeyEnd}.Then("3").Then({KeyEnter}),
     .ExpectValue = "123"},
    {.Name = "HomeEndsOnTheEdgeWithoutCursorMoves",
     .Value = "12",
     .Keys = {KeyHome},
     .ExpectKey = KeyHome,
     .ExpectValue = "12",
     .LeaveOnEdge = true},
    {.Name = "EndEndsOnTheEdgeWithoutCursorMoves",
     .Value = "12",
     .Keys = {KeyEnd},
     .ExpectKey = KeyEnd,
     .ExpectValue = "12",
     .LeaveOnEdge = true},
    {.Name = "HomeIsAnExitKeyWhenOn",
     .Value = "12",
     .Keys = {KeyHome},
     .ExpectKey = KeyHome,
     .ExpectValue = "12",
     .CursorMove = true,
     .ExitOnKeys = true},
    {.Name = "ValueLongerThanTheFieldIsCut", .Value = "1234567", .Keys = {KeyEnter}, .ExpectValue = "123456"},
    {.Name = "FieldOfWidthZeroTakesNothing",
     .Keys = Typed("1-.").Then({KeyBackspace, KeyDel, KeyEnter}),
     .ExpectValue = "0",
     .Width = 0},

    // ---- ClearOnFirstDigit ----
    {.Name = "FirstDigitStartsANewNumber",
     .Value = "123",
     .Keys = TypedThenEnter("5"),
     .ExpectValue = "5",
     .ClearOnFirstDigit = true},
    {.Name = "FirstPointStartsANewNumber",
     .Value = "123",
     .Keys = TypedThenEnter(".5"),
     .ExpectValue = ".5",
     .ClearOnFirstDigit = true},
    {.Name = "FirstMinusKeepsTheNumber",
     .Value = "123",
     .Keys = TypedThenEnter("-45"),
     .ExpectValue = "-12345",
     .Width = 8,
     .ClearOnFirstDigit = true},
    {.Name = "FirstPointRefusedWhenTheOldTextHasOne",
     .Value = "1.5",
     .Keys = TypedThenEnter(".7"),
     .ExpectValue = "1.57",
     .ClearOnFirstDigit = true},
    {.Name = "OnlyTheFirstKeyIsFresh",
     .Value = "123",
     .Keys = KeyScript{KeyLeft}.Then("5").Then({KeyEnter}),
     .ExpectValue = "1235",
     .ClearOnFirstDigit = true},

    // ---- CursorMove ----
    {.Name = "TypingAfterTheFirstCharacter",
     .Value = "123",
     .Keys = KeyScript{KeyLeft, KeyLeft}.Then("9").Then({KeyEnter}),
     .ExpectValue = "1923",
     .ExpectRightOfCursor = 2,
     .CursorMove = true},
    {.Name = "LeftStopsAtTheFirstCharacter",
     .Value = "123",
     .Keys = KeyScript{KeyLeft, KeyLeft, KeyLeft, KeyLeft}.Then("9").Then({KeyEnter}),
     .ExpectValue = "1923",
     .ExpectRightOfCursor = 2,
     .CursorMove = true},
    {.Name = "RightBackToTheLastColumn",
     .Value = "123",
     .Keys = KeyScript{KeyLeft, KeyLeft, KeyRight, KeyRight, KeyRight}.Then("9").Then({KeyEnter}),
     .ExpectValue = "1239",
     .CursorMove = true},
    {.Name = "LeftEndsAtTheFirstCharacterOnTheEdge",
     .Value = "123",
     .Keys = {KeyLeft, KeyLeft, KeyLeft},
     .ExpectKey = KeyLeft,
     .ExpectValue = "123",
     .ExpectRightOfCursor = 2,
     .CursorMove = true,
     .LeaveOnEdge = true},
    {.Name = "RightEndsAtTheLastColumnOnTheEdge",
     .Value = "123",
     .Keys = {KeyLeft, KeyRight, KeyRight},
     .ExpectKey = KeyRight,
     .ExpectValue = "123",
     .CursorMove = true,
     .LeaveOnEdge = true},
    {.Name = "BackspaceOnTheSecondRemovesTheFirst",
     .Value = "123",
     .Keys = {KeyLeft, KeyBackspace, KeyEnter},
     .ExpectValue = "23",
     .ExpectRightOfCursor = 1,
     .CursorMove = true},
    {.Name = "BackspaceOnTheFirstRemovesIt",
     .Value = "123",
     .Keys = {KeyLeft, KeyLeft, KeyBackspace, KeyEnter},
     .ExpectValue = "23",
     .ExpectRightOfCursor = 1,
     .CursorMove = true},
    {.Name = "DelUnderTheCursor",
     .Value = "123",
     .Keys = {KeyLeft, KeyDel, KeyEnter},
     .ExpectValue = "13",
     .ExpectRightOfCursor = 1,
     .CursorMove = true},
    {.Name = "DelOfTheFirstKeepsTheCursorOnTheText",
     .Value = "123",
     .Keys = {KeyLeft, KeyLeft, KeyDel, KeyEnter},
     .ExpectValue = "23",
     .ExpectRightOfCursor = 1,
     .CursorMove = true},
    {.Name = "DecimalsFullRefusedAfterThePoint",
     .Value = "1.25",
     .Keys = KeyScript{KeyLeft, KeyLeft}.Then("7").Then({KeyEnter}),
     .ExpectValue = "1.25",
     .ExpectRightOfCursor = 2,
     .CursorMove = true},
    {.Name = "DigitsBeforeThePointTakenWhenDecimalsFull",
     .Value = "1.25",
     .Keys = KeyScript{KeyHome}.Then("9").Then({KeyEnter}),
     .ExpectValue = "19.25",
     .ExpectRightOfCursor = 3,
     .CursorMove = true},
    {.Name = "PointRefusedWithTooManyDigitsBehind",
     .Value = "1234",
     .Keys = KeyScript{KeyHome}.Then(".").Then({KeyEnter}),
     .ExpectValue = "1234",
     .ExpectRightOfCursor = 3,
     .CursorMove = true},
    {.Name = "PointTakenWithDecimalsDigitsBehind",
     .Value = "1234",
     .Keys = KeyScript{KeyLeft, KeyLeft}.Then(".").Then({KeyEnter}),
     .ExpectValue = "12.34",
     .ExpectRightOfCursor = 2,
     .CursorMove = true},
    {.Name = "MinusKeepsTheCursorOnItsCharacter",
     .Value = "123",
     .Keys = KeyScript{KeyLeft}.Then("-").Then({KeyEnter}),
     .ExpectValue = "-123",
     .ExpectRightOfCursor = 1,
     .CursorMove = true},

    // ---- Home and End with CursorMove ----
    {.Name = "HomeToTheFirstCharacter",
     .Value = "123",
     .Keys = KeyScript{KeyHome}.Then("9").Then({KeyEnter}),
     .ExpectValue = "1923",
     .ExpectRightOfCursor = 2,
     .CursorMove = true},
    {.Name = "EndToTheLastColumn",
     .Value = "123",
     .Keys = KeyScript{KeyHome, KeyEnd}.Then("9").Then({KeyEnter}),
     .ExpectValue = "1239",
     .CursorMove = true},
    {.Name = "HomeAtTheFirstCharacterEndsOnTheEdge",
     .Value = "123",
     .Keys = {KeyHome, KeyHome},
     .ExpectKey = KeyHome,
     .ExpectValue = "123",
     .ExpectRightOfCursor = 2,
     .CursorMove = true,
     .LeaveOnEdge = true},
    {.Name = "EndAtTheLastColumnEndsOnTheEdge",
     .Value = "123",
     .Keys = {KeyEnd},
     .ExpectKey = KeyEnd,
     .ExpectValue = "123",
     .CursorMove = true,
     .LeaveOnEdge = true},
    {.Name = "HomeAndEndStayOnTheEdgeWhenOff",
     .Value = "123",
     .Keys = {KeyEnd, KeyHome, KeyHome, KeyEnter},
     .ExpectValue = "123",
     .ExpectRightOfCursor = 2,
     .CursorMove = true},
    {.Name = "HomeOnAnEmptyValueEndsOnTheEdge",
     .Keys = {KeyHome},
     .ExpectKey = KeyHome,
     .ExpectValue = "0",
     .CursorMove = true,
     .LeaveOnEdge = true},
};

// Gives the table rows the scripted keyboard and the console window, with a new fixture object for
// each row.
class NumericEditorCases : public EditorTest, public ::testing::WithParamInterface<NumberCase> {};

// Passes the row's settings on unchanged, so a row that names neither ClearOnFirstDigit nor
// CursorMove runs with both off.
TEST_P(NumericEditorCases, KeysGiveResultValueAndCursor) {
  const NumberCase& c = GetParam();
  Script(c.Keys);
  // The editor writes into this copy; the row itself is const.
  Text value = c.Value;
  const KeyCode key = EditNumber(value, {.Column = EditColumn,
                                         .Row = EditRow,
                                         .Width = c.Width,
                                         .Decimals = c.Decimals,
                                         .Signed = c.Signed,
                                         .PromptAttr = PromptAttr,
                                         .ValueAttr = ValueAttr,
                                         .ExitOnKeys = c.ExitOnKeys,
                                         .LeaveOnEdge = c.LeaveOnEdge,
                                         .ClearOnFirstDigit = c.ClearOnFirstDigit,
                                         .CursorMove = c.CursorMove});
  EXPECT_EQ(key, c.ExpectKey);
  // After Esc the start value must still be there: three Dels empty "123" on the screen, yet the
  // text handed back is "123" and not "0".
  EXPECT_EQ(value, c.ExpectValue);
  // A field of width 0 has no column for the cursor, so only the key and the text are checked for
  // it.
  if (c.Width > 0) {
    // Counts back from the last column: in a field of 6 with 2 characters to the right, the cursor
    // is at offset 6 - 1 - 2 = 3.
    EXPECT_EQ(BiosCursorColumn(), ScreenColumnOf(EditColumn + c.Width - 1 - c.ExpectRightOfCursor));
    EXPECT_EQ(BiosCursorRow(), ScreenRowOfEdit());
  }
  // Shows that the expected key was the one that ended the edit, and not an equal key earlier in
  // the script.
  EXPECT_EQ(backend_.KeysLeft(), 0u) << "the edit ended before the script did";
}

// Uses the row's name as the test's name, so it has to be unique and may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, NumericEditorCases, ::testing::ValuesIn(NumberCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// ---- The screen and the cursor ----

using NumericEditorScreen = EditorTest;

// Follows the number as it grows by one character and shrinks again. The digits must move left and
// then right inside the field while the prompt stays in place.
TEST_F(NumericEditorScreen, NumberRightAlignedAfterThePrompt) {
  Script(KeyScript::Typed("3").Then({KeyBackspace, KeyEnter}));
  Text value = "12.5";
  EditNumber(value, {.Column = EditColumn,
                     .Row = EditRow,
                     .Width = 6,
                     .Decimals = 2,
                     .Signed = true,
                     .Prompt = "Sum:",
                     .PromptAttr = PromptAttr,
                     .ValueAttr = ValueAttr});
  // Three keys mean three waits, and each snapshot shows the screen before its key is handled. The
  // test stops here on a mismatch because the lines below index the list.
  ASSERT_EQ(backend_.Snapshots.size(), 3u);
  // "Sum:" takes four columns, so the field starts at offset 4.
  const int field = ScreenColumnOf(EditColumn + 4);
  // The prompt and the field together make 10 cells; "12.5" needs four of the six in the field,
  // which leaves two blanks in front.
  EXPECT_EQ(SnapshotText(backend_.Snapshots[0], ScreenColumnOf(EditColumn), ScreenRowOfEdit(), 10), "Sum:  12.5");
  EXPECT_EQ(SnapshotText(backend_.Snapshots[1], field, ScreenRowOfEdit(), 6), " 12.53");
  // Read after the edit has ended. The second blank covers the cell where the 1 of "12.53" stood,
  // so the redraw must clear on the left when the text gets shorter.
  EXPECT_EQ(RowText(EditColumn + 4, 6), "  12.3");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ScreenAttribute(ScreenColumnOf(EditColumn + i), ScreenRowOfEdit()), PromptAttr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ScreenAttribute(field + i, ScreenRowOfEdit()), ValueAttr);
  // Offset 6 from the field's start is the first cell behind it and must have kept its attribute.
  EXPECT_EQ(ScreenAttribute(field + 6, ScreenRowOfEdit()), 0x07) << "past the field";
}

// With CursorMove not asked for, neither Ins nor Left may change the shape or the column.
// Backspace with the cursor on the 2 removes the 1, so "2" remains.
TEST_F(NumericEditorScreen, CursorThinOnTheLastColumnAtEveryPass) {
  Script(KeyScript::Typed("12").Then({KeyIns, KeyLeft, KeyBackspace, KeyEnter}));
  Text value;
  EditNumber(value, {.Column = EditColumn,
                     .Row = EditRow,
                     .Width = 5,
                     .Decimals = 2,
                     .Signed = true,
                     .PromptAttr = PromptAttr,
                     .ValueAttr = ValueAttr});
  EXPECT_EQ(value, "2");
  // One wait for each of the six keys. Fixing the number also makes sure that the loop below has
  // something to check.
  ASSERT_EQ(backend_.Waits.size(), 6u);
  for (const CursorAtWait& wait : backend_.Waits) {
    EXPECT_EQ(wait.FirstLine, 0x1E);
    // In a field of 5 the last column is at offset 4, where the cursor stays from the empty start
    // to the final text.
    EXPECT_EQ(wait.Column, ScreenColumnOf(EditColumn + 4));
    EXPECT_EQ(wait.Row, ScreenRowOfEdit());
  }
}

// "123" in a field of 5 takes offsets 2 to 4, so offset 2 is as far left as the cursor can go.
TEST_F(NumericEditorScreen, CursorFollowsLeftAndRight) {
  Script({KeyLeft, KeyLeft, KeyLeft, KeyRight, KeyEnter});
  Text value = "123";
  EditNumber(value, {.Column = EditColumn,
                     .Row = EditRow,
                     .Width = 5,
                     .Decimals = 2,
                     .Signed = true,
                     .PromptAttr = PromptAttr,
                     .ValueAttr = ValueAttr,
                     .CursorMove = true});
  std::vector<int> columns;
  // Stored relative to the field's first column, so the expected numbers do not depend on where
  // the window is.
  for (const CursorAtWait& wait : backend_.Waits) columns.push_back(wait.Column - ScreenColumnOf(EditColumn));
  // A wait shows the cursor before its own key: 4 at the start, 3 and 2 after two Lefts, 2 again
  // because the third Left is stopped by the first character, and 3 after Right.
  EXPECT_EQ(columns, (std::vector<int>{4, 3, 2, 2, 3}));
}

// ---- Any keys, any settings: the text stays inside the field ----

using NumericEditorBounds = EditorTest;

// Only the limits are checked, as the right text for a random script is not known here. Start
// values are random as well and need not be numbers: they can hold several minus signs, points or
// an x.
TEST_F(NumericEditorBounds, RandomKeysKeepTextAndCursorInTheField) {
  const std::vector<KeyCode> keys = {KeyLeft, KeyRight, KeyHome, KeyEnd, KeyBackspace, KeyDel, KeyIns, 0x0035};
  const Text typed = "0123456789-+.x";
  // A fixed seed, so the run number in a message leads back to the same case. Changing the order
  // or the number of draws changes the cases after it.
  std::mt19937 random(2024);
  for (int run = 0; run < 400; ++run) {
    const uint8_t width = static_cast<uint8_t>(random() % 10);
    Text value;
    // Draws a length from 0 to the width, so a run can start with an empty field or a full one.
    for (size_t i = random() % (width + 1u); i > 0; --i) value += typed[random() % typed.size()];
    const bool clearOnFirstDigit = random() % 2 != 0;
    const bool cursorMove = random() % 2 != 0;
    // Created for each run, so that the waits checked below come from this run's keys.
    RecordingBackend keyboard;
    InstallBackend(&keyboard);
    for (int i = 0; i < 40; ++i) {
      keyboard.Key(random() % 3 == 0 ? keys[random() % keys.size()]
                                     : KeyWordForCharacter(static_cast<uint8_t>(typed[random() % typed.size()])));
    }
    // The only key in the script meant to end the edit; neither the list nor the typed characters
    // hold Enter or Esc.
    keyboard.Key(KeyEnter);
    const uint8_t decimals = static_cast<uint8_t>(random() % 4);
    const bool isSigned = random() % 2 != 0;
    const KeyCode key = EditNumber(value, {.Column = EditColumn,
                                           .Row = EditRow,
                                           .Width = width,
                                           .Decimals = decimals,
                                           .Signed = isSigned,
                                           .PromptAttr = PromptAttr,
                                           .ValueAttr = ValueAttr,
                                           .ClearOnFirstDigit = clearOnFirstDigit,
                                           .CursorMove = cursorMove});
    EXPECT_EQ(key, KeyEnter) << "run " << run;
    // A field of width 0 still hands back "0", which is one character long, so the limit is never
    // below 1.
    EXPECT_LE(value.size(), std::max<size_t>(width, 1)) << "run " << run;
    for (const CursorAtWait& wait : keyboard.Waits) {
      EXPECT_LE(wait.Column, ScreenColumnOf(EditColumn + (width > 0 ? width - 1 : 0))) << "run " << run;
      // For a width of 0 the last column, width - 1, lies one to the left of the field, so the
      // cursor is allowed there in that case only.
      EXPECT_GE(wait.Column, ScreenColumnOf(EditColumn) - (width == 0 ? 1 : 0)) << "run " << run;
    }
    // Puts the fixture's backend back while keyboard still exists; after the pass the installed
    // pointer would lead to a destroyed object.
    InstallBackend(&backend_);
  }
}

}  // namespace
