"""What the real dorvex binary sends to the terminal and asks of the table
for each key, seen with strace: every refresh reaches the terminal in one
write(), the first screen included, which also sends no pass of blanks
before its content; a navigation key costs at most two system calls on the
table (the look at the header's record count, and one read of the records
the redraw shows).

Usage: output_per_key_test.py --dorvex PATH
"""

import os
import re
import shutil

import tmux_harness
from dbf_file import scratch_folder, write_dbf

RECORDS = 1000
# (what, tmux key, text the screen shows once the key is handled, whether
# it is a navigation key)
KEYS = [
    ("PgDn", "NPage", "21/1000", True),
    ("Down", "Down", "22/1000", True),
    ("Up", "Up", "21/1000", True),
    ("F4 to record mode", "F4", "NAME        :", True),
    ("PgDn in record mode", "NPage", "22/1000", True),
    ("F4 to browse mode", "F4", " NAME ", True),
    ("F2", "F2", "Field", False),
    ("Esc closing the window", "Escape", " NAME ", True),
    ("Ctrl-End", "C-End", "1000/1000", True),
    ("PgUp", "PPage", "980/1000", True),
]
TABLE_CALLS = "openat,read,write,pread64,pwrite64,lseek,fstat,newfstatat,fcntl,flock,fdatasync,fsync"

_CALL = re.compile(r'^\d+\s+(\w+)\((\d+)?(.*)\)\s+=\s+(-?\d+)')


def segments(log_path, table_path):
    """Per segment (the first screen, then one per key the program read):
    the sizes of the writes to the terminal, in order, and the number of
    system calls on the table."""
    tty = set()
    table = set()
    result = [([], [0])]
    with open(log_path, errors="replace") as log:
        for line in log:
            match = _CALL.match(line)
            if not match:
                continue
            name, fd, rest, value = match.groups()
            if name == "openat":
                if '"/dev/tty"' in rest:
                    tty.add(int(value))
                elif table_path in rest:
                    table.add(int(value))
            elif fd is not None and int(fd) in tty and int(value) > 0:
                if name == "read":
                    result.append(([], [0]))
                elif name == "write":
                    result[-1][0].append(int(value))
            elif fd is not None and int(fd) in table:
                result[-1][1][0] += 1
    return [(writes, calls[0]) for writes, calls in result]


def check_writes(dorvex):
    with scratch_folder("output") as directory:
        path = os.path.join(directory, "T.DBF")
        write_dbf(path, [("NAME", 8), ("CITY", 20)], [[b"R%04d" % n, b"Oslo"] for n in range(1, RECORDS + 1)])
        log = os.path.join(directory, "strace.log")
        with tmux_harness.Tmux() as tmux:
            tmux.start(tmux_harness.under_strace(["-f", "-o", log, "-e", "trace=" + TABLE_CALLS, dorvex, path]))
            tmux.wait_for_text("1/1000")
            for _, key, shown, _ in KEYS:
                tmux.send(key)
                tmux.wait_for_text(shown)
            tmux.send("F10")
            assert tmux.wait_exit() == 0
        found = segments(log, path)
    # The start-up screen (banner) and the editor's first screen: one
    # write each, about one pass over the screen's 2,000 cells.
    first = found[0][0]
    assert len(first) == 2, f"first screen: writes of {first} bytes"
    assert sum(first) < 7000, f"first screen: {sum(first)} bytes, a pass of blanks before the content?"
    assert len(found) == len(KEYS) + 2, f"{len(found)} segments"  # and F10
    for (what, _, _, navigation), (writes, calls) in zip(KEYS, found[1:]):
        assert len(writes) == 1, f"{what}: writes of {writes} bytes"
        if navigation:
            assert calls <= 2, f"{what}: {calls} system calls on the table"


def main():
    tmux_harness.require_tmux()
    if shutil.which("strace") is None:
        tmux_harness.skip("strace is not installed")
    dorvex = tmux_harness.argument("dorvex")
    tmux_harness.require_file(dorvex, "the dorvex program")
    tmux_harness.run_tests([("one write per refresh, the first screen in one pass, two table calls per key",
                              lambda: check_writes(dorvex))])


if __name__ == "__main__":
    main()
