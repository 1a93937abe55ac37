// The hold over the process's signal mask.
#include "platform/signal_hold.h"

#include <initializer_list>

// The previous mask is kept and restored whole, so an inner hold's end leaves the signals blocked
// for the outer one.
TerminationSignalHold::TerminationSignalHold() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signalNumber : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&held, signalNumber);
  sigprocmask(SIG_BLOCK, &held, &before_);
}

TerminationSignalHold::~TerminationSignalHold() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
