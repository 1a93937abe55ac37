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
      } else if (name == "--codepage") {
        if (hasValue) {
          codePageName = arg.substr(equals + 1);
        } else if (next + 1 < args.size()) {
          codePageName = args[++next];
        } else {
          return Failure("option '--codepage' needs a code page name");
        }
        if (codePageName.empty()) return Failure("option '--codepage' needs a code page name");
      } else if (hasValue && (name == "--help" || name == "--version" || name == "--read-only" || name == "--check")) {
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
  if (check) {
    if (line.Files.empty()) return Failure("option '--check' needs at least one table file");
    line.Action = ProgramAction::Check;
  }
  if (!codePageName.empty()) {
    line.Options.CodePage = EncodingNamed(codePageName);
    if (line.Options.CodePage == nullptr) return Failure("unknown code page '" + codePageName + "'");
  }
  return line;
}
