"""kill -9 in the middle of a change: the real dorvex binary in tmux under
strace, which kills it (SIGKILL) at one write or lock system call of an
edit, an F8 or an F9 on a table made by python3-dbf - at each of them in
turn, the journal on (the default, in a scratch XDG_STATE_HOME). Afterwards
the table must open in dorvex (which finishes a change the journal holds
and the table does not), and python3-dbfread, python3-dbf and ogrinfo must
read the same records from it, before and after that open: the state before
the change or the one after; the header's count is never above the records
the file holds; and the journal agrees with the table (dorvex --history:
the change holds when the table has it, and is not listed or not written
when it does not); and dorvex --check then finds the table clean.

The calls are found by a first run under strace without the kill: every
fcntl (the locks), pwrite64 and fdatasync on the table's descriptor, and
every pwrite64 and fdatasync on the journal's, while the command runs,
numbered as strace counts them.

Usage: kill_test.py --dorvex PATH --command edit|f8|f9
"""

import concurrent.futures
import os
import re
import shutil
import subprocess

import tmux_harness
from dbf_file import scratch_folder
from shared_tables import (assert_readers_agree, header_count_and_whole_records, make_table, missing_tools,
                           opens_in_dorvex)

WATCHED = ("fcntl", "pwrite64", "fdatasync")
KILLED_STATUS = 128 + 9
# LeakSanitizer cannot run under ptrace: a sanitizer build is traced
# without it.
TRACED_ENV = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
ORIGINAL = ["R1", "R2", "R3"]
# The records a reader may list after the kill: as before, or as after.
OUTCOMES = {"edit": [ORIGINAL, ["KR1", "R2", "R3"]], "f8": [ORIGINAL, ["R2", "R3"]], "f9": [ORIGINAL, ORIGINAL + [""]]}


def run_command(tmux, command):
    """Types the command's keys into dorvex showing record 1 of 3."""
    if command == "edit":
        tmux.send("Enter")
        tmux.wait_for_text(" Edit String ")
        tmux.send_literal("K")
        tmux.send("Enter")
    else:
        tmux.send(command.upper())


def table_calls(log, path):
    """(syscall, n, shown) for each watched call on the table's descriptor
    and each write and commit on the journal's, n counting that syscall's
    calls from the start, as strace's when= does."""
    return watched_calls(log, {path: "table"}, WATCHED)


def watched_calls(log, files, watched):
    """(syscall, n, shown) for each call named in watched on a descriptor
    that one of files ({path: label}) was opened for writing on, and each
    one but fcntl on the journal's; n counts that syscall's calls from the
    start of the log, as strace's when= does. A descriptor number opened
    again for another file is no longer watched."""
    opened = re.compile(r'openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]*)[^)]*\) = (\d+)')
    descriptors = {}
    seen = {name: 0 for name in watched}
    calls = []
    for line in log.splitlines():
        found = opened.search(line)
        if found:
            path, flags, descriptor = found.groups()
            what = None
            if "O_RDWR" in flags or "O_WRONLY" in flags:
                what = files.get(path) or ("journal" if path.endswith(".journal") else None)
            if what:
                descriptors[descriptor] = what
            else:
                descriptors.pop(descriptor, None)
        name = line.split("(", 1)[0]
        if name not in seen:
            continue
        seen[name] += 1
        descriptor = re.match(rf"{name}\((\d+)[,)]", line)
        what = descriptors.get(descriptor.group(1)) if descriptor else None
        if what and (what != "journal" or name != "fcntl"):
            calls.append((name, seen[name], f"{what} {line.strip()}"))
    return calls


def journal_agrees(dorvex, path, env, live, command):
    """dorvex --history: the newest change holds when the table shows it;
    otherwise it is not listed or was not written."""
    result = subprocess.run([dorvex, "--history", path], capture_output=True, text=True, timeout=30,
                            env=dict(os.environ, **env))
    assert result.returncode == 0, result.stdout + result.stderr
    entries = [line for line in result.stdout.splitlines() if line.startswith("#")]
    if live == ORIGINAL:
        assert not entries or entries[0].endswith("[not written]"), result.stdout
    else:
        assert entries and entries[0].endswith("[holds]"), result.stdout
    return entries[0] if entries else "no entry"


def state_env(directory):
    return dict(TRACED_ENV, XDG_STATE_HOME=os.path.join(directory, "state"))


def traced_run(dorvex, command, directory):
    """The command once under strace, without a kill: its table calls."""
    path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
    log_path = os.path.join(directory, "strace.log")
    with tmux_harness.Tmux() as tmux:
        tmux.start(["strace", "-o", log_path, "-e", "trace=openat," + ",".join(WATCHED), dorvex, path],
                   env=state_env(directory))
        tmux_harness.wait_counter(tmux, "1/3")
        run_command(tmux, command)
        if command == "f9":
            tmux_harness.wait_counter(tmux, "4/4")
        else:
            tmux.wait_until(lambda rows: " Edit String " not in "\n".join(rows) and
                            ("K" in rows[2] + rows[3] or "Deleted" in rows[0]), what="the change")
        tmux.send("F10")
        assert tmux.wait_exit() == 0, tmux.text()
    with open(log_path) as file:
        return table_calls(file.read(), path)


def killed_run(dorvex, command, call):
    name, number, shown = call
    with scratch_folder("kill") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
        env = state_env(directory)
        with tmux_harness.Tmux() as tmux:
            tmux.start(["strace", "-o", "/dev/null", "-e", f"trace={name}",
                        "-e", f"inject={name}:signal=SIGKILL:when={number}", dorvex, path], env=env)
            tmux_harness.wait_counter(tmux, "1/3")
            run_command(tmux, command)
            status = tmux.wait_exit()
        assert status == KILLED_STATUS, f"not killed at {shown} (status {status})"
        count, whole = header_count_and_whole_records(path)
        assert count <= whole, f"killed at {shown}: the header counts {count}, the file holds {whole}"
        live = assert_readers_agree(path)
        assert live in OUTCOMES[command], f"killed at {shown}: records {live}"
        message = opens_in_dorvex(dorvex, path, env)
        count, whole = header_count_and_whole_records(path)
        assert count == whole, f"killed at {shown}, reopened: the header counts {count}, the file holds {whole}"
        live = assert_readers_agree(path)
        assert live in OUTCOMES[command], f"killed at {shown}, reopened: records {live}"
        entry = journal_agrees(dorvex, path, env, live, command)
        check = subprocess.run([dorvex, "--check", path], capture_output=True, text=True, timeout=30)
        assert check.returncode == 0, f"killed at {shown}, reopened: --check says\n{check.stdout}"
        return f"{shown} -> records {live}, message {message!r}, journal {entry}, --check clean"


def check_kills(dorvex, command):
    with scratch_folder("kill") as directory:
        calls = traced_run(dorvex, command, directory)
    locks = [call for call in calls if call[0] == "fcntl"]
    writes = [call for call in calls if call[0] != "fcntl"]
    assert len(locks) == 2 and writes, f"the {command} made no lock and write calls: {calls}"
    journal_calls = [call for call in writes if call[2].startswith("journal ")]
    assert len(journal_calls) >= 2, f"the {command} wrote no journal entry: {calls}"
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(calls)) as pool:
        for outcome in pool.map(lambda call: killed_run(dorvex, command, call), calls):
            print("  " + outcome)


def main():
    tmux_harness.require_tmux()
    dorvex = tmux_harness.argument("dorvex")
    command = tmux_harness.argument("command")
    tmux_harness.require_file(dorvex, "the dorvex program")
    if shutil.which("strace") is None:
        tmux_harness.skip("strace is not installed")
    missing = missing_tools()
    if missing:
        tmux_harness.skip(missing)
    tmux_harness.run_tests([(f"kill -9 at each lock and write call of {command}", lambda: check_kills(dorvex, command))])


if __name__ == "__main__":
    main()
