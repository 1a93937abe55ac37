#!/usr/bin/python3
"""The search through the real program on a terminal, against cat.

Runs dorvex under strace (terminal reads and writes only, so the table's
reads run untraced) in a private tmux server, on a table search_bench made
(or any table), and searches it for each text, RUNS times: F7, the text,
Enter, from the first record, then the not-found box (or the last
record, for a text found there). A search lasts from the program's read of that Enter to its last
write to the terminal before it reads the next key. Before each search
`cat TABLE > /dev/null` is timed, so every ratio pairs two figures of the
same moment; the medians of the times and of the ratios are printed.

    bench/tmux_search.py BUILD_DIR TABLE [--runs N] [--last TEXT] TEXT...

--last TEXT: a text found only in the last record. Needs tmux and strace;
not run by CI (no timed tests).
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import functools
import time

print = functools.partial(print, flush=True)  # noqa: A001
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "tmux"))
import tmux_harness  # noqa: E402

CALL = re.compile(r'^\d+\s+(\d+\.\d+)\s+(\w+)\((\d+)(?:, "((?:[^"\\]|\\.)*)")?.*\)\s+=\s+(-?\d+)')
TIMEOUT = 600


def cat_seconds(table):
    start = time.monotonic()
    subprocess.run(["cat", table], stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def search_seconds(log_path):
    """Each search's time: from the Enter read after an F7 to the last
    terminal write before the next read."""
    tty = set()
    events = []  # (time, "read" or "write", text read)
    with open(log_path, errors="replace") as log:
        for line in log:
            if "openat(" in line and '"/dev/tty"' in line:
                tty.add(int(line.rsplit("=", 1)[1].split()[0]))
                continue
            match = CALL.match(line)
            if not match:
                continue
            stamp, name, fd, text, value = match.groups()
            if int(fd) in tty and name in ("read", "write") and int(value) > 0:
                events.append((float(stamp), name, text or ""))
    times = []
    after_f7 = False
    for i, (stamp, name, text) in enumerate(events):
        if name != "read":
            continue
        if text.startswith("\\33[18~"):  # F7
            after_f7 = True
        elif text == "\\r" and after_f7:
            after_f7 = False
            end = stamp
            for later_stamp, later_name, _ in events[i + 1:]:
                if later_name == "read":
                    break
                end = later_stamp
            times.append(end - stamp)
    return times


def run_case(dorvex, table, text, last, runs):
    work = tempfile.mkdtemp(prefix="dorvex-tmux-search-")
    log = os.path.join(work, "strace.log")
    cats = []
    with tmux_harness.Tmux() as tmux:
        tmux.start(["strace", "--seccomp-bpf", "-f", "-ttt", "-o", log, "-e", "trace=openat,read,write",
                    dorvex, table])
        tmux.wait_for_text("F1-Help", timeout=60)
        for run in range(runs):
            tmux.send("C-Home")  # each search from the first record
            tmux.wait_until(lambda lines: (tmux_harness.record_counter(lines) or "").startswith("1/"))
            cats.append(cat_seconds(table))
            tmux.send("F7")
            tmux.wait_for_text("What Search :")
            if run == 0:
                tmux.send_literal(text)
            tmux.send("Enter")
            if last:
                tmux.wait_until(lambda lines: "What Search" not in "\n".join(lines) and
                                "Scaning" not in "\n".join(lines), timeout=TIMEOUT, what="the last record")
            else:
                tmux.wait_for_text("Not Fou", timeout=TIMEOUT)  # the box cuts a long text
                tmux.send("Enter")
                tmux.wait_until(lambda lines: "Not Fou" not in "\n".join(lines))
        tmux.send("F10")
        tmux.wait_exit(timeout=60)
    searches = search_seconds(log)
    os.remove(log)
    os.rmdir(work)
    if len(searches) != runs:
        raise SystemExit(f"{len(searches)} searches in the log, {runs} expected")
    ratios = [s / c for s, c in zip(searches, cats)]
    return statistics.median(searches), statistics.median(cats), statistics.median(ratios)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("table")
    parser.add_argument("texts", nargs="*")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--last", action="append", default=[])
    options = parser.parse_intermixed_args()
    dorvex = os.path.join(os.path.abspath(options.build), "dorvex")
    table = os.path.abspath(options.table)
    cat_seconds(table)  # into the page cache
    print(f"{table}: {os.path.getsize(table)} bytes, {options.runs} runs, load {os.getloadavg()[0]:.1f}")
    cases = [(text, False) for text in options.texts] + [(text, True) for text in options.last]
    for text, last in cases:
        search, cat, ratio = run_case(dorvex, table, text, last, options.runs)
        where = "found last" if last else "not found"
        print(f"  {text!r:32} {where:10} {search:7.3f} s   cat {cat:7.3f} s   {ratio:5.2f} x cat")


if __name__ == "__main__":
    main()
