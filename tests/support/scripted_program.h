// Runs the whole program under the scripted back end: keys in, screen and
// exit code out.
#pragma once

#include <string>
#include <vector>

#include "platform/scripted/scripted_backend.h"

class ScriptedProgram {
 public:
  // Resets the PC (in startMode) and every program-wide object, and installs
  // a fresh scripted back end.
  explicit ScriptedProgram(uint8_t startMode = 3);
  ~ScriptedProgram();

  ScriptedBackend& Script() { return backend_; }
  // Runs the program with these arguments and returns its exit code. A
  // script that runs out while the program waits for a key fails the test
  // (ScriptExhausted propagates).
  int Run(const std::vector<std::string>& args);
  // Runs with one argument, the table's path.
  int RunOn(const std::string& path) { return Run({path}); }

 private:
  ScriptedBackend backend_;
};
