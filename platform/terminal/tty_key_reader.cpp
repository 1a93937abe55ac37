// poll() on the terminal and on the resize wake-up; read() what is there.
#include "platform/terminal/tty_key_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/terminal_guard.h"

// Wait and ReadAvailable differ only in the timeout they hand to WaitUpTo, which polls, feeds new
// bytes to the decoder and settles a held sequence once its delay is over. Each byte read restarts
// that delay through lastByte_.
TtyKeyReader::TtyKeyReader(int fd, KeyDecoderSettings settings) : fd_(fd), decoder_(std::move(settings)) {}

int TtyKeyReader::MillisecondsLeftOfEscapeDelay() const {
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastByte_);
  const auto left = EscapeDelayMilliseconds - waited.count();
  // Clamped at 0, because a negative timeout would make poll block without limit.
  return left > 0 ? static_cast<int>(left) : 0;
}

TtyKeyReader::Outcome TtyKeyReader::Wait() {
  return WaitUpTo(decoder_.WaitingForMore() ? MillisecondsLeftOfEscapeDelay() : -1);
}

TtyKeyReader::Outcome TtyKeyReader::ReadAvailable() { return WaitUpTo(0); }

TtyKeyReader::Outcome TtyKeyReader::WaitUpTo(int timeoutMilliseconds) {
  Outcome outcome;
  pollfd watched[2] = {{fd_, POLLIN, 0}, {ResizeWakeDescriptor(), POLLIN, 0}};
  // Without a resize pipe its descriptor is -1 and only the terminal is polled.
  const int ready = poll(watched, watched[1].fd >= 0 ? 2 : 1, timeoutMilliseconds);
  if (ready < 0) {
    outcome.Gone = errno != EINTR;
    return outcome;
  }
  // Data is tested before a hang-up, so bytes still waiting are read first.
  if ((watched[0].revents & POLLIN) != 0) {
    char bytes[4096];
    const ssize_t count = read(fd_, bytes, sizeof bytes);
    if (count > 0) {
      lastByte_ = std::chrono::steady_clock::now();
      decoder_.Feed(std::string_view(bytes, static_cast<size_t>(count)));
      outcome.Input = true;
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      outcome.Gone = true;
    }
  } else if (watched[0].revents != 0) {
    outcome.Gone = true;  // POLLHUP or POLLERR without data
  }
  if (watched[1].revents != 0) outcome.Resized = TakeResizeNotice();
  // Checked after the read, so that bytes just received extend the held sequence.
  if (!outcome.Input && decoder_.WaitingForMore() && MillisecondsLeftOfEscapeDelay() == 0) {
    decoder_.EscapeDelayPassed();
  }
  return outcome;
}
