// The scripted whole-program runner for tests.
#include "tests/support/scripted_program.h"

#include <cstdlib>

#include "app/program.h"
#include "platform/pc.h"

ScriptedProgram::ScriptedProgram(uint8_t startMode) {
  // Journals of the tables a test edits go to the build's scratch folder,
  // never into the user's home.
  setenv("XDG_STATE_HOME", DORVEX_BINARY_DIR "/test-state", 0);
  InstallBackend(&backend_);
  ResetPc(startMode);
  ResetProgramState();
}

ScriptedProgram::~ScriptedProgram() {
  ResetProgramState();  // closes a table a failed test left open
  InstallBackend(nullptr);
}

int ScriptedProgram::Run(const std::vector<std::string>& args) { return RunProgram(args); }
