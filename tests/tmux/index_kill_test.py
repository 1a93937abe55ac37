"""kill -9 in the middle of a change to an indexed table: the real dorvex
binary in tmux under strace, which kills it (SIGKILL) at one lock, write or
commit system call of a key edit, an F9, the undo (Ctrl-U) of a key edit or
an F8 where a tag is FOR !Deleted() - at each of them in turn - on a copy
of an xsharp fixture: Visual FoxPro's customers table with its structural
Customers.CDX (CITY of record 6 made "London"), a Clipper customer table
with its two .ntx files beside it (LASTNAME of record 4 made "Baker", which
one of its keys uses; record 4 marked deleted, which both tags' FOR leaves
out), or TEST10K.DBF with its TEST10K.CDX and two .ntx files (CITY of
record 2 made "Springfield", which splits full nodes: the index file
grows). The journal is on (the default, in a scratch XDG_STATE_HOME).

Afterwards the table must open in dorvex, which finishes from the journal a
change it holds. Then the table and every index are each byte for byte
either as before the command or as a run without a kill leaves them (an
index left as before under a changed table only when the open said so and
dorvex --check names it stale; never partly written); python3-dbfread and
Perl's XBase read the same records; XBase::Index and a walk of the pages
read every tag alike, without a fault; dorvex --check finds what it finds
before or after the command, never a broken index; and dorvex --history
says an edit or F9 holds exactly when the table shows it.

The calls are found by a first run under strace without the kill, as
kill_test.py finds them (its watched_calls): every fcntl, pwrite64,
ftruncate, fallocate, fdatasync and fsync on the descriptors the table and
its index files are open for writing on, and every write and commit on the
journal's, from the command's last key on.

With --failing, each of those calls but the locks fails instead (ENOSPC for
a write, EIO for a commit), the program going on (a box) or ending with
its Write Error: then nothing may be left stale - every file is as before
the command, or all as after it.

Usage: index_kill_test.py --dorvex PATH --fixtures FOLDER --table cdx|ntx|10k --command edit|f9|undo|f8
                          [--failing]
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import time

import index_files
import tmux_harness
from dbf_file import scratch_folder
from indexed_tables import (CLIPPER_CUSTOMERS, CUSTOMERS, TEST10K, IndexedCopy, box_shown, check_findings,
                            go_to_record, opens_and_says, screen, table_readers_agree)
from kill_test import KILLED_STATUS, state_env, watched_calls

# Not write(2): the terminal's output goes through it, as many calls as the
# screen's timing makes, which would make the count of its calls differ
# between runs.
WATCHED = ("fcntl", "pwrite64", "ftruncate", "fallocate", "fdatasync", "fsync")
# (fixture, the table's encoding, its record count, the edit: record, field
# number, length, typed)
TABLES = {"cdx": (CUSTOMERS, "cp1252", 91, (6, 6, 15, "London")),
          "ntx": (CLIPPER_CUSTOMERS, "latin-1", 20, (4, 3, 10, "Baker")),
          "10k": (TEST10K, "latin-1", 10000, (2, 4, 30, "Springfield"))}
WORKERS = 6


def first_screen(tmux, count):
    tmux_harness.wait_counter(tmux, f"1/{count}")


def type_command(tmux, table, command):
    """Everything of the command but its last key; returns that key. An
    undo's keys are the whole edit first (not killed: the kill counts on
    past its calls), then Ctrl-U."""
    record, field, length, typed = TABLES[table][3]
    if command == "f9":
        return "F9"
    if command == "f8":
        go_to_record(tmux, record)
        return "F8"
    if command == "undo":
        tmux.send(type_command(tmux, table, "edit"))
        lines = tmux.wait_until(lambda rows: "Edit String" not in screen(rows), what="the edit")
        assert box_shown(lines) is None, f"the edit was refused: {box_shown(lines)}"
        return "C-u"
    go_to_record(tmux, record)
    tmux.send("Home")
    for _ in range(field - 1):
        tmux.send("Right")
    tmux.send("Enter")
    tmux.wait_for_text("Edit String")
    tmux.send("Home")
    for _ in range(length):
        tmux.send("DC")
    tmux.send_literal(typed)
    tmux.wait_until(lambda rows: typed in screen(rows), what="the typed value")
    return "Enter"


def log_lines(path):
    with open(path) as file:
        return file.read()


def traced_run(dorvex, fixtures, table, command, directory):
    """The command once under strace, without a kill: its calls (those
    logged before the command's last key left out), the files before that
    key and after the command."""
    fixture, _, count, _ = TABLES[table]
    copy = IndexedCopy(fixtures, fixture, folder=directory)
    files = {copy.table: "table", **{copy.path(name): name for name in fixture.written}}
    log_path = os.path.join(directory, "strace.log")
    with tmux_harness.Tmux() as tmux:
        tmux.start(["strace", "-o", log_path, "-e", "trace=openat," + ",".join(WATCHED), *copy.command(dorvex)],
                   env=state_env(directory))
        first_screen(tmux, count)
        last_key = type_command(tmux, table, command)
        # The calls so far, once the log stops growing: the program waits
        # for the key.
        before = None
        while True:
            time.sleep(0.3)
            now = len(watched_calls(log_lines(log_path), files, WATCHED))
            if now == before:
                break
            before = now
        unchanged = copy.files()
        tmux.send(last_key)
        lines = tmux.wait_until(lambda rows: box_shown(rows) or copy.files()[fixture.table] != unchanged[fixture.table],
                                what="the change")
        assert box_shown(lines) is None, f"the {command} was refused: {box_shown(lines)}"
        tmux.send("F10")
        assert tmux.wait_exit() == 0, tmux.text()
    calls = watched_calls(log_lines(log_path), files, WATCHED)[before:]
    return calls, unchanged, copy.files()


def failed_or_killed(tmux, failing):
    """After the command's last key: the status the program was killed
    with; or, where the call failed instead, what it said (a box, the
    program going on; or the lines below its last screen, the program ended)."""
    if not failing:
        return tmux.wait_exit(), ""
    try:
        lines = tmux.wait_until(lambda rows: box_shown(rows) or tmux.info("#{pane_dead}") == "1", timeout=3,
                                what="the failure told")
    except AssertionError:
        lines = tmux.lines()  # the program went on and said nothing
    box = box_shown(lines)
    if tmux.info("#{pane_dead}") != "1":
        if box:
            tmux.send("Escape")
        tmux.send("F10")
        return tmux.wait_exit(), box or "nothing said"
    status = tmux.wait_exit()
    tmux.wait_shell_done()
    below = [line for line in tmux.lines() if line.strip() and not line.startswith("Pane is dead")]
    return status, " / ".join(below[-2:])


def killed_run(dorvex, fixtures, table, command, call, original, clean, failing=False):
    """One run killed at call, or with call failing (ENOSPC for a write or
    a size change, EIO for a commit) where failing: checks what it leaves."""
    name, number, shown = call
    fixture, encoding, count, _ = TABLES[table]
    with scratch_folder("index-kill") as directory:
        copy = IndexedCopy(fixtures, fixture, folder=directory)
        env = state_env(directory)
        effect = f"error={'EIO' if name in ('fdatasync', 'fsync') else 'ENOSPC'}" if failing else "signal=SIGKILL"
        with tmux_harness.Tmux() as tmux:
            tmux.start(["strace", "-o", "/dev/null", "-e", f"trace={name}",
                        "-e", f"inject={name}:{effect}:when={number}", *copy.command(dorvex)], env=env)
            first_screen(tmux, count)
            tmux.send(type_command(tmux, table, command))
            status, told = failed_or_killed(tmux, failing)
        if failing:
            assert status in (0, 4), f"{shown} failed: dorvex ended with {status}: {told}"
            shown = f"{shown} failing (status {status}, {told!r})"
        else:
            assert status == KILLED_STATUS, f"not killed at {shown} (status {status})"
        message = opens_and_says(copy.command(dorvex), env)
        now = copy.files()
        states = {}
        for file in now:
            states[file] = "before" if now[file] == original[file] else "after" if now[file] == clean[file] else None
            assert states[file], f"killed at {shown}, reopened: {file} is neither as before the command nor as after"
        state = states[fixture.table]
        # An index left as before under a changed table is stale: the open
        # must have said so, and --check must name it.
        left_stale = [file for file in fixture.written if states[file] != state and original[file] != clean[file]]
        assert not (failing and left_stale), f"{shown}: {left_stale} left {states[left_stale[0]]}, the table {state}"
        for file in left_stale:
            assert file in message, f"killed at {shown}, reopened: {file} left {states[file]}, not said: {message!r}"
        records = table_readers_agree(copy.table, encoding)
        assert len(records) == count + (command == "f9" and state == "after"), f"killed at {shown}: {len(records)}"
        for written in fixture.written:
            index = index_files.read_index(copy.path(written), fixture.trails)
            for tag in index.tags:
                assert not tag.faults, f"killed at {shown}: {written} tag {tag.name}: {tag.faults}"
                theirs = index_files.xbase_entries(copy.path(written), tag.name if index.kind == "cdx" else None)
                ours = tag.entries
                if index.kind == "cdx":
                    theirs = [(index_files.character_key(key), record) for key, record in theirs]
                    ours = [(index_files.character_key(key), record) for key, record in ours]
                assert ours == theirs, f"killed at {shown}: {written} tag {tag.name}: the readers disagree"
        findings, check_status, text = check_findings(dorvex, copy.table)
        assert " error: " not in text, f"killed at {shown}: --check finds an error:\n{text}"
        for file in left_stale:
            assert any(file in line and "is stale" in line for line in findings), \
                f"killed at {shown}: {file} left {states[file]}, --check does not name it stale:\n{text}"
        history = subprocess.run([dorvex, "--history", copy.table], capture_output=True, text=True, timeout=30,
                                 env=dict(os.environ, **env))
        assert history.returncode == 0, history.stdout + history.stderr
        entries = [line for line in history.stdout.splitlines() if line.startswith("#")]
        if command != "undo" and state == "before":
            assert not entries or entries[0].endswith("[not written]"), history.stdout
        elif command != "undo":
            assert entries and entries[0].endswith("[holds]"), history.stdout
        outcome = f"{shown} -> {state}" + (f" but {left_stale} stale" if left_stale else "")
        return (f"{outcome}, message {message!r}, journal {entries[0] if entries else 'no entry'}",
                state if not left_stale else None, findings, check_status)


def check_kills(dorvex, fixtures, table, command, failing=False):
    fixture = TABLES[table][0]
    with scratch_folder("index-kill") as directory:
        for folder in ("before", "traced"):
            os.makedirs(os.path.join(directory, folder))
        calls, original, clean = traced_run(dorvex, fixtures, table, command, os.path.join(directory, "traced"))
        for name, data in original.items():
            with open(os.path.join(directory, "before", name), "wb") as file:
                file.write(data)
        expected_findings = {"before": check_findings(dorvex, os.path.join(directory, "before", fixture.table))[:2],
                             "after": check_findings(dorvex, os.path.join(directory, "traced", fixture.table))[:2]}
    changed = [name for name in fixture.written if clean[name] != original[name]]
    assert changed, f"the {command} wrote no index file"
    for name in changed:
        assert any(call[2].startswith(name + " pwrite64") for call in calls), f"no write on {name} seen: {calls}"
        assert any(call[2].startswith(name + " fcntl") for call in calls), f"{name} was written without its lock"
    assert any(call[2].startswith("journal ") for call in calls), f"the {command} wrote no journal entry: {calls}"
    if failing:
        calls = [call for call in calls if call[0] != "fcntl"]
    print(f"  {len(calls)} calls; index files written: {changed}")
    states = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
        for outcome, state, findings, status in pool.map(
                lambda call: killed_run(dorvex, fixtures, table, command, call, original, clean, failing), calls):
            print("  " + outcome)
            states.add(state)
            assert state is None or (findings, status) == expected_findings[state], \
                f"{outcome}: --check does not find what it finds {state} the command"
    assert {"before", "after"} <= states or failing and "before" in states, f"every run left the files {states}"


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    fixtures = tmux_harness.argument("fixtures") or ""
    table, command = tmux_harness.argument("table"), tmux_harness.argument("command")
    failing = "--failing" in sys.argv
    if shutil.which("strace") is None:
        tmux_harness.skip("strace is not installed")
    missing = index_files.xbase_missing()
    if missing:
        tmux_harness.skip(missing)
    what = "each write and commit failing" if failing else "kill -9 at each lock, write and commit"
    tmux_harness.run_tests([(f"{what} of {command} on the {table} table",
                             lambda: check_kills(dorvex, fixtures, table, command, failing))])


if __name__ == "__main__":
    main()
