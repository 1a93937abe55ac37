// Taking the terminal and giving it back.
#include "platform/terminal/terminal_session.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/terminal_guard.h"

namespace {

constexpr const char* BracketedPasteOn = "\x1b[?2004h";
constexpr const char* BracketedPasteOff = "\x1b[?2004l";
constexpr int UnderlineCursorStyle = 3;  // blinking underline, the PC's thin cursor
constexpr int BlockCursorStyle = 1;      // blinking block, the PC's tall cursor
constexpr int DefaultCursorStyle = 0;    // the terminal's own (the user's) shape
// rxvt-unicode takes DECSCUSR, but its terminfo entry has no Ss.
constexpr const char* RxvtUnicodePrefix = "rxvt-unicode";
constexpr const char* DecscusrTemplate = "\x1b[%p1%d q";
// xterm sends Alt with a letter as the letter's 8-bit form ("á" for Alt-a)
// unless metaSendsEscape is on; it is switched on while the editor runs
// (the setting saved first, restored at the end), so that Alt keys arrive
// ESC-prefixed as from other terminals.
constexpr const char* XtermTypePrefix = "xterm";
constexpr const char* MetaSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr const char* MetaSendsEscapeBack = "\x1b[?1036r";

TerminalSession* openSession = nullptr;

std::string TerminfoString(const std::string& name) {
  const char* value = tigetstr(name.c_str());
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// tputs output (padding removed, delays honoured) collected into a string.
std::string* tputsTarget = nullptr;
int CollectByte(int byte) {
  tputsTarget->push_back(static_cast<char>(byte));
  return byte;
}
std::string Expanded(const std::string& capability) {
  std::string bytes;
  if (capability.empty()) return bytes;
  tputsTarget = &bytes;
  tputs(capability.c_str(), 1, CollectByte);
  tputsTarget = nullptr;
  return bytes;
}

std::string CursorStyleBytes(const std::string& setStyle, int style) {
  if (setStyle.empty()) return {};
  return Expanded(tiparm(setStyle.c_str(), style));
}

// ncursesw draws every non-ASCII cell blank without a UTF-8 character type.
// Only LC_CTYPE is taken from the environment: numbers keep the C format.
void UseUtf8CharacterType() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
}

bool TypeStartsWith(const char* prefix) {
  const char* type = std::getenv("TERM");
  return type != nullptr && std::strncmp(type, prefix, std::strlen(prefix)) == 0;
}

// The cursor-shape template: terminfo Ss, or DECSCUSR where the terminal
// takes it without saying so.
std::string CursorStyleTemplate() {
  const std::string fromTerminfo = TerminfoString("Ss");
  if (!fromTerminfo.empty()) return fromTerminfo;
  if (TypeStartsWith(RxvtUnicodePrefix)) return DecscusrTemplate;
  return {};
}

void SetUpColourPairs(TerminalColours colours) {
  const int count = ColourPairCount(colours);
  for (int pair = 1; pair < count; ++pair) {
    const PairColour colour = PairColours(pair, colours);
    init_pair(static_cast<short>(pair), static_cast<short>(colour.Foreground), static_cast<short>(colour.Background));
  }
}

// The terminal's modes for the editor: keys unechoed and one at a time (signals kept, the queue kept on Ctrl-C),
// Enter as 0x0D and no line-feed translation on output: what curses' cbreak,
// noecho, nonl and intrflush(FALSE) set on a terminal.
termios EditorModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_lflag |= NOFLSH;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// Curses takes its size from its output, a file, which has none: it is
// told the terminal's through LINES and COLUMNS (unless the user set them,
// which curses prefers anyway), as it sets its scrolling region from it.
SCREEN* NewTermOfSize(int ttyFd, FILE* output, FILE* input) {
  winsize size{};
  const bool told = std::getenv("LINES") == nullptr && std::getenv("COLUMNS") == nullptr &&
                    ioctl(ttyFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
  if (told) {
    setenv("LINES", std::to_string(size.ws_row).c_str(), 1);
    setenv("COLUMNS", std::to_string(size.ws_col).c_str(), 1);
  }
  SCREEN* screen = newterm(nullptr, output, input);
  if (told) {
    unsetenv("LINES");
    unsetenv("COLUMNS");
  }
  return screen;
}

void OrderlyRestore() {
  if (openSession != nullptr) openSession->Close();
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios shellModes{};
  if (tcgetattr(fd, &shellModes) != 0) {
    close(fd);
    return nullptr;
  }
  // Curses writes a row at a time. Its output goes into a file in memory
  // instead (appended to, so it never fills up or waits), and each
  // refresh's bytes reach the terminal in one write (SendOutput). The
  // terminal's modes are set here, not by curses.
  const int memory = memfd_create("dorvex-screen-output", MFD_CLOEXEC);
  if (memory < 0 || fcntl(memory, F_SETFL, O_APPEND) != 0) {
    if (memory >= 0) close(memory);
    close(fd);
    return nullptr;
  }
  FILE* output = fdopen(memory, "a");
  FILE* input = fdopen(fd, "r");
  if (output == nullptr || input == nullptr) {
    if (output != nullptr) std::fclose(output);
    if (input != nullptr) std::fclose(input);
    return nullptr;
  }
  UseUtf8CharacterType();
  SaveTerminalModes(fd);
  SCREEN* screen = NewTermOfSize(fd, output, input);
  if (screen == nullptr) {
    std::fclose(output);
    std::fclose(input);
    return nullptr;
  }
  set_term(screen);
  std::unique_ptr<TerminalSession> session(new TerminalSession);
  session->fd_ = fd;
  session->output_ = memory;
  session->shellModes_ = shellModes;
  const termios editorModes = EditorModes(shellModes);
  tcsetattr(fd, TCSADRAIN, &editorModes);

  nonl();         // curses never moves the cursor with a line feed
  typeahead(-1);  // never abandon a screen update because keys are waiting
  if (has_colors()) {
    start_color();
    session->colours_ = {COLORS, COLOR_PAIRS};
    SetUpColourPairs(session->colours_);
  }
  const std::string setStyle = CursorStyleTemplate();
  session->underlineCursor_ = CursorStyleBytes(setStyle, UnderlineCursorStyle);
  session->blockCursor_ = CursorStyleBytes(setStyle, BlockCursorStyle);
  const std::string pasteOn = TerminfoString("BE").empty() ? BracketedPasteOn : Expanded(TerminfoString("BE"));
  const std::string pasteOff = TerminfoString("BD").empty() ? BracketedPasteOff : Expanded(TerminfoString("BD"));
  // The cursor goes back to the terminal's own shape (DECSCUSR 0), not to
  // Se's steady block; without DECSCUSR, Se where there is one.
  const std::string cursorBack =
      setStyle.empty() ? Expanded(TerminfoString("Se")) : CursorStyleBytes(setStyle, DefaultCursorStyle);
  // Keypad in application mode while the editor runs (terminfo smkx): st
  // sends Delete, Insert and Ctrl-End as the terminfo entry says only then.
  const std::string keypadOn = Expanded(TerminfoString("smkx"));
  const bool xterm = TypeStartsWith(XtermTypePrefix);
  const std::string metaOn = xterm ? MetaSendsEscapeOn : "";
  session->leaveBytes_ = pasteOff + Expanded(TerminfoString("rmkx")) + cursorBack + (xterm ? MetaSendsEscapeBack : "");
  // Without an alternate screen the shell goes on below the editor's last
  // screen, from the start of its bottom row: that row is cleared, so that
  // no cell of the key bar stays beside a shorter closing line.
  if (TerminfoString("smcup").empty()) session->afterEnd_ = "\r" + Expanded(TerminfoString("el"));

  openSession = session.get();
  ArmTerminalRestore(session->leaveBytes_ + Expanded(TerminfoString("sgr0")) + Expanded(TerminfoString("cnorm")) +
                         Expanded(TerminfoString("rmcup")),
                     OrderlyRestore);
  ArmTerminalResume(Expanded(TerminfoString("smcup")) + pasteOn + keypadOn + metaOn, editorModes);
  // Sent with the first screen, which the painter draws in one pass.
  session->Queue(pasteOn + keypadOn + metaOn);
  return session;
}

TerminalSession::~TerminalSession() { RestoreTerminal(); }

void TerminalSession::Close() {
  if (openSession != this) return;
  openSession = nullptr;
  RestoreTerminal();  // no longer needed at exit or on a signal
  WriteDirect(leaveBytes_);
  endwin();
  Queue(afterEnd_);
  SendOutput();
  tcsetattr(fd_, TCSADRAIN, &shellModes_);
}

TerminfoLookup TerminalSession::Terminfo() const { return TerminfoString; }

TerminalSize TerminalSession::UpdateSize() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  return {COLS, LINES};
}

void TerminalSession::Bell() {
  beep();
  SendOutput();
}

void TerminalSession::Queue(const std::string& bytes) { queued_ += bytes; }

void TerminalSession::WriteDirect(const std::string& bytes) {
  Queue(bytes);
  SendOutput();
}

void TerminalSession::SendOutput() {
  // What curses wrote since the last call, from the start of the file,
  // which is emptied for the next.
  const off_t drawn = lseek(output_, 0, SEEK_END);
  if (drawn > 0) {
    const size_t start = queued_.size();
    queued_.resize(start + static_cast<size_t>(drawn));
    const ssize_t got = pread(output_, queued_.data() + start, static_cast<size_t>(drawn), 0);
    queued_.resize(start + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    [[maybe_unused]] const int emptied = ftruncate(output_, 0);
  }
  size_t done = 0;
  while (done < queued_.size()) {
    const ssize_t written = write(fd_, queued_.data() + done, queued_.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
  queued_.clear();
}

bool TerminalTypeIsSet() {
  const char* type = std::getenv("TERM");
  return type != nullptr && *type != '\0';
}

bool TerminalCanPlaceCursor() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return true;
  TERMINAL* previous = cur_term;
  int status = 0;
  // An unknown type is left to curses, which refuses it.
  if (setupterm(type, STDERR_FILENO, &status) != OK) {
    set_curterm(previous);
    return true;
  }
  const bool canPlace = !TerminfoString("cup").empty();
  del_curterm(set_curterm(previous));
  return canPlace;
}

TerminfoLookup TerminfoOfType(const std::string& terminalType) {
  TERMINAL* previous = cur_term;
  int status = 0;
  TERMINAL* loaded = nullptr;
  if (setupterm(terminalType.c_str(), STDERR_FILENO, &status) == OK) loaded = cur_term;
  set_curterm(previous);
  return [loaded](const std::string& name) -> std::string {
    if (loaded == nullptr) return {};
    TERMINAL* current = set_curterm(loaded);
    std::string value = TerminfoString(name);
    set_curterm(current);
    return value;
  };
}
