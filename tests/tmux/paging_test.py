"""Paging the browse grid in the real dorvex binary: on a table of 1,000
records, PgDn from the first record to the last and PgUp back show every
record, each page 20 rows below the header (the pane's last row used), the
current record on its eleventh row, and no record on two pages but where
the first and last pages meet the table's ends.

Usage: paging_test.py --dorvex PATH
"""

import os

import tmux_harness
from dbf_file import scratch_folder, write_dbf

RECORDS = 1000
GRID_ROWS = range(3, 23)  # screen rows of the 20 record rows


def shown_records(lines):
    names = [line[2:7] for line in (lines[row] for row in GRID_ROWS)]
    return [int(name[1:]) for name in names if name.startswith("R")]


def page_through(tmux, key, stops):
    """Presses key once per stop; returns the records each page showed."""
    pages = []
    for stop in stops:
        tmux.send(key)
        lines = tmux.wait_until(lambda lines, stop=stop: tmux_harness.record_counter(lines) == f"{stop}/{RECORDS}", what=f"record {stop}")
        records = shown_records(lines)
        if records[0] > 1 and records[-1] < RECORDS:
            assert len(records) == 20 and records[10] == stop, f"page of record {stop}: {records}"
        assert records == list(range(records[0], records[-1] + 1)), f"page of record {stop}: {records}"
        pages.append(records)
    return pages


def check_seen_once(pages, direction):
    seen = {}
    for number, page in enumerate(pages):
        for record in page:
            seen.setdefault(record, []).append(number)
    missing = [r for r in range(1, RECORDS + 1) if r not in seen]
    assert not missing, f"{direction}: {len(missing)} records never shown, e.g. {missing[:5]}"
    inner = [r for r, on in seen.items() if len(on) > 1 and 0 not in on and len(pages) - 1 not in on]
    assert not inner, f"{direction}: records shown on two middle pages: {inner[:5]}"


def check_paging(dorvex):
    with scratch_folder("paging") as directory:
        path = os.path.join(directory, "PAGES.DBF")
        write_dbf(path, [("NAME", 8)], [[b"R%04d" % n] for n in range(1, RECORDS + 1)])
        with tmux_harness.Tmux() as tmux:
            tmux.start([dorvex, path])
            lines = tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == f"1/{RECORDS}", what="the first screen")
            first = shown_records(lines)
            assert first == list(range(1, 21)), f"first screen shows {first}"

            down = [first] + page_through(tmux, "NPage", list(range(21, RECORDS, 20)) + [RECORDS])
            check_seen_once(down, "PgDn")
            up = [down[-1]] + page_through(tmux, "PPage", list(range(RECORDS - 20, 0, -20)) + [1])
            check_seen_once(up, "PgUp")
            tmux.send("F10")
            assert tmux.wait_exit() == 0


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    tmux_harness.run_tests([("PgDn and PgUp through 1,000 records show every record", lambda: check_paging(dorvex))])


if __name__ == "__main__":
    main()
