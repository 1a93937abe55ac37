// Running the other programs the interop tests compare with (Debian's DBF
// tools and readers) through the shell, and finding out whether they are
// installed.
#pragma once

#include <string>

struct ToolResult {
  bool Succeeded = false;  // the command's exit status was 0
  std::string Output;      // what it wrote on standard output
  std::string Errors;      // and on standard error
};

// Runs command through /bin/sh, capturing both output streams.
ToolResult RunTool(const std::string& command);
// The text quoted for the shell, as one word.
std::string ShellQuoted(const std::string& text);
// True when the program is found on PATH.
bool ToolInstalled(const std::string& program);
// Debian's own Python (the one that sees the python3-dbf and python3-dbfread
// packages), and whether it can import module.
extern const char* const DebianPython;
bool PythonModuleInstalled(const std::string& module);
