"""The real dorvex binary on a table other programs use at the same time:
two dorvex processes in two tmux panes side by side, appending and editing
in both orders and interleaved; python3-dbf appending while dorvex is open; a change saved
by one dorvex that the other, started before, must not write over (F8 and
an edit); F9 waiting for a header lock another program holds; and a write that fails on a file size limit, whose message is
the last line below the final screen. Afterwards the header's count equals
the records present and python3-dbfread, python3-dbf and ogrinfo read the
same records.

Usage: shared_table_test.py --dorvex PATH
"""

import fcntl
import os
import shutil

import tmux_harness
from dbf_file import scratch_folder, write_dbf
from shared_tables import (SideBySide, append_with_python_dbf, assert_readers_agree,
                           header_count_and_whole_records, make_table, message_box_text, missing_tools)

CHANGED_ELSEWHERE = "Record changed by another program"


class Editor:
    """One dorvex in a tmux pane (a Tmux of one pane, or a Pane of two)."""

    def __init__(self, tmux):
        self.tmux = tmux

    def append(self, new_count):
        self.tmux.send("F9")
        tmux_harness.wait_counter(self.tmux, f"{new_count}/{new_count}")

    def open_edit(self):
        self.tmux.send("Enter")
        self.tmux.wait_for_text(" Edit String ")

    def finish_edit(self, typed):
        self.tmux.send_literal(typed)
        self.tmux.send("Enter")
        return self.tmux.wait_until(lambda rows: " Edit String " not in "\n".join(rows), what="the dialog to close")

    def edit(self, typed):
        self.open_edit()
        lines = self.finish_edit(typed)
        assert typed in "\n".join(lines), "the edited value does not show:\n" + "\n".join(lines)

    def expect_box(self, text):
        lines = self.tmux.wait_until(lambda rows: message_box_text(rows) != "", what="a message box")
        assert message_box_text(lines) == text, "\n".join(lines)
        self.tmux.send("Escape")
        return self.tmux.wait_until(lambda rows: message_box_text(rows) == "", what="the box to close")

    def leave(self):
        self.tmux.send("F10")
        status = self.tmux.wait_exit()
        assert status == 0, f"dorvex ended with {status}:\n" + self.tmux.text()


def assert_table_whole(path, names):
    count, whole = header_count_and_whole_records(path)
    assert count == whole == len(names), f"count {count}, whole records {whole}, expected {len(names)}"
    live = assert_readers_agree(path)
    assert live == names, f"records {live}, expected {names}"


def check_two_editors(dorvex, steps):
    """Two dorvex side by side in two panes of one window. steps: ("A" or
    "B", "append" or "edit", text); the appended records get the texts of
    the edits, in the order of the appends."""
    with scratch_folder("shared") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
        with SideBySide([dorvex, path], [dorvex, path]) as panes:
            editors = {"A": Editor(panes[0]), "B": Editor(panes[1])}
            for pane in panes:
                tmux_harness.wait_counter(pane, "1/3")
            count = 3
            for who, action, text in steps:
                if action == "append":
                    count += 1
                    editors[who].append(count)
                else:
                    editors[who].edit(text)
            for editor in editors.values():
                editor.leave()
        appenders = [who for who, action, _ in steps if action == "append"]
        texts = {who: text for who, action, text in steps if action == "edit"}
        assert_table_whole(path, ["R1", "R2", "R3"] + [texts[who] for who in appenders])


def check_python_dbf_appends_while_open(dorvex):
    with scratch_folder("shared") as directory, tmux_harness.Tmux() as tmux:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
        tmux.start([dorvex, path])
        editor = Editor(tmux)
        tmux_harness.wait_counter(tmux, "1/3")
        append_with_python_dbf(path, "PYDBF", 4)
        tmux.send("F6")  # any key: the redraw reads the count again
        lines = tmux_harness.wait_counter(tmux, "1/4")
        assert "PYDBF" in "\n".join(lines), "the other program's record does not show:\n" + "\n".join(lines)
        editor.append(5)
        editor.edit("DORVEX")
        editor.leave()
        assert_table_whole(path, ["R1", "R2", "R3", "PYDBF", "DORVEX"])


def check_no_lost_update(dorvex):
    with scratch_folder("shared") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
        with SideBySide([dorvex, path], [dorvex, path]) as (pane_a, pane_b):
            a, b = Editor(pane_a), Editor(pane_b)
            tmux_harness.wait_counter(pane_a, "1/3")
            tmux_harness.wait_counter(pane_b, "1/3")
            # B opens the edit of record 1; A saves a change of it meanwhile.
            b.open_edit()
            a.edit("A")
            b.finish_edit("B")
            lines = b.expect_box(CHANGED_ELSEWHERE)
            assert "AR1" in "\n".join(lines), "B does not show A's change:\n" + "\n".join(lines)
            # A changes record 1 again; B, showing the first change, presses F8.
            a.edit("2")
            pane_b.send("F8")
            b.expect_box(CHANGED_ELSEWHERE)
            a.leave()
            b.leave()
        assert_table_whole(path, ["2AR1", "R2", "R3"])


def refused_header_locks(trace_path):
    """How many attempts at the header lock (byte 1,000,000,000) the trace
    shows refused, and whether one after them succeeded."""
    refused, locked_after = 0, False
    try:
        with open(trace_path, errors="replace") as trace:
            for line in trace:
                if "F_OFD_SETLK" not in line or "F_WRLCK" not in line or "l_start=1000000000" not in line:
                    continue
                if "EAGAIN" in line or "EACCES" in line:
                    refused += 1
                elif line.rstrip().endswith("= 0") and refused:
                    locked_after = True
    except FileNotFoundError:
        pass
    return refused, locked_after


def check_waits_for_a_classic_lock(dorvex):
    """Another xBase program holds the header lock (a classic fcntl lock,
    lockf, on byte 1,000,000,000): F9 waits for it and appends as soon as it
    is let go, within the wait. The program runs under strace, so the test
    sees F9's attempts at the lock refused while it is held, the table still
    as it was then, and the append only after the lock is let go."""
    if shutil.which("strace") is None:
        tmux_harness.skip("strace is not installed")
    with scratch_folder("shared") as directory, tmux_harness.Tmux() as tmux:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
        trace_path = os.path.join(directory, "fcntl.trace")
        tmux.start(tmux_harness.under_strace(["-o", trace_path, "-e", "trace=fcntl", dorvex, path]))
        editor = Editor(tmux)
        tmux_harness.wait_counter(tmux, "1/3")
        with open(path, "r+b") as holder:
            fcntl.lockf(holder, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 1000000000)
            tmux.send("F9")
            tmux_harness.wait_for_screen(tmux.lines, lambda _: refused_header_locks(trace_path)[0] >= 2,
                                         what="F9's attempts at the held lock", settle=False)
            assert tmux_harness.record_counter(tmux.lines()) == "1/3", "F9 did not wait for the lock"
            assert header_count_and_whole_records(path) == (3, 3), "F9 wrote while the lock was held"
            assert not refused_header_locks(trace_path)[1], "F9 took the lock while it was held"
            fcntl.lockf(holder, fcntl.LOCK_UN, 1, 1000000000)
            tmux_harness.wait_counter(tmux, "4/4")
        assert refused_header_locks(trace_path)[1], "the append came without the lock"
        editor.leave()
        assert_table_whole(path, ["R1", "R2", "R3", ""])


def check_failed_write_message_below_the_screen(dorvex):
    """A file size limit of 512 bytes (ulimit -f 1) and a table of 498:
    F9 gets 14 bytes of its record in, then EFBIG. The file is put back,
    and the message is the last two lines, below the final screen's key
    bar: the error, then why and what the file holds."""
    with scratch_folder("shared") as directory, tmux_harness.Tmux() as tmux:
        path = write_dbf(os.path.join(directory, "T.DBF"), [("NAME", 10), ("QTY", 5)],
                         [[f"R{n}".encode(), str(n).encode()] for n in range(1, 26)])
        with open(path, "rb") as file:
            before = file.read()
        assert len(before) == 498
        tmux.start(["sh", "-c", 'ulimit -f 1 && exec "$0" "$1"', dorvex, path])
        tmux_harness.wait_counter(tmux, "1/25")
        tmux.send("F9")
        assert tmux.wait_exit() == 4
        tmux.wait_shell_done()
        lines = [line for line in tmux.lines() if line.strip() and not line.startswith("Pane is dead")]
        assert lines[-2:] == ["Base Error : Write Error", "The file reached its size limit; the file is as it was "
                              "before the command"], "\n".join(lines)
        assert "F1-Help" in lines[-3], "the final screen's key bar is not right above it:\n" + "\n".join(lines)
        assert not any("Base Error" in line for line in lines[:-2]), "\n".join(lines)
        with open(path, "rb") as file:
            assert file.read() == before, "the table changed"


def main():
    tmux_harness.require_tmux()
    dorvex = tmux_harness.argument("dorvex")
    tmux_harness.require_file(dorvex, "the dorvex program")
    missing = missing_tools()
    if missing:
        tmux_harness.skip(missing)
    tmux_harness.run_tests([
        ("two editors: A appends and edits, then B",
         lambda: check_two_editors(dorvex, [("A", "append", ""), ("A", "edit", "AAA"),
                                            ("B", "append", ""), ("B", "edit", "BBB")])),
        ("two editors: B appends and edits, then A",
         lambda: check_two_editors(dorvex, [("B", "append", ""), ("B", "edit", "BBB"),
                                            ("A", "append", ""), ("A", "edit", "AAA")])),
        ("two editors interleaved",
         lambda: check_two_editors(dorvex, [("A", "append", ""), ("B", "append", ""),
                                            ("A", "edit", "AAA"), ("B", "edit", "BBB")])),
        ("python3-dbf appends while dorvex is open", lambda: check_python_dbf_appends_while_open(dorvex)),
        ("no lost update: F8 and an edit of a record changed elsewhere", lambda: check_no_lost_update(dorvex)),
        ("F9 waits for another program's classic lock", lambda: check_waits_for_a_classic_lock(dorvex)),
        ("a failed write: file as before, message below the final screen",
         lambda: check_failed_write_message_below_the_screen(dorvex)),
    ])


if __name__ == "__main__":
    main()
