"""A file system that takes no locks (ENOLCK, as on some network mounts):
the real dorvex binary in tmux under strace, which fails every lock call
(fcntl from the first F_OFD_SETLK on) with ENOLCK. The first command that
writes says so once, the writes go on unlocked and reach the file, a
second command says nothing more, and F3 shows that no locks are held.

The first lock call is found by a first run under strace without the
failure.

Usage: no_locks_test.py --dorvex PATH
"""

import os
import re
import shutil

import tmux_harness
from dbf_file import scratch_folder
from shared_tables import assert_readers_agree, make_table, missing_tools

TRACED_ENV = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
NOTICE = "This file system takes no locks:"


def first_lock_call(dorvex, directory):
    """strace's number of the first lock call (fcntl F_OFD_SETLK) of an F8."""
    path = make_table(os.path.join(directory, "FIRST.DBF"), ["R1", "R2"])
    log = os.path.join(directory, "strace.log")
    env = dict(TRACED_ENV, XDG_STATE_HOME=os.path.join(directory, "state"))
    with tmux_harness.Tmux() as tmux:
        tmux.start(["strace", "-o", log, "-e", "trace=fcntl", dorvex, path], env=env)
        tmux_harness.wait_counter(tmux, "1/2")
        tmux.send("F8")
        tmux.wait_for_text("Deleted")
        tmux.send("F10")
        assert tmux.wait_exit() == 0, tmux.text()
    with open(log) as file:
        calls = [line for line in file if line.startswith("fcntl(")]
    locks = [number for number, line in enumerate(calls, 1) if re.search(r"F_OFD_SETLKW?,", line)]
    assert locks, f"no lock call: {calls}"
    return locks[0]


def check_no_locks(dorvex):
    with scratch_folder("nolocks") as directory:
        first = first_lock_call(dorvex, directory)
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2"])
        env = dict(TRACED_ENV, XDG_STATE_HOME=os.path.join(directory, "state"))
        with tmux_harness.Tmux() as tmux:
            tmux.start(["strace", "-o", "/dev/null", "-e", "trace=fcntl",
                        "-e", f"inject=fcntl:error=ENOLCK:when={first}+", dorvex, path], env=env)
            tmux_harness.wait_counter(tmux, "1/2")
            tmux.send("F8")
            screen = "\n".join(tmux.wait_for_text(NOTICE))
            assert "other programs may overwrite changes" in screen, screen
            tmux.send("Escape")
            tmux.wait_until(lambda rows: NOTICE not in "\n".join(rows), what="the notice closed")
            tmux.send("Down")
            tmux_harness.wait_counter(tmux, "2/2")
            tmux.send("F8")
            tmux.wait_for_text("Deleted")
            assert NOTICE not in tmux.text(), "said twice:\n" + tmux.text()
            tmux.send("F3")
            screen = "\n".join(tmux.wait_for_text(" Base Info "))
            assert "Locks        :  none (refused)" in screen, screen
            tmux.send("Escape")
            tmux.send("F10")
            assert tmux.wait_exit() == 0, tmux.text()
        assert assert_readers_agree(path) == [], "both records deleted, unlocked"


def main():
    tmux_harness.require_tmux()
    dorvex = tmux_harness.argument("dorvex")
    tmux_harness.require_file(dorvex, "the dorvex program")
    if shutil.which("strace") is None:
        tmux_harness.skip("strace is not installed")
    missing = missing_tools()
    if missing:
        tmux_harness.skip(missing)
    tmux_harness.run_tests([("locks refused: said once, written unlocked, shown in F3", lambda: check_no_locks(dorvex))])


if __name__ == "__main__":
    main()
