// Start-up and shutdown: the banner, the argument check, the table opened
// for the run, the editor, and "Ok" beside the banner at the end.
#include "app/program.h"

#include <iostream>
#include <new>

#include "app/app_state.h"
#include "app/editor_screen.h"
#include "app/journal_commands.h"
#include "app/main_loop.h"
#include "app/table_characters.h"
#include "app/table_index_files.h"
#include "app/text_commands.h"
#include "platform/backend.h"
#include "platform/display_text.h"
#include "platform/dos_file.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "table/base.h"

namespace {

// The banner: four lines of 79 characters, "│" at columns 0, 31 and 53 of
// the two middle lines.
const Text BannerTop = "\xDA\xC4\xC4\xFE\xFE\xFE" + Text(72, '\xC4') + "\xB7";
const Text BannerInfo = "\xB3 DORVEX  dBASE table editor   \xB3 for Linux terminals \xB3 edits the file in place\xBA";
const Text CreditLeadIn = " Edits one DBF ";  // 15 characters, then the credit text
const Text CreditRest = "\xB3 every change is kept\xB3 Ctrl-U undoes a change \xBA";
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
const Text NoTerminalTypeText = "Terminal Error : TERM is not set, so the terminal is unknown";
const Text LocaleNotUtf8Text = "Terminal Error : the locale's character set is not UTF-8 (try LANG=C.UTF-8)";
const Text NoCursorAddressingText = "Terminal Error : this terminal cannot position the cursor";

// The line after "Open Error" that tells the user why the table did not
// open; none where there is nothing more to say.
Text OpenFailureHint(const Text& name) {
  switch (WhyOpenFails(name.c_str())) {
    case OpenFailure::Missing:
      return "There is no such file";
    case OpenFailure::Directory:
      return "That is a directory, not a table file";
    case OpenFailure::NotRegular:
      return "That is not a regular file";
    case OpenFailure::ReadOnly:
      return "The file is read-only: dorvex --read-only opens it for viewing";
    case OpenFailure::Unreadable:
      return "The file may not be read (permission denied)";
    case OpenFailure::Other:
      break;
  }
  return Text();
}

// Ends the run on a failed open: the message, then, after "Open Error", the
// line that says why.
[[noreturn]] void StopOnOpenFailure(const Text& message) {
  ConsoleWrite(message);
  ConsoleNewLine();
  if (TableEngine.LastError == BaseError::OpenError && App.ProgramArgument.find('\0') == Text::npos) {
    const Text hint = OpenFailureHint(App.ProgramArgument);
    if (!hint.empty()) {
      ConsoleWrite("  " + hint);
      ConsoleNewLine();
    }
  }
  EndProgram(4);
}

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

[[noreturn]] void StartUpAndRun(const std::vector<std::string>& files) {
  InitConsole();
  const Text creditText = RestoredCreditText();
  if (Bios.ScreenColumns < 80) SetVideoMode(3);
  WriteBanner(creditText);
  if (files.empty()) FatalError(UsageText);
  const uint8_t rowAfterBanner = ConsoleCursorRow();  // where the closing "Ok" goes
  TableEngine.StopOnError = true;
  App.ProgramArgument = files[0];
  // Whole, even past 255 characters: where it does not fit, the screen
  // shows its end.
  App.ShownFileName = ScreenTextFromUtf8(App.ProgramArgument);
  TableEngine.StopHandler = StopOnOpenFailure;
  OpenBase(App.Table, App.ProgramArgument, App.Options.ReadOnly ? BaseAccess::ReadOnly : BaseAccess::ReadWrite);
  TableEngine.StopHandler = FatalError;
  FindCodePageOfTable(App.Options.CodePage);
  StartTableJournal();
  OpenTableIndexFiles();
  switch (InstalledBackend()->StartInteractive()) {
    case InteractiveStart::Started:
      break;
    case InteractiveStart::NoTerminal:
      FatalError(NoTerminalText);
    case InteractiveStart::NoTerminalType:
      FatalError(NoTerminalTypeText);
    case InteractiveStart::LocaleNotUtf8:
      FatalError(LocaleNotUtf8Text);
    case InteractiveStart::NoCursorAddressing:
      FatalError(NoCursorAddressingText);
  }
  RunEditor();

  CloseTableIndexFiles();
  CloseBase(App.Table);
  Console.Attribute = 7;
  SetConsoleWindow(1, 1, 80, 25);
  MoveConsoleCursor(3, rowAfterBanner);
  ConsoleWrite("Ok");
  ConsoleNewLine();
  EndProgram(0);
}

}  // namespace

int RunProgram(const std::vector<std::string>& args) {
  const CommandLine line = ParseCommandLine(args);
  if (line.Action != ProgramAction::Edit) return RunTextCommand(line, std::cout, std::cerr);
  App.Options = line.Options;
  int code = 0;
  try {
    StartUpAndRun(line.Files);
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
  CloseTableIndexFiles();
  App = AppState{};
  TableEngine = TableEngineState{};
  TableEngine.StopHandler = FatalError;
  InitConsole();
}
