// The scripted whole-program runner for tests.
#include "tests/support/scripted_program.h"

#include "app/program.h"
#include "platform/pc.h"

ScriptedProgram::ScriptedProgram(uint8_t startMode) {
  InstallBackend(&backend_);
  ResetPc(startMode);
  ResetProgramState();
}

ScriptedProgram::~ScriptedProgram() {
  ResetProgramState();  // closes a table a failed test left open
  InstallBackend(nullptr);
}

int ScriptedProgram::Run(const std::vector<std::string>& args) { return RunProgram(args); }
