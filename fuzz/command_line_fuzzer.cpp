// Fuzz target: arbitrary bytes as the command line (arguments split at zero
// bytes) through the parser, the code-page name check and the answers that
// need no table (--help, --version, a usage error).
// Faults: any sanitizer report; files that are not the arguments after the
// options; an action without what it needs (a usage error without its
// text, --check without a file); a control byte other than the line end in
// what is printed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/text_commands.h"
#include "fuzz/fuzz_support.h"

namespace {

bool PrintsControls(const std::string& text) {
  for (const char ch : text) {
    const auto byte = static_cast<uint8_t>(ch);
    if ((byte < 0x20 && ch != '\n') || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const CommandLine line = ParseCommandLine(args);
  if (line.Files.size() > args.size() ||
      !std::equal(line.Files.begin(), line.Files.end(), args.end() - static_cast<std::ptrdiff_t>(line.Files.size())))
    FuzzFault("the files are not the last arguments");
  if (line.Action == ProgramAction::UsageError && line.Error.empty()) FuzzFault("a usage error without its text");
  if (line.Action == ProgramAction::Check && line.Files.empty()) FuzzFault("--check without a file");
  // --check would read the files named and the editor would start: neither
  // belongs here.
  if (line.Action == ProgramAction::Check || line.Action == ProgramAction::Edit) return 0;
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunTextCommand(line, out, err);
  if (code != 0 && code != UsageExitCode) FuzzFault("exit code " + std::to_string(code));
  if (PrintsControls(out.str()) || PrintsControls(err.str())) FuzzFault("a control byte printed: " + err.str());
  return 0;
}
