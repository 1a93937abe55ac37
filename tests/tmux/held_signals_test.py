"""A hang-up or a kill in the middle of an append: the real dorvex binary in
tmux under strace, which sends SIGHUP or SIGTERM on entry to each fdatasync
of an F9 in turn (the journal's and the table's). The signal waits until
the append's writes are done: the program then ends by it, and the table
holds the appended record, counted and live, as python3-dbfread,
python3-dbf and ogrinfo read it; dorvex then opens it and appends again.

The fdatasync calls are found by a first run under strace without a signal.

Usage: held_signals_test.py --dorvex PATH
"""

import concurrent.futures
import os
import re
import shutil
import signal

import tmux_harness
from dbf_file import scratch_folder
from shared_tables import assert_readers_agree, header_count_and_whole_records, make_table, missing_tools

# LeakSanitizer cannot run under ptrace: a sanitizer build is traced
# without it.
TRACED_ENV = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
ORIGINAL = ["R1", "R2", "R3"]


def state_env(directory):
    return dict(TRACED_ENV, XDG_STATE_HOME=os.path.join(directory, "state"))


def commits_of_f9(dorvex):
    """The numbers (as strace's when= counts them) of the fdatasync calls an
    F9 makes."""
    with scratch_folder("held") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ORIGINAL)
        log = os.path.join(directory, "strace.log")
        with tmux_harness.Tmux() as tmux:
            tmux.start(["strace", "-o", log, "-e", "trace=fdatasync", dorvex, path], env=state_env(directory))
            tmux_harness.wait_counter(tmux, "1/3")
            tmux.send("F9")
            tmux_harness.wait_counter(tmux, "4/4")
            tmux.send("F10")
            assert tmux.wait_exit() == 0, tmux.text()
        with open(log) as file:
            return list(range(1, sum(1 for line in file if re.match(r"fdatasync\(", line)) + 1))


def appends_again(dorvex, path, env):
    """dorvex opens the table and F9 appends a fifth record."""
    with tmux_harness.Tmux() as tmux:
        tmux.start([dorvex, path], env=env)
        tmux_harness.wait_counter(tmux, "1/4")
        tmux.send("F9")
        tmux_harness.wait_counter(tmux, "5/5")
        tmux.send("F10")
        assert tmux.wait_exit() == 0, tmux.text()


def signalled_run(dorvex, signal_name, number):
    with scratch_folder("held") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ORIGINAL)
        env = state_env(directory)
        with tmux_harness.Tmux() as tmux:
            tmux.start(["strace", "-o", "/dev/null", "-e", "trace=fdatasync",
                        "-e", f"inject=fdatasync:signal={signal_name}:when={number}", dorvex, path], env=env)
            tmux_harness.wait_counter(tmux, "1/3")
            tmux.send("F9")
            status = tmux.wait_exit()
        shown = f"{signal_name} at fdatasync {number}"
        expected = 128 + getattr(signal, signal_name)
        assert status == expected, f"{shown}: exit status {status}, not {expected}"
        count, whole = header_count_and_whole_records(path)
        assert count == whole == 4, f"{shown}: the header counts {count}, the file holds {whole}"
        live = assert_readers_agree(path)
        assert live == ORIGINAL + [""], f"{shown}: records {live}"
        appends_again(dorvex, path, env)
        return f"{shown} -> records {live}, appended again"


def check_signals(dorvex):
    commits = commits_of_f9(dorvex)
    assert len(commits) >= 3, f"F9 made {len(commits)} fdatasync calls"
    runs = [(name, number) for name in ("SIGHUP", "SIGTERM") for number in commits]
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(runs)) as pool:
        for outcome in pool.map(lambda run: signalled_run(dorvex, *run), runs):
            print("  " + outcome)


def main():
    tmux_harness.require_tmux()
    dorvex = tmux_harness.argument("dorvex")
    tmux_harness.require_file(dorvex, "the dorvex program")
    if shutil.which("strace") is None:
        tmux_harness.skip("strace is not installed")
    missing = missing_tools()
    if missing:
        tmux_harness.skip(missing)
    tmux_harness.run_tests([("SIGHUP and SIGTERM at each commit of F9 wait for the append's end",
                             lambda: check_signals(dorvex))])


if __name__ == "__main__":
    main()
