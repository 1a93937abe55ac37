// Start-up and shutdown: the banner, the argument check, the table opened
// for the run, the editor, and "Ok" beside the banner at the end.
#include "app/program.h"

#include <new>

#include "app/editor_screen.h"
#include "app/main_loop.h"
#include "app/view_state.h"
#include "input/numeric_editor.h"
#include "platform/backend.h"
#include "platform/display_text.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "table/base.h"

Base TheBase;
Text ProgramArgument;
Text ShownFileName;
uint8_t ConsoleRow = 0;
Text CreditText;

namespace {

// The banner: four lines of 79 characters, "│" at columns 0, 31 and 53 of
// the two middle lines.
const Text BannerTop = "\xDA\xC4\xC4\xFE\xFE\xFE" + Text(72, '\xC4') + "\xB7";
const Text BannerInfo = "\xB3 DORVEX  dBASE table editor   \xB3 for Linux terminals \xB3 edits the file in place\xBA";
const Text CreditLeadIn = " Edits one DBF ";  // 15 characters, then CreditText
const Text CreditRest = "\xB3 every change is kept\xB3 no undo: keep a copy   \xBA";
const Text BannerBottom = "\xD4" + Text(77, '\xCD') + "\xBC";

// CreditText is stored with every code raised by this amount.
constexpr uint8_t CreditDisguise = 3;
const Text StoredCreditText = "iloh#lq#sodfh##";  // "file in place  "

const Text UsageText = "Usage :> DORVEX.exe  FileName.DBF";
const Text NoTerminalText = "Terminal Error : the editor needs a terminal";

void WriteBanner() {
  ConsoleNewLine();
  ConsoleWrite(BannerTop);
  ConsoleNewLine();
  ConsoleWrite(BannerInfo);
  ConsoleNewLine();
  ConsoleWrite(Text("\xB3") + CreditLeadIn + CreditText + CreditRest);
  ConsoleNewLine();
  ConsoleWrite(BannerBottom);
  ConsoleNewLine();
  ConsoleWrite("  ");
}

[[noreturn]] void StartUpAndRun(const std::vector<std::string>& args) {
  InitConsole();
  RestoreCreditText();
  if (ScreenColumns < 80) SetVideoMode(3);
  WriteBanner();
  if (args.empty()) FatalError(UsageText);
  ConsoleRow = ConsoleCursorRow();
  SetBaseStopHandler(FatalError);
  StopOnBaseError = 1;
  ProgramArgument = args[0];
  // Whole, even past 255 characters: where it does not fit, the screen
  // shows its end.
  ShownFileName = ScreenTextFromUtf8(ProgramArgument);
  OpenBase(TheBase, ProgramArgument);
  if (!InstalledBackend()->StartInteractive()) FatalError(NoTerminalText);
  RunEditor();

  CloseBase(TheBase);
  TextAttribute = 7;
  SetConsoleWindow(1, 1, 80, 25);
  MoveConsoleCursor(3, ConsoleRow);
  ConsoleWrite("Ok");
  ConsoleNewLine();
  EndProgram(0);
}

}  // namespace

void RestoreCreditText() {
  for (char& ch : CreditText) ch = static_cast<char>(static_cast<uint8_t>(ch) - CreditDisguise);
}

int RunProgram(const std::vector<std::string>& args) {
  int code = 0;
  try {
    StartUpAndRun(args);
  } catch (const ProgramExit& exit) {
    code = exit.Code;
  } catch (const std::bad_alloc&) {
    code = 203;  // heap overflow: no message of its own
  }
  InstalledBackend()->Finish(code);
  return code;
}

void ResetProgramState() {
  if (TheBase.IsOpen) CloseBase(TheBase);
  TheBase = Base{};
  ProgramArgument.clear();
  ShownFileName.clear();
  ConsoleRow = 0;
  CreditText = StoredCreditText;
  RecordNo = 1;
  FieldNo = 1;
  BrowseMode = true;
  SearchText.clear();
  LastKey = 0;
  LastBaseError = 0;
  StopOnBaseError = 0;
  SetBaseStopHandler(FatalError);
  ViewPane = CellBuffer{};
  MainWindow = PopupWindow{};
  InitConsole();
}
