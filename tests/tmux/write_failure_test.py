"""What a failed write says: the real dorvex binary in tmux under strace,
which fails the write of an F8 with EIO (the journal off, so that the
table's write is the first pwrite64). Below the final screen, after "Base
Error : Write Error", a second line says why and what the file holds: as it
was before the command when putting it back worked, or which bytes may hold
part of the change when the writes that put it back failed too.

Usage: write_failure_test.py --dorvex PATH
"""

import os
import shutil

import tmux_harness
from dbf_file import scratch_folder, write_dbf

TRACED_ENV = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}

# strace's when= for the failed pwrite64 calls, and the second line.
CASES = [
    ("the write fails, putting back works", "1", "Input/output error; the file is as it was before the command"),
    ("every write fails", "1+",
     "Input/output error; not put back: bytes 65-65 may hold the change"),
]


def check_case(dorvex, when, expected):
    with scratch_folder("write_failure") as directory, tmux_harness.Tmux() as tmux:
        path = write_dbf(os.path.join(directory, "T.DBF"), [("NAME", 10)], [[b"R1"], [b"R2"]])
        with open(path, "rb") as file:
            before = file.read()
        tmux.start(["strace", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                    f"inject=pwrite64:error=EIO:when={when}", dorvex, "--no-journal", path], env=TRACED_ENV)
        tmux_harness.wait_counter(tmux, "1/2")
        tmux.send("F8")
        assert tmux.wait_exit() == 4, tmux.text()
        tmux.wait_shell_done()
        lines = [line for line in tmux.lines() if line.strip() and not line.startswith("Pane is dead")]
        assert lines[-2:] == ["Base Error : Write Error", expected], "\n".join(lines)
        with open(path, "rb") as file:
            assert file.read() == before, "the table changed (no write reached it)"


def main():
    tmux_harness.require_tmux()
    dorvex = tmux_harness.argument("dorvex")
    tmux_harness.require_file(dorvex, "the dorvex program")
    if shutil.which("strace") is None:
        tmux_harness.skip("strace is not installed")
    tmux_harness.run_tests([(name, lambda when=when, expected=expected: check_case(dorvex, when, expected))
                            for name, when, expected in CASES])


if __name__ == "__main__":
    main()
