"""Tables shared by several programs, for the end-to-end tests of the
editor's locks and checks: a table made by python3-dbf, the record counter
on dorvex's screen, what python3-dbfread, python3-dbf and GDAL's ogrinfo
each read from a table, which must agree, and two programs in two panes of
one tmux window.

Run with /usr/bin/python3 (Debian's dbf and dbfread modules).
"""

import os
import shlex
import shutil
import struct
import subprocess
import tempfile
import time

import tmux_harness

FIELDS = "NAME C(10); QTY N(5,0)"


def missing_tools():
    """None when python3-dbf, python3-dbfread and ogrinfo are all there,
    else what is missing."""
    try:
        import dbf  # noqa: F401
        import dbfread  # noqa: F401
    except ImportError:
        return "python3-dbf or python3-dbfread is not installed"
    if shutil.which("ogrinfo") is None:
        return "ogrinfo (gdal-bin) is not installed"
    return None


def make_table(path, names):
    """A dBASE III table by python3-dbf: NAME C(10), QTY N(5,0), one record
    per name (QTY its number)."""
    import dbf
    table = dbf.Table(path, FIELDS, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for number, name in enumerate(names, 1):
        table.append((name, number))
    table.close()
    return path


def append_with_python_dbf(path, name, qty):
    """Another program appends a record while the table is open elsewhere."""
    import dbf
    table = dbf.Table(path)
    table.open(dbf.READ_WRITE)
    table.append((name, qty))
    table.close()


def header_count_and_whole_records(path):
    with open(path, "rb") as file:
        data = file.read()
    count, header_size, record_size = struct.unpack_from("<IHH", data, 4)
    return count, (len(data) - header_size) // record_size


def reader_views(path):
    """{reader: [(name, deleted), ...]} of the live and deleted records, in
    file order, as each reader lists them (ogrinfo lists live ones only)."""
    import dbf
    import dbfread
    views = {}
    table = dbfread.DBF(path, load=True)
    live = [(record["NAME"], False) for record in table.records]
    views["dbfread"] = live + [(record["NAME"], True) for record in table.deleted]
    opened = dbf.Table(path)
    opened.open(dbf.READ_ONLY)
    listed = [(record.name.strip(), dbf.is_deleted(record)) for record in opened]
    opened.close()
    views["dbf"] = [entry for entry in listed if not entry[1]] + [entry for entry in listed if entry[1]]
    result = subprocess.run(["ogrinfo", "-al", "-q", path], capture_output=True, text=True, timeout=30)
    assert result.returncode == 0 and "ERROR" not in result.stderr, "ogrinfo: " + result.stderr
    # ogrinfo shows a blank text field as a null one.
    views["ogrinfo"] = [(line.split(" = ", 1)[1].replace("(null)", "") if " = " in line else "", False)
                        for line in result.stdout.splitlines() if line.strip().startswith("NAME (String)")]
    return views


def assert_readers_agree(path):
    """The three readers open the table and list the same live records. The
    deleted ones agree between the two that list them, but for deleted
    records past the header's count, which python3-dbfread (reading on to
    the end of the file) lists and the count-based readers do not. Returns
    the live names."""
    views = reader_views(path)
    live = {reader: [name for name, deleted in view if not deleted] for reader, view in views.items()}
    assert live["dbfread"] == live["dbf"] == live["ogrinfo"], f"the readers disagree: {views}"
    deleted = {reader: [name for name, gone in views[reader] if gone] for reader in ("dbfread", "dbf")}
    count, whole = header_count_and_whole_records(path)
    past_count = len(deleted["dbfread"]) - len(deleted["dbf"])
    assert deleted["dbfread"][:len(deleted["dbf"])] == deleted["dbf"] and 0 <= past_count <= whole - count, \
        f"the readers disagree on deleted records: {views}"
    return live["dbfread"]


def message_box_text(lines):
    """The text of a message box (row 9, columns 21 to 58), or ""."""
    return lines[9][21:59].strip() if len(lines) > 9 else ""


def opens_in_dorvex(dorvex, path, env=None):
    """Runs dorvex on the table in a tmux pane (env added to its
    environment): it must show its first screen (closing the count's and the
    journal's message boxes with Esc if they come) and end with Ok. Returns
    the messages it gave, joined by " / ", or ""."""
    with tmux_harness.Tmux() as tmux:
        tmux.start([dorvex, path], env=env)
        lines = tmux.wait_until(lambda rows: "/" in tmux_harness.record_counter(rows), what="the first screen")
        messages = []
        while any(title in "\n".join(lines[7:8]) for title in ("WARNING", "JOURNAL")):
            messages.append(message_box_text(lines))
            tmux.send("Escape")
            shown = lines[7:10]
            lines = tmux.wait_until(lambda rows: rows[7:10] != shown, what="the box to close")
        tmux.send("F10")
        status = tmux.wait_exit()
        assert status == 0, f"dorvex ended with {status}:\n" + tmux.text()
        assert "Ok" in tmux.text(), tmux.text()
        return " / ".join(messages)


class SideBySide:
    """Two programs in two tmux panes of one window, side by side, each 80 x
    25 (the window 161 wide): `with SideBySide(left_command, right_command)
    as (left, right):`. Each pane is a Pane: send, send_literal, lines,
    wait_until, wait_for_text, wait_exit."""

    def __init__(self, left, right):
        self.tmux = tmux_harness.Tmux(width=161, height=25)
        self.folder = scratch_status_folder()
        self.commands = (left, right)

    def __enter__(self):
        left_status = os.path.join(self.folder.name, "left")
        right_status = os.path.join(self.folder.name, "right")
        self.tmux.start(with_status(self.commands[0], left_status))
        settings = ("TERM=tmux-256color LANG=C.UTF-8 LC_ALL= LC_CTYPE= "
                    f"XDG_STATE_HOME={shlex.quote(tmux_harness.scratch_state_home())}")
        self.tmux.tmux("split-window", "-h", "-l", "80", "-t", "main:0.0",
                       f"exec env {settings} {shlex.join(with_status(self.commands[1], right_status))}")
        for target in ("main:0.0", "main:0.1"):
            size = self.tmux.tmux("display-message", "-p", "-t", target, "#{pane_width} #{pane_height}").strip()
            assert size == "80 25", f"pane {target} is {size}, not 80 25"
        return Pane(self.tmux, "main:0.0", left_status), Pane(self.tmux, "main:0.1", right_status)

    def __exit__(self, *exc):
        self.tmux.kill()
        self.folder.cleanup()
        return False


def scratch_status_folder():
    return tempfile.TemporaryDirectory(prefix="dorvex-panes-", ignore_cleanup_errors=True)


def with_status(command, status_file):
    """command run by a shell that writes its exit status to status_file."""
    script = 'status_file=$1; shift; "$@"; status=$?; echo "$status" > "$status_file.new" && mv "$status_file.new" ' \
             '"$status_file"'
    return ["sh", "-c", script, "with-status", status_file, *command]


class Pane:
    """One pane of a SideBySide window, addressed by its tmux target."""

    def __init__(self, tmux, target, status_file):
        self.tmux, self.target, self.status_file = tmux, target, status_file

    def send(self, key):
        self.tmux.tmux("send-keys", "-t", self.target, key)
        if key == "Escape":
            time.sleep(tmux_harness.ESCAPE_PAUSE_SECONDS)

    def send_literal(self, text):
        self.tmux.tmux("send-keys", "-t", self.target, "-l", "--", text)

    def lines(self):
        return self.tmux.tmux("capture-pane", "-p", "-t", self.target).rstrip("\n").split("\n")

    def text(self):
        return "\n".join(self.lines())

    def wait_until(self, condition, timeout=tmux_harness.DEFAULT_TIMEOUT, what="the condition", settle=True):
        return tmux_harness.wait_for_screen(self.lines, condition, timeout, f"{what} in {self.target}", settle)

    def wait_for_text(self, text, timeout=tmux_harness.DEFAULT_TIMEOUT):
        return self.wait_until(lambda lines: any(text in line for line in lines), timeout, repr(text))

    def wait_exit(self, timeout=tmux_harness.DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open(self.status_file) as file:
                    return int(file.read().strip())
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {self.target} to end; screen:\n" + self.text())
            time.sleep(tmux_harness.POLL_SECONDS)
