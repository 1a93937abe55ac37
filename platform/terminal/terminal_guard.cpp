// Signal and exit handling for the terminal. The signal handlers only use
// async-signal-safe calls: write, tcsetattr, sigaction, sigprocmask, raise.
#include "platform/terminal/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

constexpr std::array<int, 10> FatalSignals = {SIGHUP,  SIGINT, SIGQUIT, SIGTERM, SIGPIPE,
                                              SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT};

std::atomic<bool> restorePending{false};
int restoreFd = -1;
termios savedModes{};
bool haveSavedModes = false;
// Fixed storage: a signal handler must not touch the heap.
std::array<char, 512> emergencyBytes{};
size_t emergencyLength = 0;
std::array<char, 256> resumeBytes{};
size_t resumeLength = 0;
termios editorModes{};
bool haveEditorModes = false;
void (*orderly)() = nullptr;
std::terminate_handler previousTerminate = nullptr;
int resizePipe[2] = {-1, -1};

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void EmergencyRestore() {
  if (!restorePending.exchange(false)) return;
  WriteAll(restoreFd, emergencyBytes.data(), emergencyLength);
  if (haveSavedModes) tcsetattr(restoreFd, TCSANOW, &savedModes);
}

void OnFatalSignal(int signalNumber) {
  const int savedErrno = errno;
  EmergencyRestore();
  // The handler was reset to the default on entry (SA_RESETHAND): raising the
  // signal again ends the program by it, as it would have without us.
  raise(signalNumber);
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(resizePipe[1], &byte, 1);
  errno = savedErrno;
}

// Ctrl-Z: the terminal given back as at an end, the program stopped; once
// it is continued, the editor's modes and screen taken again and the whole
// screen drawn anew, as after a resize.
void OnSuspend(int) {
  const int savedErrno = errno;
  const bool shown = restorePending.load();
  if (shown) {
    WriteAll(restoreFd, emergencyBytes.data(), emergencyLength);
    if (haveSavedModes) tcsetattr(restoreFd, TCSADRAIN, &savedModes);
  }
  struct sigaction stop {};
  struct sigaction ours {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t only{};
  sigset_t previous{};
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, &previous);
  raise(SIGTSTP);  // stopped here until continued
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (shown) {
    if (haveEditorModes) tcsetattr(restoreFd, TCSADRAIN, &editorModes);
    WriteAll(restoreFd, resumeBytes.data(), resumeLength);
    OnResize(SIGWINCH);
  }
  errno = savedErrno;
}

void OnTerminate() {
  RestoreTerminal();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

}  // namespace

void InstallTerminalGuards() {
  static bool installed = false;
  if (installed) return;
  installed = true;

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (const int signalNumber : FatalSignals) sigaction(signalNumber, &action, nullptr);

  struct sigaction ignore {};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);

  if (pipe2(resizePipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    struct sigaction resize {};
    sigemptyset(&resize.sa_mask);
    resize.sa_handler = OnResize;
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, nullptr);
    // Curses has a handler of its own for Ctrl-Z, but its output goes where
    // curses writes, not to the terminal: this one comes first.
    struct sigaction suspend {};
    sigemptyset(&suspend.sa_mask);
    suspend.sa_handler = OnSuspend;
    suspend.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &suspend, nullptr);
  }

  std::atexit(RestoreTerminal);
  previousTerminate = std::set_terminate(OnTerminate);
}

void SaveTerminalModes(int ttyFd) {
  restoreFd = ttyFd;
  haveSavedModes = tcgetattr(ttyFd, &savedModes) == 0;
}

void ArmTerminalRestore(const std::string& bytes, void (*orderlyRestore)()) {
  emergencyLength = std::min(bytes.size(), emergencyBytes.size());
  std::memcpy(emergencyBytes.data(), bytes.data(), emergencyLength);
  orderly = orderlyRestore;
  restorePending = true;
}

void ArmTerminalResume(const std::string& bytes, const termios& modes) {
  resumeLength = std::min(bytes.size(), resumeBytes.size());
  std::memcpy(resumeBytes.data(), bytes.data(), resumeLength);
  editorModes = modes;
  haveEditorModes = true;
}

void RestoreTerminal() {
  if (!restorePending.exchange(false)) return;
  if (orderly != nullptr) orderly();
}

int ResizeWakeDescriptor() { return resizePipe[0]; }

bool TakeResizeNotice() {
  bool resized = false;
  char buffer[64];
  while (resizePipe[0] >= 0 && read(resizePipe[0], buffer, sizeof buffer) > 0) resized = true;
  return resized;
}
