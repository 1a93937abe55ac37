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

// "A,B,C" as names; false for an empty name.
bool SplitFieldNames(const std::string& list, std::vector<std::string>& names) {
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (name.empty()) return false;
    names.push_back(name);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool check = false;
  bool history = false;
  bool undo = false;
  bool exportTable = false;
  bool exportOptionGiven = false;  // -o, --deleted or --fields
  std::string codePageName;        // as typed; empty when not given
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
      // The argument of an option that takes one: after '=' or next.
      std::string value;
      const auto takeValue = [&]() {
        if (hasValue) {
          value = arg.substr(equals + 1);
        } else if (next + 1 < args.size()) {
          value = args[++next];
        } else {
          return false;
        }
        return !value.empty();
      };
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
      } else if (name == "--index") {
        if (!takeValue()) return Failure("option '--index' needs an index file name");
        line.Options.IndexFiles.push_back(value);
      } else if (name == "--export") {
        if (!takeValue()) return Failure("option '--export' needs a form: csv or json");
        if (value == "csv") {
          line.Options.Export.Form = ExportForm::Csv;
        } else if (value == "json") {
          line.Options.Export.Form = ExportForm::Json;
        } else {
          return Failure("option '--export' takes csv or json, not '" + value + "'");
        }
        exportTable = true;
      } else if (name == "--output") {
        if (!takeValue()) return Failure("option '--output' needs a file name");
        line.Options.Export.OutputPath = value;
        exportOptionGiven = true;
      } else if (name == "--fields") {
        if (!takeValue() || !SplitFieldNames(value, line.Options.Export.Fields))
          return Failure("option '--fields' needs field names, as A,B,C");
        exportOptionGiven = true;
      } else if (name == "--deleted" && !hasValue) {
        line.Options.Export.Deleted = true;
        exportOptionGiven = true;
      } else if (hasValue && (name == "--help" || name == "--version" || name == "--read-only" || name == "--check" ||
                              name == "--deleted" || name == "--no-journal" || name == "--history")) {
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
        case 'o':
          // -o FILE, or -oFILE; it ends the group.
          if (i + 1 < arg.size()) {
            line.Options.Export.OutputPath = arg.substr(i + 1);
          } else if (next + 1 < args.size() && !args[next + 1].empty()) {
            line.Options.Export.OutputPath = args[++next];
          } else {
            return Failure("option '-o' needs a file name");
          }
          exportOptionGiven = true;
          i = arg.size();
          break;
        default:
          return Failure("unknown option '-" + std::string(1, arg[i]) + "'");
      }
    }
  }
  line.Files.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  if (!codePageName.empty()) {
    line.Options.CodePage = EncodingNamed(codePageName);
    if (line.Options.CodePage == nullptr) return Failure("unknown code page '" + codePageName + "'");
  }
  if (exportOptionGiven && !exportTable) return Failure("options '-o', '--deleted' and '--fields' go with '--export'");
  if (exportTable) {
    if (check) return Failure("options '--check' and '--export' do not go together");
    if (history || undo) return Failure("options '--history' and '--undo' do not go with '--export'");
    if (line.Files.size() != 1) return Failure("option '--export' needs exactly one table file");
    line.Action = ProgramAction::Export;
    return line;
  }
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
  return line;
}
