// The command line: GNU-style options before the table's file name, and
// what the run is to do with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/table_encoding.h"

// The two forms --export writes.
enum class ExportForm : uint8_t { Csv, Json };

// What --export's options set.
struct ExportOptions {
  ExportForm Form = ExportForm::Csv;
  std::string OutputPath;           // -o, --output FILE; empty: standard output
  bool Deleted = false;             // --deleted: deleted records too, and a _deleted column
  std::vector<std::string> Fields;  // --fields A,B,C: these columns in this order; empty: all
};

// What the options set for an editor run.
struct ProgramOptions {
  // -r, --read-only: the table is opened for reading; every command that
  // would write is refused with a message.
  bool ReadOnly = false;
  // --codepage NAME: the encoding it names; null when not given.
  const TableEncoding* CodePage = nullptr;
  // --index FILE (repeatable): the table's index files; none: those found
  // beside it (the structural index and the fitting index files of its
  // folder).
  std::vector<std::string> IndexFiles;
  // --no-journal: the table's changes are not journaled (table/journal.h).
  bool NoJournal = false;
  // --undo N: how many of the journal's changes to revert.
  uint64_t UndoCount = 0;
  ExportOptions Export;
};

enum class ProgramAction {
  Edit,        // the editor on Files[0] (no file: the usage message on the console)
  Help,        // -h, --help
  Version,     // -V, --version
  Check,       // --check FILE...
  History,     // --history FILE: the journal's changes of Files[0]
  Undo,        // --undo N FILE: the last Options.UndoCount changes of Files[0] reverted
  Export,      // --export FORM FILE
  UsageError,  // an unknown option or one without its argument: Error says which
};

struct CommandLine {
  ProgramAction Action = ProgramAction::Edit;
  ProgramOptions Options;
  // The arguments after the options. For Edit only the first counts, the
  // rest are ignored; for Check every one is a table to check.
  std::vector<std::string> Files;
  std::string Error;  // for UsageError, e.g. "unknown option '--frob'"
};

// Reads the arguments after the program name. Options come before the file
// name; the first argument that is not an option ends them, and so does
// "--" (so "-- -x.dbf" names the file "-x.dbf"). A lone "-" is a file name.
// Short options may be grouped ("-rV"); a long option takes its argument as
// "--codepage=NAME" or as the next argument. --help and --version act as
// soon as they are read; with --check every argument after the options is
// a table to check. --export FORM takes csv or json, and exactly one table;
// -o, --deleted and --fields go with it only. The code page's name is resolved once all is read: one
// the program does not have is a usage error.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The program's usage exit code, also that of FatalError.
constexpr int UsageExitCode = 4;
