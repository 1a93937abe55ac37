// poll() on the terminal and on the resize wake-up; read() what is there.
#include "platform/terminal/tty_key_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/terminal_guard.h"

TtyKeyReader::TtyKeyReader(int fd, KeyDecoderSettings settings) : fd_(fd), decoder_(std::move(settings)) {}

int TtyKeyReader::MillisecondsLeftOfEscapeDelay() const {
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastByte_);
  const auto left = EscapeDelayMilliseconds - waited.count();
  return left > 0 ? static_cast<int>(left) : 0;
}

TtyKeyReader::Outcome TtyKeyReader::Wait() {
  return WaitUpTo(decoder_.WaitingForMore() ? MillisecondsLeftOfEscapeDelay() : -1);
}

TtyKeyReader::Outcome TtyKeyReader::ReadAvailable() { return WaitUpTo(0); }

TtyKeyReader::Outcome TtyKeyReader::WaitUpTo(int timeoutMilliseconds) {
  pollfd watched[2] = {{fd_, POLLIN, 0}, {ResizeWakeDescriptor(), POLLIN, 0}};
  const int ready = poll(watched, watched[1].fd >= 0 ? 2 : 1, timeoutMilliseconds);
  if (ready < 0) return errno == EINTR ? Outcome::Quiet : Outcome::Gone;
  if (watched[1].revents != 0 && TakeResizeNotice()) return Outcome::Resized;
  if (ready == 0 || watched[0].revents == 0) {
    if (decoder_.WaitingForMore() && MillisecondsLeftOfEscapeDelay() == 0) decoder_.EscapeDelayPassed();
    return Outcome::Quiet;
  }
  if ((watched[0].revents & POLLIN) == 0) return Outcome::Gone;  // POLLHUP, POLLERR
  char bytes[4096];
  const ssize_t count = read(fd_, bytes, sizeof bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return Outcome::Quiet;
  if (count <= 0) return Outcome::Gone;
  lastByte_ = std::chrono::steady_clock::now();
  decoder_.Feed(std::string_view(bytes, static_cast<size_t>(count)));
  return Outcome::Input;
}
