// dorvex FILE.DBF: edit one dBASE table in place.
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/pc.h"
#include "platform/terminal/terminal_backend.h"

int main(int argc, char** argv) {
  const std::unique_ptr<Backend> terminal = MakeTerminalBackend();
  InstallBackend(terminal.get());
  ResetPc();
  ResetProgramState();
  return RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
