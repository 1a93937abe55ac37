// The console: its window, cursor moves, formatted writes, control
// characters, wrapping and scrolling inside the window, line input and the
// video mode switch.
#include "screen/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/bios_keys.h"
#include "tests/screen/screen_fixture.h"

namespace {

using ConsoleTest = ScreenTest;

// The edges are counted from 1 and both ends belong to the window, so 80, 25, 80, 25 is a window
// of one cell.
struct WindowCase {
  const char* Name;
  uint8_t Left, Top, Right, Bottom;
  bool Accepted;
};

TEST_F(ConsoleTest, SetConsoleWindowTakesValidRectanglesAndIgnoresTheRest) {
  const WindowCase cases[] = {
      {"whole screen", 1, 1, 80, 25, true},
      {"one cell in the corner", 80, 25, 80, 25, true},
      {"one row", 5, 3, 60, 3, true},
      {"column 0", 0, 1, 10, 10, false},
      {"row 0", 1, 0, 10, 10, false},
      {"right before left", 5, 1, 4, 10, false},
      {"bottom above top", 1, 5, 10, 4, false},
      {"past the right edge", 1, 1, 81, 25, false},
      {"past the last row", 1, 1, 80, 26, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    InitConsole();
    // Each case starts from this window with the cursor away from its corner, so a refused call,
    // which changes nothing, can be told from an accepted one, which sends the cursor home.
    SetConsoleWindow(3, 4, 20, 10);
    MoveConsoleCursor(2, 2);
    SetConsoleWindow(c.Left, c.Top, c.Right, c.Bottom);
    if (c.Accepted) {
      // The BIOS counts from 0 over the whole screen, the console from 1 inside its window: window
      // column 1 at Left 5 is BIOS column 4.
      EXPECT_EQ(BiosCursorColumn(), c.Left - 1);
      EXPECT_EQ(BiosCursorRow(), c.Top - 1);
      EXPECT_EQ(ConsoleCursorColumn(), 1);
      EXPECT_EQ(ConsoleCursorRow(), 1);
    } else {
      // The earlier window and the cursor in it are kept.
      EXPECT_EQ(BiosCursorColumn(), 3);
      EXPECT_EQ(BiosCursorRow(), 4);
      EXPECT_EQ(ConsoleCursorColumn(), 2);
      EXPECT_EQ(ConsoleCursorRow(), 2);
    }
  }
}

TEST_F(ConsoleTest, MoveConsoleCursorIgnoresPlacesOutsideTheWindow) {
  SetConsoleWindow(11, 6, 20, 8);  // 10 x 3
  MoveConsoleCursor(10, 3);
  EXPECT_EQ(BiosCursorColumn(), 19);
  EXPECT_EQ(BiosCursorRow(), 7);
  // Places are relative to the window, so 0 is just before it and column 11 or row 4 just past it,
  // although those cells exist on the screen.
  const uint8_t outside[][2] = {{0, 1}, {1, 0}, {0, 0}, {11, 1}, {1, 4}, {255, 255}};
  for (const auto& place : outside) {
    SCOPED_TRACE(testing::Message() << int{place[0]} << "," << int{place[1]});
    MoveConsoleCursor(place[0], place[1]);
    EXPECT_EQ(ConsoleCursorColumn(), 10);
    EXPECT_EQ(ConsoleCursorRow(), 3);
  }
}

TEST_F(ConsoleTest, InitConsoleTakesTheAttributeUnderTheCursorWithoutBlink) {
  BiosSetCursorPosition(7, 3);
  // The cell under the cursor holds 'A' in attribute 0x9E. Its top bit is blink; without it 0x9E
  // becomes 0x1E.
  VideoWrite(3 * 80 + 7, 0x9E41);
  InitConsole();
  EXPECT_EQ(Console.Attribute, 0x1E);
  EXPECT_EQ(BiosCursorColumn(), 7);  // the cursor stays where it is
  EXPECT_EQ(BiosCursorRow(), 3);
}

// Write is a plain function pointer, so the lambdas in the table cannot capture anything.
struct WriteCase {
  const char* Name;
  void (*Write)();
  const char* Shown;
};

// The width is a minimum: shorter text gets blanks before it and longer text is written whole,
// never cut.
TEST_F(ConsoleTest, WritesPadToTheirWidthOnTheLeft) {
  const WriteCase cases[] = {
      {"text wider field", [] { ConsoleWrite("ab", 5); }, "   ab"},
      {"text narrower field", [] { ConsoleWrite("abcdef", 3); }, "abcdef"},
      {"text no width", [] { ConsoleWrite("abc"); }, "abc"},
      {"char", [] { ConsoleWriteChar('x', 3); }, "  x"},
      {"int", [] { ConsoleWriteInt(-42, 6); }, "   -42"},
      {"int lowest", [] { ConsoleWriteInt(INT32_MIN); }, "-2147483648"},
      {"real 5.0", [] { ConsoleWriteReal(5.0, 4, 1); }, " 5.0"},
      {"real 100.0 wider than the field", [] { ConsoleWriteReal(100.0, 4, 1); }, "100.0"},
      {"real rounded", [] { ConsoleWriteReal(3.14159, 8, 2); }, "    3.14"},
      {"real no decimals", [] { ConsoleWriteReal(12.0, 3, 0); }, " 12"},
      {"real negative", [] { ConsoleWriteReal(-0.25, 6, 2); }, " -0.25"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case needs a blank screen and the cursor at the top left, since the text is looked for
    // at cell (0, 0).
    ResetPc();
    InitConsole();
    c.Write();
    const std::string shown = c.Shown;
    // One cell more than the text is read, so a stray character after it would fail the case.
    EXPECT_EQ(ScreenText(0, 0, static_cast<int>(shown.size()) + 1), shown + " ");
    EXPECT_EQ(ConsoleCursorColumn(), shown.size() + 1);
  }
}

// The padding blank takes the attribute like the letters do; column 3, past the write, keeps 0x07.
TEST_F(ConsoleTest, WritesUseTextAttribute) {
  Console.Attribute = 0x4E;
  ConsoleWrite("ab", 3);
  for (int column = 0; column < 3; ++column) EXPECT_EQ(ScreenAttribute(column, 0), 0x4E);
  EXPECT_EQ(ScreenAttribute(3, 0), 0x07);
}

TEST_F(ConsoleTest, WritingPastTheRightEdgeGoesOnAtTheNextLine) {
  SetConsoleWindow(5, 2, 14, 4);  // 10 x 3 at column 4, row 1
  ConsoleWrite("0123456789AB");
  EXPECT_EQ(ScreenText(4, 1, 10), "0123456789");
  EXPECT_EQ(ScreenText(4, 2, 3), "AB ");
  EXPECT_EQ(ScreenChar(14, 1), ' ');  // nothing beyond the window's edge
  EXPECT_EQ(ConsoleCursorColumn(), 3);
  EXPECT_EQ(ConsoleCursorRow(), 2);
}

TEST_F(ConsoleTest, ScrollingStaysInsideTheWindowAndBlanksInTextAttribute) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  SetConsoleWindow(3, 2, 8, 4);  // 6 x 3 at column 2, row 1
  Console.Attribute = 0x1F;
  ConsoleWrite("line1");
  ConsoleNewLine();
  ConsoleWrite("line2");
  ConsoleNewLine();
  ConsoleWrite("line3");
  // Changed just before the scroll, so the check below can tell that the new bottom line is
  // blanked in the attribute of that moment, not in the one the text was written with.
  Console.Attribute = 0x4E;
  ConsoleNewLine();  // scrolls
  // Each line moved up whole, the old cell after "line2" with it.
  EXPECT_EQ(ScreenText(2, 1, 6), "line2" + std::string(1, static_cast<char>(before[2 * 80 + 7] & 0xFF)));
  EXPECT_EQ(ScreenText(2, 2, 5), "line3");
  EXPECT_EQ(ScreenText(2, 3, 6), "      ");
  for (int column = 2; column < 8; ++column) EXPECT_EQ(ScreenAttribute(column, 3), 0x4E);
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  EXPECT_EQ(ConsoleCursorRow(), 3);
  // Cells outside the window are untouched.
  const auto after = AllVideoCells();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      if (column >= 2 && column <= 7 && row >= 1 && row <= 3) continue;
      // An ASSERT, so the loop stops at the first wrong cell and does not report up to 1982 of
      // them.
      ASSERT_EQ(after[row * 80 + column], before[row * 80 + column]) << column << "," << row;
    }
  }
}

// Eight characters fill the 4 x 2 window exactly. The scroll comes with the eighth and does not
// wait for a ninth, so "efgh" is already on the top line and the bottom one is blank.
TEST_F(ConsoleTest, WritingTheBottomRightCellScrollsAtOnce) {
  SetConsoleWindow(1, 1, 4, 2);
  ConsoleWrite("abcdefgh");
  EXPECT_EQ(ScreenText(0, 0, 4), "efgh");
  EXPECT_EQ(ScreenText(0, 1, 4), "    ");
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  EXPECT_EQ(ConsoleCursorRow(), 2);
}

// The 'b' lands directly after the 'a': the bell character takes no cell and does not move the
// cursor.
TEST_F(ConsoleTest, BellRingsAndWritesNothing) {
  ConsoleWrite("a\ab");
  EXPECT_EQ(backend.BellCount, 1);
  EXPECT_EQ(ScreenText(0, 0, 3), "ab ");
}

TEST_F(ConsoleTest, BackspaceLineFeedAndCarriageReturnOnlyMoveTheCursor) {
  SetConsoleWindow(11, 6, 30, 10);
  ConsoleWrite("abc\b");
  EXPECT_EQ(ConsoleCursorColumn(), 3);
  ConsoleWrite("\n");
  EXPECT_EQ(ConsoleCursorColumn(), 3);  // straight down
  EXPECT_EQ(ConsoleCursorRow(), 2);
  ConsoleWrite("\r");
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  ConsoleWrite("\b\b");  // never past the left edge
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  EXPECT_EQ(ConsoleCursorRow(), 2);
  // The 'c' is still there: backspace steps back over a character without erasing it.
  EXPECT_EQ(ScreenText(10, 5, 4), "abc ");
  EXPECT_EQ(ScreenText(10, 6, 4), "    ");
  ConsoleWrite("X");
  EXPECT_EQ(ScreenChar(10, 6), 'X');
}

// The scroll moves the text but not the cursor, which keeps column 4 on the last line.
TEST_F(ConsoleTest, LineFeedOnTheLastLineScrolls) {
  SetConsoleWindow(1, 1, 10, 2);
  ConsoleWrite("top");
  MoveConsoleCursor(4, 2);
  ConsoleWrite("\n");
  EXPECT_EQ(ScreenText(0, 0, 3), "   ");
  EXPECT_EQ(ConsoleCursorColumn(), 4);
  EXPECT_EQ(ConsoleCursorRow(), 2);
}

TEST_F(ConsoleTest, OutputAfterHideCursorStartsAtTheWindowsTopLeft) {
  SetConsoleWindow(11, 6, 30, 10);
  // Row 255 is where HideCursor leaves the cursor. It lies outside the window, so the next write
  // starts at the window's first cell, screen column 10, row 5.
  BiosSetCursorPosition(0, 255);
  ConsoleWrite("x");
  EXPECT_EQ(ScreenChar(10, 5), 'x');
  EXPECT_EQ(ConsoleCursorColumn(), 2);
  EXPECT_EQ(ConsoleCursorRow(), 1);
}

TEST_F(ConsoleTest, ReadLineEchoesAndEndsWithEnter) {
  Console.Attribute = 0x1F;
  // The keys are queued first, because ConsoleReadLine takes them while it runs and returns only
  // at Enter.
  backend.Type("hello").Key(KeyEnter);
  EXPECT_EQ(ConsoleReadLine(), "hello");
  EXPECT_EQ(ScreenText(0, 0, 6), "hello ");
  EXPECT_EQ(ScreenAttribute(4, 0), 0x1F);
  EXPECT_EQ(ConsoleCursorColumn(), 1);  // the echoed line end
  EXPECT_EQ(ConsoleCursorRow(), 2);
}

// Two backspaces turn "hello" into "hel", and the 'p' makes "help". The blank after it shows that
// the old 'o' was erased on the screen too.
TEST_F(ConsoleTest, ReadLineBackspaceRemovesTheLastCharacter) {
  backend.Type("hello").Key(KeyBackspace).Key(KeyBackspace).Type("p").Key(KeyEnter);
  EXPECT_EQ(ConsoleReadLine(), "help");
  EXPECT_EQ(ScreenText(0, 0, 6), "help  ");
}

TEST_F(ConsoleTest, ReadLineBackspaceErasesAnEchoThatWrappedToTheRowAbove) {
  SetConsoleWindow(1, 1, 10, 3);
  Console.Attribute = 0x1F;
  backend.Type("0123456789AB").Keys({KeyBackspace, KeyBackspace, KeyBackspace}).Key(KeyEnter);
  // A reference, so it also sees the snapshots added during the read. Index 14 shows the screen
  // after 14 keys: the 12 characters and two backspaces.
  const auto& snapshots = backend.Snapshots;
  EXPECT_EQ(ConsoleReadLine(), "012345678");
  EXPECT_EQ(SnapshotText(snapshots.at(14), 0, 0, 10), "0123456789");  // two erased
  EXPECT_EQ(SnapshotText(snapshots.at(14), 0, 1, 2), "  ");
  EXPECT_EQ(SnapshotText(snapshots.at(15), 0, 0, 10), "012345678 ");  // the third, on the row above
  // The erased cell is a blank in the console's current attribute.
  EXPECT_EQ(SnapshotAttribute(snapshots.at(15), 9, 0), 0x1F);
}

// The echo covers two rows, ten characters and two, so Esc has to go back over the wrap to clear
// both and put the 'x' at the start.
TEST_F(ConsoleTest, ReadLineEscErasesAWrappedEchoWhole) {
  SetConsoleWindow(1, 1, 10, 3);
  backend.Type("0123456789AB").Key(KeyEsc).Type("x").Key(KeyEnter);
  EXPECT_EQ(ConsoleReadLine(), "x");
  EXPECT_EQ(ScreenText(0, 0, 10), "x         ");
  EXPECT_EQ(ScreenText(0, 1, 10), "          ");
}

// Only typed characters can be erased, so the prompt written before the read stays.
TEST_F(ConsoleTest, ReadLineBackspaceOnAnEmptyLineDoesNothing) {
  ConsoleWrite("> ");
  backend.Key(KeyBackspace).Type("a").Key(KeyEnter);
  EXPECT_EQ(ConsoleReadLine(), "a");
  EXPECT_EQ(ScreenText(0, 0, 3), "> a");
}

TEST_F(ConsoleTest, ReadLineEscClearsEverythingTyped) {
  backend.Type("abc").Key(KeyEsc).Type("de").Key(KeyEnter);
  EXPECT_EQ(ConsoleReadLine(), "de");
  EXPECT_EQ(ScreenText(0, 0, 4), "de  ");
}

// These keys are neither stored nor echoed, so the 'b' follows the 'a' directly on the screen.
TEST_F(ConsoleTest, ReadLineIgnoresControlAndExtendedKeys) {
  backend.Type("a").Keys({KeyF1, KeyLeft, KeyDel, KeyTab, KeyCtrlJ, KeyAltX}).Type("b").Key(KeyEnter);
  EXPECT_EQ(ConsoleReadLine(), "ab");
  EXPECT_EQ(ScreenText(0, 0, 3), "ab ");
}

TEST_F(ConsoleTest, ReadLineHoldsAtMost126Characters) {
  // The last four characters find the line full and are dropped, but Enter must still end it.
  backend.Type(std::string(130, 'x')).Key(KeyEnter);
  EXPECT_EQ(ConsoleReadLine(), std::string(126, 'x'));
  // 126 echoed characters: a whole row and 46 of the next.
  EXPECT_EQ(ScreenText(0, 1, 47), std::string(46, 'x') + " ");
}

// Bytes above 0x7F count as text and are not taken for extended keys.
TEST_F(ConsoleTest, ReadLineKeepsCodePageLetters) {
  backend.Type("\xA6\x8F").Key(KeyEnter);
  EXPECT_EQ(ConsoleReadLine(), "\xA6\x8F");
}

TEST_F(ConsoleTest, SetVideoModeFromA40ColumnStartGivesTheWholeNewScreen) {
  // Mode 1 has 40 columns, so the console starts with a window only that wide.
  ResetPc(1);
  InitConsole();
  ASSERT_EQ(Bios.ScreenColumns, 40);
  MoveConsoleCursor(41, 1);
  EXPECT_EQ(ConsoleCursorColumn(), 1);  // no column 41 in 40 columns
  ConsoleWrite("old");

  SetVideoMode(3);
  EXPECT_EQ(Bios.VideoModeByte, 3);
  EXPECT_EQ(Bios.ScreenColumns, 80);
  EXPECT_EQ(ScreenText(0, 0, 3), "   ");  // the mode switch cleared the screen
  // InitConsole is not called again, so this move succeeds only if the mode switch itself widened
  // the window to 80 x 25.
  MoveConsoleCursor(80, 25);
  EXPECT_EQ(BiosCursorColumn(), 79);
  EXPECT_EQ(BiosCursorRow(), 24);
  ConsoleWrite("Z");  // the bottom-right cell: the whole screen scrolls up
  EXPECT_EQ(ScreenChar(79, 23), 'Z');
  EXPECT_EQ(ScreenChar(79, 24), ' ');
}

}  // namespace
