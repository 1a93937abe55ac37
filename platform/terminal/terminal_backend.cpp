// The terminal back end: the session, the painter and the key reader wired
// to the emulated PC's keyboard, bell and end.
#include "platform/terminal/terminal_backend.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

#include "platform/pc.h"
#include "platform/terminal/closing_text.h"
#include "platform/terminal/locale_text.h"
#include "platform/terminal/screen_painter.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/tty_key_reader.h"

namespace {

// A busy program polls the keyboard constantly; the terminal is looked at
// no more often than this.
constexpr auto PollInterval = std::chrono::milliseconds(30);
constexpr unsigned PollsPerClockRead = 256;

class TerminalBackend : public Backend {
 public:
  InteractiveStart StartInteractive() override;
  uint16_t WaitForKey() override;
  bool PollKey(uint16_t& keyWord) override;
  uint64_t PollKeys(uint64_t polls, uint16_t& keyWord) override;
  char32_t OtherCharacter() const override { return reader_ ? reader_->Decoder().OtherCharacter() : 0; }
  void Bell() override;
  void Finish(int exitCode) override;

 private:
  // Acts on what the reader reported; keys typed while the screen cannot be
  // shown (before a resize, at the old size) are dropped, but for F10 and
  // Esc, which end the program from the size notice as from the editor.
  void Handle(TtyKeyReader::Outcome outcome);

  std::unique_ptr<TerminalSession> session_;
  std::optional<ScreenPainter> painter_;
  std::optional<TtyKeyReader> reader_;
  std::chrono::steady_clock::time_point lastPoll_;
  unsigned pollsSinceClock_ = 0;
  bool finished_ = false;
};

InteractiveStart TerminalBackend::StartInteractive() {
  if (session_) return InteractiveStart::Started;
  if (!TerminalTypeIsSet()) return InteractiveStart::NoTerminalType;
  if (!LocaleTakesUtf8()) return InteractiveStart::LocaleNotUtf8;
  if (!TerminalCanPlaceCursor()) return InteractiveStart::NoCursorAddressing;
  session_ = TerminalSession::Open();
  if (!session_) return InteractiveStart::NoTerminal;
  const TerminfoLookup terminfo = session_->Terminfo();
  KeyDecoderSettings settings{BuildKeySequences(terminfo), BackspaceSendsCtrlH(terminfo), ActiveCodePage()};
  painter_.emplace(*session_);
  reader_.emplace(session_->Descriptor(), std::move(settings));
  painter_->Paint();
  return InteractiveStart::Started;
}

void TerminalBackend::Handle(TtyKeyReader::Outcome outcome) {
  if (outcome.Gone) std::raise(SIGHUP);  // as a hang-up would have
  if (painter_->TooSmall()) reader_->Decoder().DropAllButLeavingKeys();
  if (outcome.Resized) {
    painter_->Resize();
    if (painter_->TooSmall()) reader_->Decoder().DropAllButLeavingKeys();
  }
}

uint16_t TerminalBackend::WaitForKey() {
  if (StartInteractive() != InteractiveStart::Started) EndProgram(4);
  KeyDecoder& decoder = reader_->Decoder();
  while (!decoder.HasKey()) {
    painter_->Paint();
    Handle(reader_->Wait());
  }
  return decoder.TakeKey();
}

bool TerminalBackend::PollKey(uint16_t& keyWord) {
  if (!session_) return false;
  KeyDecoder& decoder = reader_->Decoder();
  if (!decoder.HasKey()) {
    // Reading the clock costs about as much as scanning a record, so a busy
    // caller's polls look at it only every so often.
    if (++pollsSinceClock_ < PollsPerClockRead) return false;
    pollsSinceClock_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPoll_ < PollInterval) return false;
    lastPoll_ = now;
    painter_->Paint();
    Handle(reader_->ReadAvailable());
    if (!decoder.HasKey()) return false;
  }
  keyWord = decoder.TakeKey();
  return true;
}

uint64_t TerminalBackend::PollKeys(uint64_t polls, uint16_t& keyWord) {
  uint64_t done = 0;
  while (done < polls) {
    // The polls that only count towards the next look at the clock.
    if (session_ && !reader_->Decoder().HasKey()) {
      const uint64_t counted = std::min<uint64_t>(polls - done, PollsPerClockRead - 1 - pollsSinceClock_);
      pollsSinceClock_ += static_cast<unsigned>(counted);
      done += counted;
      if (done == polls) break;
    }
    if (PollKey(keyWord)) return done;
    ++done;
  }
  return polls;
}

void TerminalBackend::Bell() {
  if (!session_) return;
  painter_->Paint();
  session_->Bell();
}

void TerminalBackend::Finish(int) {
  if (finished_) return;
  finished_ = true;
  if (session_) session_->Close();
  const std::string text = InLocaleCharacters(ClosingText(ActiveCodePage()));
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend() {
  InstallTerminalGuards();
  return std::make_unique<TerminalBackend>();
}
