"""The indexes kept current by the real dorvex binary, on a copy of the xsharp
TEST10K.DBF with its structural TEST10K.CDX (seven tags) and the Clipper
10kSalary.ntx (-Salary) and 10kDate.ntx (Hiredate): an edit of SALARY, its
undo and its redo, F9 and its undo each leave every tag current (dorvex
--check) and XBase::Index reading the .ntx with the record's key as the
record gives it, and so does dorvex --undo of the edit afterwards; F6,
after the edit grew the .cdx, finds every tag current; with another program holding the .ntx's lock the edit waits,
is refused with a box that names the file, and writes nothing (the .cdx's
lock, taken first, given back); an index file rebuilt by another program
(a new file renamed over it) refuses the next change, then takes the one
after; the index files are open for writing only
while the table is: with --read-only every handle on them reads only.

Usage: index_update_test.py --dorvex PATH --fixtures FOLDER
"""

import fcntl
import os
import shutil
import subprocess

import tmux_harness
from dbf_file import scratch_folder

TEN_K = "peers/xsharp/rdd-10k"
FILES = ("TEST10K.DBF", "TEST10K.CDX", "10kSalary.ntx", "10kDate.ntx")
READ_INDEX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "interop", "read_index.pl")
SALARY_FIELD = 10
NTX_LOCK_BYTE = 1000000000
CDX_LOCK_BYTE = 0x7FFFFFFE


class TenKCopy:
    """The table and the indexes it is edited with, copied to a scratch folder."""

    def __init__(self, fixtures):
        source = os.path.join(fixtures, TEN_K)
        if not all(os.path.isfile(os.path.join(source, name)) for name in FILES):
            tmux_harness.skip(f"the TEST10K fixtures are absent ({source})")
        if shutil.which("perl") is None or subprocess.run(["perl", "-MXBase::Index", "-e", "1"]).returncode != 0:
            tmux_harness.skip("XBase::Index (libdbd-xbase-perl) is not installed")
        self._folder = scratch_folder("indexupdate")
        self.paths = {}
        for name in FILES:
            self.paths[name] = os.path.join(self._folder.name, name)
            shutil.copyfile(os.path.join(source, name), self.paths[name])
        self.table = self.paths["TEST10K.DBF"]

    def bytes(self):
        return {name: open(path, "rb").read() for name, path in self.paths.items()}

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._folder.cleanup()
        return False


def ntx_entries(path):
    """{record: key hex} of an index as XBase::Index reads it."""
    run = subprocess.run(["perl", READ_INDEX, path], capture_output=True, text=True, check=True)
    entries = {}
    for line in run.stdout.split("\n"):
        if line.strip():
            record, key = line.split(" ", 1)
            assert int(record) not in entries, f"record {record} is held twice in {path}"
            entries[int(record)] = key
    return entries


def expect_current(dorvex, copy, records):
    """dorvex --check: each of the nine tags current, holding every record."""
    run = subprocess.run([dorvex, "--check", copy.table], capture_output=True, text=True)
    current = [line for line in run.stdout.split("\n") if " is current: holds " in line]
    assert len(current) == 9, run.stdout
    for line in current:
        assert f"holds {records} entries for {records} records" in line, line
    assert "stale" not in run.stdout and "error:" not in run.stdout, run.stdout


def expect_index_window_current(tmux):
    """F6 after a change: every tag's state read through the window, none
    stale or broken (the window reads the files as the change left them)."""
    tmux.send("F6")
    shown = screen(tmux.wait_for_text(" Indexes "))
    for _ in range(3):
        tmux.send("PgDn")
        shown += screen(tmux.wait_for_text(" Indexes "))
    assert shown.count("state: current") >= 9, shown
    assert "stale" not in shown and "broken" not in shown, shown
    tmux.send("Escape")
    tmux.wait_until(lambda rows: " Indexes " not in screen(rows), what="the window to close")


def screen(lines):
    return "\n".join(lines)


def start(tmux, dorvex, copy):
    tmux.start([dorvex, copy.table])
    tmux.wait_for_text("/10000")


def edit_salary(tmux, value):
    tmux.send("Home")
    for _ in range(SALARY_FIELD - 1):
        tmux.send("Right")
    tmux.send("Enter")
    tmux.wait_for_text(" Edit Number ")
    for _ in range(8):
        tmux.send("DC")
    tmux.send_literal(value)
    tmux.send("Enter")


def edit_undo_redo_and_append_keep_every_tag_current(dorvex, fixtures):
    with TenKCopy(fixtures) as copy, tmux_harness.Tmux() as tmux:
        salary = copy.paths["10kSalary.ntx"]
        first = ntx_entries(salary)
        assert len(first) == 10000
        start(tmux, dorvex, copy)
        edit_salary(tmux, "1.25")
        tmux.wait_until(lambda rows: "1.25" in screen(rows), what="the new salary")
        expect_current(dorvex, copy, 10000)
        edited = ntx_entries(salary)
        assert edited[1] != first[1], "record 1's key did not change"
        assert {r: k for r, k in edited.items() if r != 1} == {r: k for r, k in first.items() if r != 1}
        expect_index_window_current(tmux)

        tmux.send("C-u")
        tmux.wait_until(lambda rows: "1.25" not in screen(rows), what="the undo")
        expect_current(dorvex, copy, 10000)
        assert ntx_entries(salary) == first, "the undo did not give record 1 its key back"

        tmux.send("C-r")
        tmux.wait_until(lambda rows: "1.25" in screen(rows), what="the redo")
        expect_current(dorvex, copy, 10000)
        assert ntx_entries(salary) == edited

        tmux.send("F9")
        tmux_harness.wait_counter(tmux, "10001/10001")
        expect_current(dorvex, copy, 10001)
        assert 10001 in ntx_entries(salary), "the new record has no entry"
        tmux.send("C-u")
        tmux_harness.wait_counter(tmux, "10000/10000")
        expect_current(dorvex, copy, 10000)
        assert ntx_entries(salary) == edited, "the undone append left its entry"
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        # The session's last change in effect is the redone edit.
        env = dict(os.environ, XDG_STATE_HOME=tmux_harness.scratch_state_home())
        run = subprocess.run([dorvex, "--undo", "1", copy.table], capture_output=True, text=True, env=env)
        assert run.returncode == 0, run.stdout + run.stderr
        expect_current(dorvex, copy, 10000)
        assert ntx_entries(salary) == first, "--undo did not give record 1 its key back"


def an_index_locked_by_another_program_refuses_the_edit(dorvex, fixtures):
    with TenKCopy(fixtures) as copy, tmux_harness.Tmux() as tmux:
        before = copy.bytes()
        start(tmux, dorvex, copy)
        with open(copy.paths["10kSalary.ntx"], "r+b") as held:
            fcntl.lockf(held, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, NTX_LOCK_BYTE)
            edit_salary(tmux, "2.50")
            shown = screen(tmux.wait_for_text(" INDEX ", timeout=15))
            for text in ("10kSalary.ntx", "Locked by another program"):
                assert text in shown, f"the box does not say {text!r}:\n{shown}"
            with open(copy.paths["TEST10K.CDX"], "r+b") as other:
                fcntl.lockf(other, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, CDX_LOCK_BYTE)  # given back: free
        tmux.send("Escape")
        tmux.wait_until(lambda rows: " INDEX " not in screen(rows), what="the box to close")
        assert copy.bytes() == before, "a refused change wrote to the table or an index"
        tmux.send("F10")
        assert tmux.wait_exit() == 0


def an_index_replaced_meanwhile_refuses_once_then_takes_the_change(dorvex, fixtures):
    with TenKCopy(fixtures) as copy, tmux_harness.Tmux() as tmux:
        salary = copy.paths["10kSalary.ntx"]
        start(tmux, dorvex, copy)
        shutil.copyfile(salary, salary + ".new")
        os.rename(salary + ".new", salary)
        before = copy.bytes()
        edit_salary(tmux, "3.75")
        shown = screen(tmux.wait_for_text("An index file was replaced"))
        assert "nothing written" in shown, shown
        tmux.send("Escape")
        tmux.wait_until(lambda rows: "replaced" not in screen(rows), what="the box to close")
        assert copy.bytes() == before, "a refused change wrote to the table or an index"
        edit_salary(tmux, "3.75")
        tmux.wait_until(lambda rows: "3.75" in screen(rows), what="the new salary")
        expect_current(dorvex, copy, 10000)
        tmux.send("F10")
        assert tmux.wait_exit() == 0


def index_access_modes(pid, path):
    """The access modes (O_RDONLY 0, O_RDWR 2) of the process's handles on path."""
    modes = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.path.realpath(f"/proc/{pid}/fd/{fd}") != os.path.realpath(path):
                continue
            with open(f"/proc/{pid}/fdinfo/{fd}") as info:
                flags = next(line for line in info if line.startswith("flags:"))
        except (FileNotFoundError, StopIteration):
            continue
        modes.append(int(flags.split()[1], 8) & 3)
    return sorted(modes)


def index_files_are_opened_for_writing_only_with_the_table(dorvex, fixtures):
    for options, expected in (([], [0, 2]), (["--read-only"], [0])):
        with TenKCopy(fixtures) as copy, tmux_harness.Tmux() as tmux:
            tmux.start([dorvex, *options, copy.table])
            tmux.wait_for_text("/10000")
            pid = tmux.program_pid()
            for name in ("TEST10K.CDX", "10kSalary.ntx"):
                modes = index_access_modes(pid, copy.paths[name])
                assert modes == expected, f"{options}: {name} is open with modes {modes}, not {expected}"
            tmux.send("F10")
            assert tmux.wait_exit() == 0


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    fixtures = tmux_harness.argument("fixtures") or ""
    tmux_harness.run_tests([
        ("an edit, its undo and redo, F9 and its undo keep every tag current",
         lambda: edit_undo_redo_and_append_keep_every_tag_current(dorvex, fixtures)),
        ("an index locked by another program: the edit waits and is refused",
         lambda: an_index_locked_by_another_program_refuses_the_edit(dorvex, fixtures)),
        ("an index replaced meanwhile refuses one change, then takes the next",
         lambda: an_index_replaced_meanwhile_refuses_once_then_takes_the_change(dorvex, fixtures)),
        ("the index files are open for writing only with the table",
         lambda: index_files_are_opened_for_writing_only_with_the_table(dorvex, fixtures)),
    ])


if __name__ == "__main__":
    main()
