#!/usr/bin/python3
"""What the editor sends to the terminal and asks of the table per key.

Runs the real program under strace inside a private tmux server, on a table
of 1000 records made by session_bench, types a fixed set of keys and
counts, for the first screen and after each key, the write() calls and
bytes that reach the terminal and the system calls made on the table file.

    bench/terminal_output.py BUILD_DIR [FOLDER]

Needs tmux and strace; not run by CI.
"""

import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "tmux"))
import tmux_harness  # noqa: E402

KEYS = [("PgDn", "NPage"), ("Down", "Down"), ("F4 (record mode)", "F4"), ("F4 (browse mode)", "F4"),
        ("F2 (fields window)", "F2"), ("Esc (window closed)", "Escape"), ("Up", "Up")]

CALL = re.compile(r'^(\d+)\s+(\w+)\((\d+)?(.*)\)\s+=\s+(-?\d+)')


def segments(log_path, table_path):
    """Per segment (first screen, then one per key read): writes, bytes, table calls."""
    tty = set()
    table = set()
    result = [{"writes": 0, "bytes": 0, "table": {}}]
    with open(log_path, errors="replace") as log:
        for line in log:
            match = CALL.match(line)
            if not match:
                continue
            _, name, fd, rest, value = match.groups()
            value = int(value)
            if name == "openat":
                if '"/dev/tty"' in rest:
                    tty.add(value)
                elif table_path in rest:
                    table.add(value)
                continue
            if fd is None:
                continue
            fd = int(fd)
            if fd in tty and name == "read" and value > 0:
                result.append({"writes": 0, "bytes": 0, "table": {}})
            elif fd in tty and name == "write" and value > 0:
                result[-1]["writes"] += 1
                result[-1]["bytes"] += value
            elif fd in table:
                calls = result[-1]["table"]
                calls[name] = calls.get(name, 0) + 1
    return result


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(tempfile.gettempdir(), "dorvex-bench")
    table = subprocess.run([os.path.join(build, "bench", "session_bench"), "make", folder, "1000"],
                           check=True, capture_output=True, text=True).stdout.strip()
    work = tempfile.mkdtemp(prefix="dorvex-output-")
    copy = os.path.join(work, "T.DBF")
    with open(table, "rb") as source, open(copy, "wb") as target:
        target.write(source.read())
    log = os.path.join(work, "strace.log")
    with tmux_harness.Tmux() as tmux:
        tmux.start(["strace", "-f", "-o", log, "-e", "trace=openat,read,write,pread64,lseek,fcntl,fdatasync",
                    os.path.join(build, "dorvex"), copy])
        tmux.wait_for_text("F1-Help")
        for _, key in KEYS:
            tmux.send(key)
            tmux.wait_until(lambda lines: True)  # settled
        tmux.send("F10")
        tmux.wait_exit()
    names = ["first screen"] + [name for name, _ in KEYS]
    print("%-22s %7s %7s   %s" % ("", "writes", "bytes", "system calls on the table"))
    for name, segment in zip(names, segments(log, copy)):
        calls = ", ".join("%s %d" % item for item in sorted(segment["table"].items())) or "none"
        print("%-22s %7d %7d   %s" % (name, segment["writes"], segment["bytes"], calls))


if __name__ == "__main__":
    main()
