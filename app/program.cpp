// Start-up and shutdown: the banner, the argument check, the table opened
// for the run, the editor, and "Ok" beside the banner at the end.
#include "app/program.h"

#include <new>

#include "app/app_state.h"
#include "app/editor_screen.h"
#include "app/main_loop.h"
#include "platform/backend.h"
#include "platform/display_text.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "table/base.h"

namespace {

// The banner: four lines of 79 characters, "│" at columns 0, 31 and 53 of
// the two middle lines.
const Text BannerTop = "\xDA\xC4\xC4\xFE\xFE\xFE" + Text(72, '\xC4') + "\xB7";
const Text BannerInfo = "\xB3 DORVEX  dBASE table editor   \xB3 for Linux terminals \xB3 edits the file in place\xBA";
const Text CreditLeadIn = " Edits one DBF ";  // 15 characters, then CreditText
const Text CreditRest = "\xB3 every change is kept\xB3 no undo: keep a copy   \xBA";
const Text BannerBottom = "\xD4" + Text(77, '\xCD') + "\xBC";

// The credit text is stored with every code raised by this amount.
constexpr uint8_t CreditDisguise = 3;
const Text StoredCreditText = "iloh#lq#sodfh##";  // "file in place  "

// The credit text in its readable form.
Text RestoredCreditText() {
  Text credit = StoredCreditText;
  for (char& ch : credit) ch = static_cast<char>(static_cast<uint8_t>(ch) - CreditDisguise);
  return credit;
}

const Text UsageText = "Usage :> DORVEX.exe  FileName.DBF";
const Text NoTerminalText = "Terminal Error : the editor needs a terminal";

void WriteBanner(const Text& creditText) {
  ConsoleNewLine();
  ConsoleWrite(BannerTop);
  ConsoleNewLine();
  ConsoleWrite(BannerInfo);
  ConsoleNewLine();
  ConsoleWrite(Text("\xB3") + CreditLeadIn + creditText + CreditRest);
  ConsoleNewLine();
  ConsoleWrite(BannerBottom);
  ConsoleNewLine();
  ConsoleWrite("  ");
}

[[noreturn]] void StartUpAndRun(const std::vector<std::string>& args) {
  InitConsole();
  const Text creditText = RestoredCreditText();
  if (ScreenColumns < 80) SetVideoMode(3);
  WriteBanner(creditText);
  if (args.empty()) FatalError(UsageText);
  const uint8_t rowAfterBanner = ConsoleCursorRow();  // where the closing "Ok" goes
  TableEngine.StopHandler = FatalError;
  TableEngine.StopOnError = true;
  App.ProgramArgument = args[0];
  App.ShownFileName = CutText(ScreenTextFromUtf8(App.ProgramArgument));
  OpenBase(App.Table, App.ProgramArgument);
  if (!InstalledBackend()->StartInteractive()) FatalError(NoTerminalText);
  RunEditor();

  CloseBase(App.Table);
  TextAttribute = 7;
  SetConsoleWindow(1, 1, 80, 25);
  MoveConsoleCursor(3, rowAfterBanner);
  ConsoleWrite("Ok");
  ConsoleNewLine();
  EndProgram(0);
}

}  // namespace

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
  if (App.Table.IsOpen) CloseBase(App.Table);
  App = AppState{};
  TableEngine = TableEngineState{.StopHandler = FatalError};
  InitConsole();
}
