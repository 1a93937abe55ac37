"""Drives terminal programs inside a private tmux server, for end-to-end tests.

Reusable by any test of a real terminal program (the key-echo program, the
dorvex editor):

    with Tmux() as tmux:
        tmux.start([program, "TABLE.DBF"], term="tmux-256color")
        tmux.wait_for_text("Ok")
        tmux.send("F10")
        status = tmux.wait_exit()

Rules it keeps: a private server (tmux -L NAME -f /dev/null) so no other
tmux is touched; remain-on-exit on, so the last screen and the exit status
can be read after the program ends; TERM and LANG=C.UTF-8 set inside; no
fixed sleeps but the one after Escape (longer than the program's 25 ms
escape delay); one send-keys call per key.

Standard library only; run with /usr/bin/python3. A test script calls
require_tmux() first, which exits with 77 (skipped) when tmux is missing.
"""

import atexit
import itertools
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

SKIP_EXIT_CODE = 77
ESCAPE_PAUSE_SECONDS = 0.1  # well over the 25 ms escape delay
DEFAULT_TIMEOUT = 10.0
POLL_SECONDS = 0.02

_server_numbers = itertools.count(1)

# sh -c script: pid file, status file, commands after, then the program.
_WRAPPER = """
pid_file=$1; status_file=$2; after=$3; shift 3
sh -c 'echo $$ > "$0"; exec "$@"' "$pid_file" "$@"
status=$?
echo "$status" > "$status_file.new" && mv "$status_file.new" "$status_file"
if [ -n "$after" ]; then sh -c "$after"; fi
"""


_state_home = None


def scratch_state_home():
    """The state folder the programs a test starts keep their journals in:
    one scratch folder per test process, removed at its end, so that no
    test writes into the user's home. A test that looks at journals passes
    its own XDG_STATE_HOME in env."""
    global _state_home
    if _state_home is None:
        _state_home = tempfile.mkdtemp(prefix="dorvex-state-")
        atexit.register(shutil.rmtree, _state_home, True)
    return _state_home


def skip(message):
    print("SKIP: " + message)
    sys.exit(SKIP_EXIT_CODE)


def skip_for_missing_fixture(message):
    """Skips (77) for want of a fixture; fails instead when
    DORVEX_FIXTURES_REQUIRED is set (CI sets it when ../shared is there)."""
    if os.environ.get("DORVEX_FIXTURES_REQUIRED", "0") not in ("", "0"):
        print("FAIL: " + message + " (DORVEX_FIXTURES_REQUIRED)")
        sys.exit(1)
    skip(message)


def require_tmux():
    if shutil.which("tmux") is None:
        skip("tmux is not installed")


def require_file(path, what):
    if not path or not os.path.isfile(path) or not os.access(path, os.X_OK):
        skip(f"{what} is not built ({path})")


class Cell:
    """One screen cell as capture-pane -e shows it. Colours are 0-255, or
    None for the terminal's default colour."""

    __slots__ = ("char", "fg", "bg", "bold", "reverse", "underline")

    def __init__(self, char, fg, bg, bold, reverse, underline=False):
        self.char, self.fg, self.bg, self.bold, self.reverse, self.underline = char, fg, bg, bold, reverse, underline

    def __repr__(self):
        return (f"Cell({self.char!r}, fg={self.fg}, bg={self.bg}, bold={self.bold}, reverse={self.reverse}, "
                f"underline={self.underline})")


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z@]|\][^\x07]*\x07|[()][0-9A-Za-z]|.)")


class _Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = self.bg = None
        self.bold = self.reverse = self.underline = False

    def apply(self, parameters):
        codes = [int(p) if p else 0 for p in re.split("[;:]", parameters)] if parameters else [0]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code == 0:
                self.reset()
            elif code == 1:
                self.bold = True
            elif code == 22:
                self.bold = False
            elif code == 4:
                self.underline = True
            elif code == 24:
                self.underline = False
            elif code == 7:
                self.reverse = True
            elif code == 27:
                self.reverse = False
            elif 30 <= code <= 37:
                self.fg = code - 30
            elif 90 <= code <= 97:
                self.fg = code - 90 + 8
            elif code == 39:
                self.fg = None
            elif 40 <= code <= 47:
                self.bg = code - 40
            elif 100 <= code <= 107:
                self.bg = code - 100 + 8
            elif code == 49:
                self.bg = None
            elif code in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    value = codes[i + 2]
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    value = ("rgb", codes[i + 2], codes[i + 3], codes[i + 4])
                    i += 4
                else:
                    value = None
                    i += 1
                if code == 38:
                    self.fg = value
                else:
                    self.bg = value
            i += 1


def parse_cells(captured):
    """Rows of Cells from capture-pane -e -p output. The pen carries over
    line ends, as tmux only writes the changes."""
    pen = _Pen()
    rows = []
    for line in captured.split("\n"):
        row = []
        position = 0
        while position < len(line):
            if line[position] == "\x1b":
                sgr = _SGR.match(line, position)
                if sgr:
                    pen.apply(sgr.group(1))
                    position = sgr.end()
                    continue
                other = _OTHER_ESCAPE.match(line, position)
                position = other.end() if other else position + 1
                continue
            row.append(Cell(line[position], pen.fg, pen.bg, pen.bold, pen.reverse, pen.underline))
            position += 1
        rows.append(row)
    return rows


class Tmux:
    """One private tmux server with one session ("main") of one pane."""

    def __init__(self, width=80, height=25):
        self.name = f"dorvex-test-{os.getpid()}-{next(_server_numbers)}"
        self.width, self.height = width, height
        self.started = False
        self._directory = tempfile.mkdtemp(prefix="dorvex-tmux-")
        self._pid_file = os.path.join(self._directory, "pid")
        self._status_file = os.path.join(self._directory, "status")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        return False

    def tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.name, "-f", "/dev/null", *args],
                                capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError(f"tmux {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def start(self, command, term="tmux-256color", env=None, after=None, title=None):
        """Runs command (a list of arguments) in the pane, with TERM,
        LANG=C.UTF-8 and env set; then the shell commands of after, if any,
        in the same terminal (stty -a, to see what the program left). The
        pane's title is set first to title, if given."""
        settings = {"TERM": term, "LANG": "C.UTF-8", "LC_ALL": "", "LC_CTYPE": "",
                    "XDG_STATE_HOME": scratch_state_home()}
        settings.update(env or {})
        assignments = " ".join(f"{key}={shlex.quote(value)}" for key, value in settings.items())
        wrapped = ["sh", "-c", _WRAPPER, "wrapper", self._pid_file, self._status_file, after or "", *command]
        # tmux itself does not always collect the exit status of a pane's
        # program, so a shell around it writes the status to a file.
        self.tmux("start-server", ";", "set-option", "-g", "status", "off", ";",
                  "set-option", "-g", "-w", "remain-on-exit", "on", ";",
                  "new-session", "-d", "-s", "main", "-x", str(self.width), "-y", str(self.height),
                  f"exec env {assignments} {shlex.join(wrapped)}",
                  *([";", "select-pane", "-t", "main", "-T", title] if title else []))
        self.started = True

    def program_pid(self, timeout=DEFAULT_TIMEOUT):
        """The process id of the program started (not of the shell around it)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open(self._pid_file) as file:
                    text = file.read().strip()
                if text:
                    return int(text)
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError("the program never started")
            time.sleep(POLL_SECONDS)

    def kill(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False
        shutil.rmtree(self._directory, ignore_errors=True)

    # ---- reading ----
    def info(self, format_string):
        return self.tmux("display-message", "-p", "-t", "main", format_string).rstrip("\n")

    def lines(self):
        """The visible screen as text lines (trailing blanks removed)."""
        return self.tmux("capture-pane", "-p", "-t", "main").rstrip("\n").split("\n")

    def text(self):
        return "\n".join(self.lines())

    def cells(self):
        return parse_cells(self.tmux("capture-pane", "-p", "-e", "-N", "-t", "main"))

    def wait_until(self, condition, timeout=DEFAULT_TIMEOUT, what="the condition", settle=True):
        """Polls the screen until condition(lines) is true; returns the lines.
        With settle, the condition must also hold on a second capture that
        is identical to the first, so a window the program is still drawing
        is not taken for the finished one. A screen that keeps changing on
        its own (a progress figure) needs settle=False."""
        return wait_for_screen(self.lines, condition, timeout, what, settle)

    def wait_for_text(self, text, timeout=DEFAULT_TIMEOUT, settle=True):
        return self.wait_until(lambda lines: any(text in line for line in lines), timeout, repr(text), settle)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end; returns its exit status (128 +
        the signal's number when a signal ended it)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open(self._status_file) as file:
                    return int(file.read().strip())
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for the program to end; screen:\n" + self.text())
            time.sleep(POLL_SECONDS)

    def wait_shell_done(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the commands after the program have finished too."""
        deadline = time.monotonic() + timeout
        while self.info("#{pane_dead}") != "1":
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for the pane to finish; screen:\n" + self.text())
            time.sleep(POLL_SECONDS)

    # ---- input ----
    def send(self, key):
        """One key by its tmux name (F1, BTab, C-Home, M-x, Escape ...).
        After Escape, waits longer than the escape delay."""
        self.tmux("send-keys", "-t", "main", key)
        if key == "Escape":
            time.sleep(ESCAPE_PAUSE_SECONDS)

    def send_bytes(self, data):
        """Bytes as a terminal's keyboard would send them (send-keys -H)."""
        self.tmux("send-keys", "-t", "main", "-H", *(f"{byte:02x}" for byte in data))

    def send_literal(self, text):
        self.tmux("send-keys", "-t", "main", "-l", "--", text)

    def paste(self, text):
        """Pastes text as a terminal would (bracketed if the program asked)."""
        self.tmux("set-buffer", "-b", "test", text)
        self.tmux("paste-buffer", "-p", "-d", "-b", "test", "-t", "main")

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))
        self.wait_size(width, height)

    def wait_size(self, width, height, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while self.info("#{pane_width} #{pane_height}") != f"{width} {height}":
            if time.monotonic() > deadline:
                raise AssertionError(f"pane never became {width} x {height}")
            time.sleep(POLL_SECONDS)


def wait_for_screen(capture, condition, timeout=DEFAULT_TIMEOUT, what="the condition", settle=True):
    """Polls capture() (a screen's lines) as Tmux.wait_until describes."""
    deadline = time.monotonic() + timeout
    previous = None
    while True:
        lines = capture()
        if condition(lines):
            if not settle or lines == previous:
                return lines
            previous = lines
        else:
            previous = None
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}; screen:\n" + "\n".join(lines))
        time.sleep(POLL_SECONDS)


def run_tests(tests):
    """Runs (name, function) pairs; prints each result; exits 0 when all
    passed, 1 otherwise."""
    failures = 0
    for name, function in tests:
        try:
            function()
            print(f"PASS {name}")
        except Exception:  # a failed check or a broken harness: both fail the test
            failures += 1
            print(f"FAIL {name}")
            traceback.print_exc(file=sys.stdout)
        sys.stdout.flush()
    print(f"{len(tests) - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


def under_strace(strace_arguments):
    """The command line that runs strace with these arguments (the program
    among them). LeakSanitizer cannot run under ptrace, so in a sanitizer
    build the traced program keeps the other checks but not the leak check."""
    options = ":".join(part for part in [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"] if part)
    return ["env", f"ASAN_OPTIONS={options}", "strace", *strace_arguments]


def argument(name):
    """The value after --name on the command line, or None."""
    if f"--{name}" in sys.argv:
        index = sys.argv.index(f"--{name}")
        if index + 1 < len(sys.argv):
            return sys.argv[index + 1]
    return None


def record_counter(lines):
    """The editor's record counter at the end of its title line, e.g. "17/36"."""
    return lines[0].rstrip().rsplit(" ", 1)[-1]


def wait_counter(tmux, expected):
    """Waits until the record counter reads expected; returns the lines."""
    return tmux.wait_until(lambda lines: record_counter(lines) == expected, what=f"the counter {expected}")


def program_argument(name):
    """The program given as --name (dorvex or key-echo), once tmux and the
    program are known to be there; skips the test (77) otherwise."""
    require_tmux()
    path = argument(name)
    require_file(path, f"the {name} program")
    return path
