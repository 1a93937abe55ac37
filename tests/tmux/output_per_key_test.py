"""What the real dorvex binary sends to the terminal for each key, seen
with strace: every refresh reaches the terminal in one write(), the first
screen included, which also sends no pass of blanks before its content.

Usage: output_per_key_test.py --dorvex PATH
"""

import os
import re
import shutil

import tmux_harness
from dbf_file import scratch_folder, write_dbf

RECORDS = 1000
# (what, tmux key, text the screen shows once the key is handled)
KEYS = [
    ("PgDn", "NPage", "21/1000"),
    ("Down", "Down", "22/1000"),
    ("F4 to record mode", "F4", "NAME        :"),
    ("F4 to browse mode", "F4", " NAME "),
    ("F2", "F2", "Field"),
    ("Esc closing the window", "Escape", " NAME "),
    ("Ctrl-End", "C-End", "1000/1000"),
]

_CALL = re.compile(r'^\d+\s+(\w+)\((\d+)?(.*)\)\s+=\s+(-?\d+)')


def segments(log_path):
    """Per segment (the first screen, then one per key the program read):
    the sizes of the writes to the terminal, in order."""
    tty = set()
    result = [[]]
    with open(log_path, errors="replace") as log:
        for line in log:
            match = _CALL.match(line)
            if not match:
                continue
            name, fd, rest, value = match.groups()
            if name == "openat" and '"/dev/tty"' in rest:
                tty.add(int(value))
            elif fd is not None and int(fd) in tty and int(value) > 0:
                if name == "read":
                    result.append([])
                elif name == "write":
                    result[-1].append(int(value))
    return result


def check_writes(dorvex):
    with scratch_folder("output") as directory:
        path = os.path.join(directory, "T.DBF")
        write_dbf(path, [("NAME", 8), ("CITY", 20)], [[b"R%04d" % n, b"Oslo"] for n in range(1, RECORDS + 1)])
        log = os.path.join(directory, "strace.log")
        with tmux_harness.Tmux() as tmux:
            tmux.start(["strace", "-f", "-o", log, "-e", "trace=openat,read,write", dorvex, path])
            tmux.wait_for_text("1/1000")
            for _, key, shown in KEYS:
                tmux.send(key)
                tmux.wait_for_text(shown)
            tmux.send("F10")
            assert tmux.wait_exit() == 0
        found = segments(log)
    # The start-up screen (banner) and the editor's first screen: one
    # write each, about one pass over the screen's 2,000 cells.
    first = found[0]
    assert len(first) == 2, f"first screen: writes of {first} bytes"
    assert sum(first) < 7000, f"first screen: {sum(first)} bytes, a pass of blanks before the content?"
    for (what, _, _), writes in zip(KEYS, found[1:]):
        assert len(writes) == 1, f"{what}: writes of {writes} bytes"


def main():
    tmux_harness.require_tmux()
    if shutil.which("strace") is None:
        tmux_harness.skip("strace is not installed")
    dorvex = tmux_harness.argument("dorvex")
    tmux_harness.require_file(dorvex, "the dorvex program")
    tmux_harness.run_tests([("one write per refresh, the first screen in one pass", lambda: check_writes(dorvex))])


if __name__ == "__main__":
    main()
