// Pop-up windows and the two dialogs: composing off the screen, showing,
// hiding and moving without a trace, the console inside a shown window, and
// the message box and input line as the user sees them.
#include "screen/popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_keys.h"
#include "tests/screen/screen_fixture.h"

namespace {

using PopupTest = ScreenTest;

// The window's cells as a row of characters (hidden: its own image).
std::string ImageRow(const PopupWindow& window, int row) {
  std::string text;
  for (int c = 0; c < window.Width; ++c) text += static_cast<char>(window.Cells[row * window.Width + c] & 0xFF);
  return text;
}

TEST_F(PopupTest, OpenPopupComposesBelowTheScreenAndChangesNoCell) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  PopupWindow window;
  OpenPopup(window, 8, 4, "Hi", 1, 0x17, 0x1F, 0x1A);
  EXPECT_EQ(AllVideoCells(), before);  // visible rows and the composing rows alike
  EXPECT_FALSE(window.Shown);
  EXPECT_EQ(window.Width, 8);
  EXPECT_EQ(window.Height, 4);
  EXPECT_EQ(window.Title, "Hi");
  EXPECT_EQ(window.FrameAttribute, 0x17);
  EXPECT_EQ(window.TitleAttribute, 0x1F);
  EXPECT_EQ(window.InsideAttribute, 0x1A);
  EXPECT_EQ(window.CursorColumn, 0);
  EXPECT_EQ(window.CursorRow, 0);
  EXPECT_EQ(ImageRow(window, 0),
            "\xC9\xCD\xCD"
            "Hi"
            "\xCD\xCD\xBB");
  EXPECT_EQ(ImageRow(window, 1), "\xBA      \xBA");
  EXPECT_EQ(ImageRow(window, 3), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(window.Cells[1 * 8 + 3], 0x1A20);
}

TEST_F(PopupTest, OpenPopupComposesBelowWhateverScreenIsActive) {
  // A 40-column screen on page 1: the image is still whole.
  FillVideoWithPattern();
  Bios.ScreenColumns = 40;
  Bios.PageOffset = 2000;
  const auto before = AllVideoCells();
  PopupWindow window;
  OpenPopup(window, 40, 20, "", 0, 0x17, 0x17, 0x1A);
  EXPECT_EQ(AllVideoCells(), before);
  EXPECT_EQ(ImageRow(window, 0), "\xDA" + std::string(38, '\xC4') + "\xBF");
  EXPECT_EQ(ImageRow(window, 19), "\xC0" + std::string(38, '\xC4') + "\xD9");
}

TEST_F(PopupTest, DoubleFramedTitledWindowShowsTheRightBytesAndAttributes) {
  PopupWindow window;
  OpenPopup(window, 12, 4, " Ab ", 1, 0x17, 0x1F, 0x1A);
  ShowPopup(window, 3, 2);
  EXPECT_TRUE(window.Shown);
  const std::vector<std::string> rows = {
      "\xC9\xCD\xCD\xCD Ab \xCD\xCD\xCD\xBB",
      "\xBA          \xBA",
      "\xBA          \xBA",
      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
  };
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(ScreenText(3, 2 + r, 12), rows[r]) << "row " << r;
    for (int c = 0; c < 12; ++c) {
      const bool frame = r == 0 || r == 3 || c == 0 || c == 11;
      const bool title = r == 0 && c >= 4 && c < 8;
      const uint8_t expected = title ? 0x1F : frame ? 0x17 : 0x1A;
      EXPECT_EQ(ScreenAttribute(3 + c, 2 + r), expected) << c << "," << r;
    }
  }
  EXPECT_EQ(ScreenChar(2, 2), ' ');  // nothing beside the window
  EXPECT_EQ(ScreenChar(15, 5), ' ');
}

TEST_F(PopupTest, ShownWindowIsTheConsoleWindowInItsInsideAttribute) {
  PopupWindow window;
  OpenPopup(window, 20, 5, "", 0, 0x17, 0x17, 0x1A);
  ShowPopup(window, 5, 3);
  EXPECT_EQ(Console.Attribute, 0x1A);
  EXPECT_EQ(BiosCursorColumn(), 6);  // the inside's top-left
  EXPECT_EQ(BiosCursorRow(), 4);
  MoveConsoleCursor(18, 3);
  EXPECT_EQ(BiosCursorColumn(), 23);
  EXPECT_EQ(BiosCursorRow(), 6);
  MoveConsoleCursor(19, 1);  // on the frame: not inside
  EXPECT_EQ(BiosCursorColumn(), 23);
  MoveConsoleCursor(18, 2);
  ConsoleWrite("ab");  // wraps inside the frame
  EXPECT_EQ(ScreenText(22, 5, 3), " a\xB3");
  EXPECT_EQ(ScreenChar(6, 6), 'b');
  EXPECT_EQ(ScreenAttribute(6, 6), 0x1A);
}

TEST_F(PopupTest, HiddenAndShownElsewhereTheWindowKeepsItsTextAndTheFirstPlaceComesBack) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  PopupWindow window;
  OpenPopup(window, 20, 5, " W ", 0, 0x17, 0x1F, 0x1A);
  ShowPopup(window, 5, 3);
  ConsoleWrite("Hello");
  EXPECT_EQ(ScreenText(6, 4, 5), "Hello");
  HidePopup(window);
  EXPECT_FALSE(window.Shown);
  EXPECT_EQ(AllVideoCells(), before);
  EXPECT_EQ(window.CursorColumn, 6);
  EXPECT_EQ(window.CursorRow, 1);

  SetConsoleWindow(1, 1, 80, 25);
  Console.Attribute = 0x07;
  ShowPopup(window, 40, 10);
  EXPECT_EQ(ScreenText(41, 11, 5), "Hello");
  EXPECT_EQ(ScreenAttribute(41, 11), 0x1A);
  EXPECT_EQ(ScreenText(48, 10, 3), " W ");
  // The console cursor is back after "Hello", in the new place.
  EXPECT_EQ(ConsoleCursorColumn(), 6);
  EXPECT_EQ(ConsoleCursorRow(), 1);
  EXPECT_EQ(BiosCursorColumn(), 46);
  EXPECT_EQ(BiosCursorRow(), 11);
  EXPECT_EQ(Console.Attribute, 0x1A);
  for (int r = 3; r < 8; ++r) {
    for (int c = 5; c < 25; ++c) ASSERT_EQ(ScreenCell(c, r), before[r * 80 + c]) << c << "," << r;
  }
}

TEST_F(PopupTest, ShowingAShownWindowElsewhereLeavesNoTraceAtTheOldPlace) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  PopupWindow window;
  OpenPopup(window, 20, 5, "", 1, 0x17, 0x17, 0x1A);
  ShowPopup(window, 5, 3);
  ConsoleWrite("moved");
  ShowPopup(window, 30, 12);
  EXPECT_EQ(ScreenText(31, 13, 5), "moved");
  HidePopup(window);
  EXPECT_EQ(AllVideoCells(), before);
}

TEST_F(PopupTest, ShowingAShownWindowAtTheSamePlaceOnlyResetsTheConsole) {
  PopupWindow window;
  OpenPopup(window, 20, 5, "", 1, 0x17, 0x17, 0x1A);
  ShowPopup(window, 5, 3);
  ConsoleWrite("abc");
  const auto shown = AllVideoCells();
  SetConsoleWindow(1, 1, 80, 25);
  Console.Attribute = 0x70;
  ShowPopup(window, 5, 3);
  EXPECT_EQ(AllVideoCells(), shown);
  EXPECT_EQ(Console.Attribute, 0x1A);
  EXPECT_EQ(BiosCursorColumn(), 6);  // never hidden: the inside's top-left
  EXPECT_EQ(BiosCursorRow(), 4);
  MoveConsoleCursor(19, 1);
  EXPECT_EQ(BiosCursorColumn(), 6);  // the console window is the inside again
}

TEST_F(PopupTest, OverlappingWindowsHiddenInReverseOrderLeaveTheScreenAsBefore) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  PopupWindow lower;
  PopupWindow upper;
  OpenPopup(lower, 30, 10, " lower ", 0, 0x17, 0x1F, 0x1A);
  OpenPopup(upper, 20, 6, " upper ", 1, 0x4F, 0x4E, 0x4F);
  ShowPopup(lower, 10, 5);
  ConsoleWrite("under the other");
  ShowPopup(upper, 20, 8);
  ConsoleWrite("on top");
  const auto bothShown = AllVideoCells();
  HidePopup(upper);
  EXPECT_EQ(ScreenText(11, 6, 15), "under the other");
  HidePopup(lower);
  EXPECT_EQ(AllVideoCells(), before);

  ShowPopup(lower, 10, 5);  // both come back as they were
  ShowPopup(upper, 20, 8);
  EXPECT_EQ(AllVideoCells(), bothShown);
  ClosePopup(upper);
  ClosePopup(lower);
  EXPECT_EQ(AllVideoCells(), before);
}

TEST_F(PopupTest, HidingAHiddenWindowDoesNothing) {
  FillVideoWithPattern();
  PopupWindow window;
  OpenPopup(window, 20, 5, "", 1, 0x17, 0x17, 0x1A);
  ShowPopup(window, 5, 3);
  ConsoleWrite("abc");
  HidePopup(window);
  const auto hidden = AllVideoCells();
  const std::vector<Cell> image(window.Cells.get(), window.Cells.get() + 100);
  SetConsoleWindow(1, 1, 80, 25);
  MoveConsoleCursor(70, 20);
  HidePopup(window);
  EXPECT_EQ(AllVideoCells(), hidden);
  EXPECT_EQ(std::vector<Cell>(window.Cells.get(), window.Cells.get() + 100), image);
  EXPECT_EQ(window.CursorColumn, 4);  // still the place the real hide saved
  EXPECT_EQ(window.CursorRow, 1);
}

TEST_F(PopupTest, ClosingAShownWindowRestoresTheCoveredCells) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  PopupWindow window;
  OpenPopup(window, 20, 5, " x ", 1, 0x17, 0x17, 0x1A);
  ShowPopup(window, 5, 3);
  ClosePopup(window);
  EXPECT_EQ(AllVideoCells(), before);
  EXPECT_FALSE(window.Shown);
  EXPECT_EQ(window.Cells, nullptr);
  ShowPopup(window, 5, 3);  // a closed window has nothing left to show
  HidePopup(window);
  EXPECT_EQ(AllVideoCells(), before);
}

// ---- MessageBox ----

TEST_F(PopupTest, MessageBoxShowsTheTextCentredAndWaitsForAKey) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  backend.Key(KeyWordForCharacter('x')).Key(KeyEnter);
  MessageBox(" Warning ", "Base is Empty");
  ASSERT_EQ(backend.Snapshots.size(), 1u);
  const auto& box = backend.Snapshots[0];
  EXPECT_EQ(SnapshotText(box, 20, 7, 40),
            "\xC9" + std::string(14, '\xCD') + " Warning " + std::string(15, '\xCD') + "\xBB");
  EXPECT_EQ(SnapshotAttribute(box, 35, 7), 0x1F);
  EXPECT_EQ(SnapshotAttribute(box, 20, 7), 0x17);
  EXPECT_EQ(SnapshotText(box, 20, 8, 40), "\xBA" + std::string(38, ' ') + "\xBA");
  // 13 characters in 38: 12 blanks before, 13 after.
  EXPECT_EQ(SnapshotText(box, 20, 9, 40),
            "\xBA" + std::string(12, ' ') + "Base is Empty" + std::string(13, ' ') + "\xBA");
  EXPECT_EQ(SnapshotAttribute(box, 33, 9), 0x1A);
  EXPECT_EQ(SnapshotAttribute(box, 21, 9), 0x1A);
  EXPECT_EQ(SnapshotText(box, 20, 11, 40), "\xC8" + std::string(38, '\xCD') + "\xBC");
  EXPECT_EQ(SnapshotText(box, 19, 9, 1), std::string(1, static_cast<char>(before[9 * 80 + 19] & 0xFF)));

  // One key taken and dropped; the screen comes back.
  EXPECT_EQ(backend.KeysLeft(), 1u);
  EXPECT_EQ(AllVideoCells(), before);
  // The console stays in the box's inside, in its attribute.
  EXPECT_EQ(Console.Attribute, 0x1A);
  MoveConsoleCursor(38, 3);
  EXPECT_EQ(BiosCursorColumn(), 58);
  EXPECT_EQ(BiosCursorRow(), 10);
  MoveConsoleCursor(39, 1);
  EXPECT_EQ(BiosCursorColumn(), 58);
}

TEST_F(PopupTest, MessageBoxCutsTheTextTo38Characters) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";  // 46
  backend.Key(KeyEsc);
  MessageBox("", text);
  const auto& box = backend.Snapshots.at(0);
  EXPECT_EQ(SnapshotText(box, 20, 9, 40), "\xBA" + text.substr(0, 38) + "\xBA");
}

TEST_F(PopupTest, MessageBoxWithAnEmptyTitleHasAPlainTopEdge) {
  backend.Key(KeyEsc);
  MessageBox("", "x");
  EXPECT_EQ(SnapshotText(backend.Snapshots.at(0), 20, 7, 40), "\xC9" + std::string(38, '\xCD') + "\xBB");
}

TEST_F(PopupTest, MessageBoxHidesTheCursorWhileItWaits) {
  // The cursor is below every screen when the key is read.
  struct CursorAtWait : ScriptedBackend {
    uint8_t RowSeen = 0;
    uint16_t WaitForKey() override {
      RowSeen = BiosCursorRow();
      return KeyEsc;
    }
  } watcher;
  InstallBackend(&watcher);
  MessageBox("", "x");
  EXPECT_EQ(watcher.RowSeen, 255);
  InstallBackend(&backend);
}

TEST_F(PopupTest, MessageBoxOfAUtf8TextShowsLettersOutsideThePcSet) {
  // The row of the text as the box shows it while it waits.
  struct RowAtWait : ScriptedBackend {
    std::vector<CellWord> Row;
    uint16_t WaitForKey() override {
      for (uint32_t column = 21; column < 59; ++column) Row.push_back(VideoRead(CellIndex(column, 9)));
      return KeyEsc;
    }
  } watcher;
  InstallBackend(&watcher);
  MessageBox("",
             "\"\xC5\x82"
             "eba \xCE\xB1\xCE\xB2\xCE\xB3\" Not Found !",
             EncodingOfNumber(Utf8CodePage));
  InstallBackend(&backend);
  // "łeba αβγ" and the quotes: 22 cells of 38, 8 blanks before.
  ASSERT_EQ(watcher.Row.size(), 38u);
  EXPECT_EQ(watcher.Row[8] & 0xFF, '"');
  EXPECT_EQ(TableGlyphOf(watcher.Row[9]), U'\u0142');
  EXPECT_EQ(watcher.Row[10] & 0xFF, 'e');
  EXPECT_EQ(TableGlyphOf(watcher.Row[14]), U'\u03B1');
  EXPECT_EQ(TableGlyphOf(watcher.Row[15]), U'\u03B2');
  EXPECT_EQ(watcher.Row[29] & 0xFF, '!');
  for (const CellWord cell : watcher.Row) EXPECT_EQ((cell >> 8) & 0xFF, 0x1A);
}

TEST_F(PopupTest, AStopWhileTheMessageBoxWaitsLeavesTheScreenAsItIs) {
  // No key in the script: the wait ends the run by an exception, which
  // frees the box's cells and leaves the box on the screen.
  EXPECT_THROW(MessageBox(" A ", "shown"), ScriptExhausted);
  EXPECT_EQ(ScreenText(37, 9, 5), "shown");
  EXPECT_EQ(ScreenChar(20, 7), '\xC9');
}

// ---- InputLine ----

TEST_F(PopupTest, InputLineShowsThePromptAndEchoesTheTypedLine) {
  FillVideoWithPattern();
  const auto before = AllVideoCells();
  backend.Type("hello").Key(KeyEnter);
  EXPECT_EQ(InputLine("Name: "), "hello");
  ASSERT_EQ(backend.Snapshots.size(), 6u);
  const auto& typed = backend.Snapshots.back();
  EXPECT_EQ(SnapshotText(typed, 20, 8, 40), "\xC9" + std::string(38, '\xCD') + "\xBB");
  EXPECT_EQ(SnapshotText(typed, 20, 9, 40),
            "\xBA"
            "Name: hello" +
                std::string(27, ' ') + "\xBA");
  EXPECT_EQ(SnapshotText(typed, 20, 10, 40), "\xC8" + std::string(38, '\xCD') + "\xBC");
  EXPECT_EQ(SnapshotAttribute(typed, 20, 8), 0x17);
  EXPECT_EQ(SnapshotAttribute(typed, 21, 9), 0x1A);  // the prompt
  EXPECT_EQ(SnapshotAttribute(typed, 27, 9), 0x1F);  // the echo
  EXPECT_EQ(SnapshotAttribute(typed, 40, 9), 0x1A);  // the blank inside
  EXPECT_EQ(AllVideoCells(), before);
  EXPECT_EQ(Console.Attribute, 0x1F);
  MoveConsoleCursor(38, 1);  // the console is still the one inside row
  EXPECT_EQ(BiosCursorColumn(), 58);
  EXPECT_EQ(BiosCursorRow(), 9);
}

TEST_F(PopupTest, InputLineReturnsAtMost126Characters) {
  backend.Type(std::string(130, 'q')).Key(KeyEnter);
  EXPECT_EQ(InputLine(""), std::string(126, 'q'));
}

TEST_F(PopupTest, InputLineEscClearsTheTextAndGoesOn) {
  backend.Type("abc").Key(KeyEsc).Type("xy").Key(KeyEnter);
  EXPECT_EQ(InputLine("? "), "xy");
  const auto& afterEsc = backend.Snapshots.at(4);  // waiting for 'x'
  EXPECT_EQ(SnapshotText(afterEsc, 21, 9, 5), "?    ");
}

TEST_F(PopupTest, InputLineEnterOnAnEmptyLineReturnsAnEmptyText) {
  backend.Key(KeyEnter);
  EXPECT_EQ(InputLine("Record : "), "");
}

TEST_F(PopupTest, InputLineWrapsAndScrollsItsOneRowThePromptScrollingAway) {
  const std::string typed = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40
  backend.Type(typed).Key(KeyEnter);
  EXPECT_EQ(InputLine("Name: "), typed);
  // "Name: " and 32 characters fill the 38 cells; the 32nd, in the last
  // cell, scrolls the row away at once, the prompt with it.
  const auto& almostFull = backend.Snapshots.at(31);
  EXPECT_EQ(SnapshotText(almostFull, 21, 9, 38), "Name: " + typed.substr(0, 31) + " ");
  const auto& scrolled = backend.Snapshots.at(32);
  EXPECT_EQ(SnapshotText(scrolled, 21, 9, 38), std::string(38, ' '));
  const auto& last = backend.Snapshots.back();
  EXPECT_EQ(SnapshotText(last, 20, 9, 40), "\xBA" + typed.substr(32) + std::string(30, ' ') + "\xBA");
  for (int c = 21; c < 59; ++c) EXPECT_EQ(SnapshotAttribute(last, c, 9), 0x1F) << c;
  EXPECT_EQ(SnapshotText(last, 20, 8, 1), "\xC9");  // the frame stays whole
  EXPECT_EQ(SnapshotText(last, 20, 10, 1), "\xC8");
}

}  // namespace
