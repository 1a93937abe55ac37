#!/usr/bin/python3
"""A 10 GB table through the real program on a terminal: a sparse file of
100,000,000 records of 100 bytes (only the first and the last written),
opened in tmux; Ctrl-End, F7 to the text in the last record (against
`cat TABLE > /dev/null` timed just before), an edit of the last record and
an F9 behind it; then python3-dbfread reads the last two records from
their places (seek-based, not the whole file) and the count. The file is
removed at the end.

    bench/large_table.py BUILD_DIR [FOLDER]

Times come from strace's stamps on the program's terminal reads and
writes: from reading a key to its last write before the next read. Needs
tmux, strace and python3-dbfread; not run by CI.
"""

import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "tmux"))
sys.path.insert(0, HERE)
import tmux_harness  # noqa: E402
from tmux_search import CALL, cat_seconds  # noqa: E402

COUNT = 100_000_000
RECORD = 100
HEADER = 65
TIMEOUT = 900


def make_table(path):
    header = struct.pack("<BBBBIHH20x", 0x03, 126, 12, 25, COUNT, HEADER, RECORD)
    field = struct.pack("<11sc4xBB14x", b"TEXT", b"C", RECORD - 1, 0)
    with open(path, "wb") as table:
        table.write(header + field + b"\r")
        table.write(b" first".ljust(RECORD))
        table.truncate(HEADER + COUNT * RECORD)
        table.seek(HEADER + (COUNT - 1) * RECORD)
        table.write(b" the needle at the end".ljust(RECORD))


def key_times(log_path):
    """For each key the program read: (the bytes read, seconds to its last
    terminal write before the next read)."""
    tty, events = set(), []
    with open(log_path, errors="replace") as log:
        for line in log:
            if "openat(" in line and '"/dev/tty"' in line:
                tty.add(int(line.rsplit("=", 1)[1].split()[0]))
                continue
            match = CALL.match(line)
            if match and int(match.group(3)) in tty and int(match.group(5)) > 0:
                events.append((float(match.group(1)), match.group(2), match.group(4) or ""))
    keys = []
    for stamp, name, text in events:
        if name == "read":
            keys.append([text, stamp, stamp])
        elif keys:
            keys[-1][2] = stamp
    return [(text, end - start) for text, start, end in keys]


def dbfread_last_records(path):
    """The last two records and the count, as python3-dbfread parses them,
    read from their places."""
    from dbfread import DBF
    table = DBF(path)
    parser = table.parserclass(table, None)
    records = []
    with open(path, "rb") as infile:
        for n in (table.header.numrecords - 1, table.header.numrecords):
            infile.seek(table.header.headerlen + (n - 1) * table.header.recordlen)
            raw = infile.read(table.header.recordlen)
            offset, values = 1, {}
            for field in table.fields:
                values[field.name] = parser.parse(field, raw[offset:offset + field.length])
                offset += field.length
            records.append((n, raw[:1], values))
    return table.header.numrecords, records


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    folder = sys.argv[2] if len(sys.argv) > 2 else tempfile.gettempdir()
    work = tempfile.mkdtemp(prefix="dorvex-large-", dir=folder)
    path = os.path.join(work, "BIG.DBF")
    log = os.path.join(work, "strace.log")
    try:
        make_table(path)
        cat_seconds(path)  # the sparse file's pages into the cache
        cat = cat_seconds(path)
        with tmux_harness.Tmux() as tmux:
            tmux.start(["strace", "--seccomp-bpf", "-f", "-ttt", "-o", log, "-e", "trace=openat,read,write",
                        os.path.join(build, "dorvex"), path])
            tmux.wait_for_text("F1-Help", timeout=60)
            tmux.send("C-End")
            tmux_harness.wait_counter(tmux, f"{COUNT}/{COUNT}")
            tmux.send("C-Home")
            tmux_harness.wait_counter(tmux, f"1/{COUNT}")
            tmux.send("F7")
            tmux.wait_for_text("What Search :")
            tmux.send_literal("needle at the end")
            tmux.send("Enter")
            tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == f"{COUNT}/{COUNT}" and
                            "Scaning" not in "\n".join(lines), timeout=TIMEOUT, what="the last record")
            tmux.send("Enter")  # the field's editor
            tmux.wait_for_text("Edit")
            tmux.send_literal("Zq")
            tmux.send("Enter")
            tmux.wait_for_text("Zqthe needle at the end")
            tmux.send("F9")
            tmux_harness.wait_counter(tmux, f"{COUNT + 1}/{COUNT + 1}")
            tmux.send("F10")
            assert tmux.wait_exit(timeout=60) == 0
        times = key_times(log)
        print(f"{path}: {os.path.getsize(path)} bytes, load {os.getloadavg()[0]:.1f}")
        print(f"  open to the first screen, Ctrl-End, Ctrl-Home, F7 to the last record (seconds):")
        names = {"\\33[1;5F": "Ctrl-End", "\\33[1;5H": "Ctrl-Home", "\\r": "Enter", "\\33[20~": "F9"}
        for text, seconds in times:
            print(f"    {names.get(text, text):12} {seconds:8.3f}")
        search = max(seconds for text, seconds in times if text == "\\r")
        print(f"  F7 to the last record: {search:.3f} s; cat: {cat:.3f} s; {search / cat:.2f} x cat")
        count, records = dbfread_last_records(path)
        print(f"  python3-dbfread: count {count}")
        for n, flag, values in records:
            print(f"    record {n}: flag {flag!r} {values}")
        assert count == COUNT + 1
        assert records[0][2]["TEXT"] == "Zqthe needle at the end"
        assert records[1][2]["TEXT"] == ""
    finally:
        for name in (path, log):
            if os.path.exists(name):
                os.remove(name)
        os.rmdir(work)


if __name__ == "__main__":
    main()
