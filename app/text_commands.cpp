// --help, --version and the usage error; --check is in check_command.cpp.
#include "app/text_commands.h"

#include <ostream>

#include "app/build_version.h"
#include "app/check_command.h"
#include "app/editor_keys.h"
#include "app/export_command.h"
#include "app/journal_commands.h"
#include "app/printable_text.h"

const std::string HelpText = R"(Usage: dorvex [OPTION]... FILE.DBF
       dorvex --check FILE...
       dorvex --history FILE | --undo N FILE
       dorvex --export csv|json [-o OUT] [--deleted] [--fields A,B] FILE.DBF
Edit one dBASE table (.DBF) in place, full screen, in a terminal of at least
80 x 25. Every change goes straight to the file, journaled first (in
$XDG_STATE_HOME/dorvex, else ~/.local/state/dorvex): Ctrl-U undoes it.

Options (before the file name; "--" ends them):
  -r, --read-only      open the table for reading only: it is shown and
                       searched as usual (memos too), and every command
                       that would write (Enter's edits, F8, F9) is refused
      --codepage NAME  take the table's text as code page NAME (866, 1251,
                       cp1252, utf-8, koi8-r ...) instead of what a .cpg
                       file or header byte 29 says
      --index FILE     FILE is one of the table's index files (.ntx, .ndx,
                       .idx, .cdx, .mdx); repeat it for each. Without it
                       the structural index that header byte 28 announces
                       and the index files beside the table that fit it
                       are the table's
      --check FILE...  report on each table what other programs may
                       misread or the editor would refuse, one line each
                       ("FILE: warning: ..."), without opening the editor
                       or writing anything
      --no-journal     write the changes without journaling them: they get
                       no history, no undo from the command line and no
                       recovery after a crash; a change that needs the
                       table's index files written is refused
      --history FILE   list the journaled changes of FILE, newest first:
                       time, record, field, old and new value, and whether
                       each still holds in the file
      --undo N FILE    revert the last N journaled changes of FILE that
                       still hold, naming those that no longer do; its
                       indexes are kept current (--index as for editing)
      --export FORM    write the table's records as FORM, csv (RFC 4180,
                       a header line) or json (JSON Lines: one object per
                       record), in UTF-8, to standard output; the table is
                       only read
  -o, --output OUT     with --export: into the file OUT, which appears
                       only when the export is whole
      --deleted        with --export: deleted records too, and a _deleted
                       column (true or false)
      --fields A,B,C   with --export: these fields, in this order
  -h, --help           show this help and exit
  -V, --version        show the program's name and version and exit

Keys in the editor:
)" + EditorKeyHelpLines() + R"(
Field types (what Enter does with the current field):
  C                    character: edited as free text; a field wider than
                       the dialog is edited whole in an edit line that
                       scrolls, marked where there is more text
  N                    numeric: edited as a number, stored right-aligned
  D                    date: shown and edited as MM/DD/YY
  L                    logical: T or F
  M                    memo: its text from the .dbt or .fpt beside the
                       table in a read-only window (arrows, PgUp, PgDn,
                       Ctrl-Home, Ctrl-End scroll it; Esc closes it)
  I, Y, B, O           FoxPro integer, currency, double: shown as numbers,
                       edited as numbers, stored in their binary form;
                       values out of range are refused
  T                    FoxPro date-time: shown and edited as
                       MM/DD/YYYY HH:MM:SS, stored in its binary form
  +                    FoxPro autoincrement: shown, never edited
  .NULL.               a null Visual FoxPro value: shown, not edited
  P                    picture: not edited
  G, W, @, 0           other binary layouts (4-byte general and picture
                       pointers, time stamps, null flags): refused
  other types          edited as free text

Exit codes:
  0    normal end; --check: every table is clean; --undo: N changes reverted
  1    --check: warnings, no error; --undo: N reverted, passing over changes
       that no longer hold; --history: the journal is of a replaced file
  2    --check: the editor would refuse a table or misread its layout;
       --undo: fewer than N changes could be reverted
  4    usage error, a table that cannot be opened, read or written, an
       export that cannot be written, no terminal to run the editor in (TERM
       unset, a locale not UTF-8), or one that cannot position the cursor
  203  out of memory
)";

namespace {

const char* const ShortUsage =
    "Usage: dorvex [-r] [--codepage NAME] [--index FILE]... [--no-journal] FILE.DBF | --check FILE... | "
    "--history FILE | --undo N FILE | --help | --version\n";

}  // namespace

int RunTextCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  switch (line.Action) {
    case ProgramAction::Help:
      out << HelpText;
      return 0;
    case ProgramAction::Version:
      out << ProgramName << ' ' << BuildVersion << '\n';
      return 0;
    case ProgramAction::Check:
      return RunCheckCommand(line.Files, line.Options.CodePage, line.Options.IndexFiles, out);
    case ProgramAction::History:
      return RunHistoryCommand(line.Files[0], line.Options.CodePage, out);
    case ProgramAction::Undo:
      return RunUndoCommand(line.Files[0], line.Options.UndoCount, line.Options.CodePage, line.Options.IndexFiles, out);
    case ProgramAction::Export:
      return RunExportCommand(line.Files[0], line.Options, err);
    case ProgramAction::UsageError:
    case ProgramAction::Edit:
      break;
  }
  err << ProgramName << ": " << PrintableText(line.Error) << '\n' << ShortUsage;
  return UsageExitCode;
}
