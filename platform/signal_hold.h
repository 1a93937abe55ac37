// Holding back the signals that end the program from outside (hang-up,
// termination, interrupt, quit) while a command writes its bytes, so that a
// dropped terminal or a kill between two writes of one command never leaves
// the command half done: the signals stay pending while the hold lasts and
// take effect (the program's handlers run) when it ends.
#pragma once

#include <csignal>

class TerminationSignalHold {
 public:
  // Blocks the signals; holds nest (the outermost release delivers them).
  TerminationSignalHold();
  // The signal mask as it was; a signal that arrived meanwhile is acted on
  // now.
  ~TerminationSignalHold();
  TerminationSignalHold(const TerminationSignalHold&) = delete;
  TerminationSignalHold& operator=(const TerminationSignalHold&) = delete;

 private:
  sigset_t before_;
};
