// Shell commands with their output caught in files of a scratch folder.
#include "tests/interop/tool_run.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tools/dbf_builder.h"

// A full path, so that another python3 found first through PATH is not used.
const char* const DebianPython = "/usr/bin/python3";

namespace {

std::filesystem::path CaptureFolder() {
  const std::filesystem::path folder = std::filesystem::path(DORVEX_BINARY_DIR) / "scratch" / "interop_tool_output";
  // Does nothing when the folder is already there, so each run can call it.
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and opens
  // them again: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ToolResult RunTool(const std::string& command) {
  // Tests run as separate processes at the same time: each capture gets a
  // random name of its own.
  static std::mt19937_64 names{std::random_device{}()};
  const std::string stem = (CaptureFolder() / ("run" + std::to_string(names()))).string();
  const std::string outPath = stem + ".out";
  const std::string errPath = stem + ".err";
  // The parentheses make the redirections hold for the whole command, even one of several parts.
  // Input from /dev/null keeps a tool from waiting for the keyboard.
  const std::string line =
      "( " + command + " ) >" + ShellQuoted(outPath) + " 2>" + ShellQuoted(errPath) + " </dev/null";
  ToolResult result;
  result.Succeeded = std::system(line.c_str()) == 0;
  // Both files must be read before they are removed below.
  result.Output = ReadFileBytes(outPath);
  result.Errors = ReadFileBytes(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

// "command" is built into the shell, which RunTool's std::system starts.
bool ToolInstalled(const std::string& program) { return RunTool("command -v " + ShellQuoted(program)).Succeeded; }

bool PythonModuleInstalled(const std::string& module) {
  if (!std::filesystem::exists(DebianPython)) return false;
  return RunTool(std::string(DebianPython) + " -c " + ShellQuoted("import " + module)).Succeeded;
}
