// Parsing the command line into an action, its options and its files.
#include "app/command_line.h"

namespace {

bool StartsWith(const std::string& text, const std::string& lead) { return text.compare(0, lead.size(), lead) == 0; }

CommandLine Failure(std::string error) {
  CommandLine line;
  line.Action = ProgramAction::UsageError;
  line.Error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool check = false;
  bool history = false;
  bool undo = false;
  std::string codePageName;  // as typed; empty when not given
  size_t next = 0;
  for (; next < args.size(); ++next) {
    const std::string& arg = args[next];
    if (arg == "--") {
      ++next;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;  // the file name ("-" too)

    if (StartsWith(arg, "--")) {
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      const bool hasValue = equals != std::string::npos;
      if (name == "--help" && !hasValue) {
        line.Action = ProgramAction::Help;
        return line;
      }
      if (name == "--version" && !hasValue) {
        line.Action = ProgramAction::Version;
        return line;
      }
      if (name == "--read-only" && !hasValue) {
        line.Options.ReadOnly = true;
      } else if (name == "--check" && !hasValue) {
        check = true;
      } else if (name == "--no-journal" && !hasValue) {
        line.Options.NoJournal = true;
      } else if (name == "--history" && !hasValue) {
        history = true;
      } else if (name == "--undo") {
        std::string count;
        if (hasValue) {
          count = arg.substr(equals + 1);
        } else if (next + 1 < args.size()) {
          count = args[++next];
        } else {
          return Failure("option '--undo' needs a number of changes");
        }
        if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(count) == 0)
          return Failure("option '--undo' needs a number of changes from 1, not '" + count + "'");
        line.Options.UndoCount = std::stoul(count);
        undo = true;
      } else if (name == "--codepage") {
        if (hasValue) {
          codePageName = arg.substr(equals + 1);
        } else if (next + 1 < args.size()) {
          codePageName = args[++next];
        } else {
          return Failure("option '--codepage' needs a code page name");
        }
        if (codePageName.empty()) return Failure("option '--codepage' needs a code page name");
      } else if (hasValue && (name == "--help" || name == "--version" || name == "--read-only" || name == "--check" ||
                              name == "--no-journal" || name == "--history")) {
        return Failure("option '" + name + "' takes no argument");
      } else {
        return Failure("unknown option '" + arg + "'");
      }
      continue;
    }

    // A group of short options, each a single letter without an argument.
    for (size_t i = 1; i < arg.size(); ++i) {
      switch (arg[i]) {
        case 'h':
          line.Action = ProgramAction::Help;
          return line;
        case 'V':
          line.Action = ProgramAction::Version;
          return line;
        case 'r':
          line.Options.ReadOnly = true;
          break;
        default:
          return Failure("unknown option '-" + std::string(1, arg[i]) + "'");
      }
    }
  }
  line.Files.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  if (check + history + undo > 1) return Failure("options '--check', '--history' and '--undo' exclude each other");
  if (check) {
    if (line.Files.empty()) return Failure("option '--check' needs at least one table file");
    line.Action = ProgramAction::Check;
  }
  if (history || undo) {
    const std::string name = history ? "--history" : "--undo";
    if (line.Files.size() != 1) return Failure("option '" + name + "' needs one table file");
    if (undo && (line.Options.ReadOnly || line.Options.NoJournal))
      return Failure("option '--undo' writes through the journal: not with '--read-only' or '--no-journal'");
    line.Action = history ? ProgramAction::History : ProgramAction::Undo;
  }
  if (!codePageName.empty()) {
    line.Options.CodePage = EncodingNamed(codePageName);
    if (line.Options.CodePage == nullptr) return Failure("unknown code page '" + codePageName + "'");
  }
  return line;
}
