"""Index refusals and the index window in the real dorvex binary, on a copy
of Visual FoxPro's Northwind customers table with its structural index
(Customers.CDX, tags on CITY, COMPANYNAME, CUSTOMERID, POSTALCODE, REGION):
with --no-journal an edit of CITY and F9, which need index pages written,
are refused with a box that says so, and leave both files byte for byte as
they were; an edit of CONTACTNAME, which no tag uses, is written and leaves
the index as it was; F6 lists the tags with their expressions and shows the
empty CUSTOMERID tag as stale; F3 counts the index. On a table without an
index F6 does nothing and F3 has no index row.

Usage: index_guard_test.py --dorvex PATH --fixtures FOLDER
"""

import os
import shutil

import tmux_harness
from dbf_file import scratch_folder, write_dbf

NORTHWIND = "peers/xsharp/vfp-northwind"


class CustomersCopy:
    """customers.dbf and Customers.CDX copied into a scratch folder."""

    def __init__(self, fixtures):
        source = os.path.join(fixtures, NORTHWIND)
        if not os.path.isfile(os.path.join(source, "customers.dbf")):
            tmux_harness.skip(f"the Northwind fixtures are absent ({source})")
        self._folder = scratch_folder("index")
        self.table = os.path.join(self._folder.name, "customers.dbf")
        self.index = os.path.join(self._folder.name, "Customers.CDX")
        shutil.copyfile(os.path.join(source, "customers.dbf"), self.table)
        shutil.copyfile(os.path.join(source, "Customers.CDX"), self.index)
        self.original = self.bytes()

    def bytes(self):
        return {path: open(path, "rb").read() for path in (self.table, self.index)}

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._folder.cleanup()
        return False


def screen(lines):
    return "\n".join(lines)


def expect_box(tmux, *texts):
    lines = tmux.wait_for_text(" INDEX ")
    shown = screen(lines)
    for text in texts:
        assert text in shown, f"the box does not say {text!r}:\n{shown}"
    tmux.send("Escape")
    tmux.wait_until(lambda rows: " INDEX " not in screen(rows), what="the box to close")


def start(tmux, dorvex, path, *options):
    tmux.start([dorvex, *options, path])
    tmux.wait_for_text("ALFKI")


def go_to_field(tmux, number):
    tmux.send("Home")
    for _ in range(number - 1):
        tmux.send("Right")


def key_edit_and_f9_without_the_journal_are_refused(dorvex, fixtures):
    with CustomersCopy(fixtures) as copy, tmux_harness.Tmux() as tmux:
        start(tmux, dorvex, copy.table, "--no-journal")
        go_to_field(tmux, 6)  # CITY
        tmux.send("Enter")
        tmux.wait_for_text(" Edit String ")
        tmux.send_literal("X")
        tmux.send("Enter")
        expect_box(tmux, "--no-journal: index changes", "need the journal: not written")
        tmux.send("F9")
        expect_box(tmux, "--no-journal: index changes", "need the journal: not written")
        tmux_harness.wait_counter(tmux, "1/91")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert copy.bytes() == copy.original, "a refused change wrote to the table or its index"


def edit_of_a_field_no_tag_uses_is_written(dorvex, fixtures):
    with CustomersCopy(fixtures) as copy, tmux_harness.Tmux() as tmux:
        start(tmux, dorvex, copy.table)
        go_to_field(tmux, 3)  # CONTACTNAM
        tmux.send("Enter")
        tmux.wait_for_text(" Edit String ")
        tmux.send_literal("Q")
        tmux.send("Enter")
        tmux.wait_until(lambda rows: " Edit String " not in screen(rows), what="the dialog to close")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        now = copy.bytes()
        assert now[copy.index] == copy.original[copy.index], "the index changed"
        before, after = copy.original[copy.table], now[copy.table]
        changed = [i for i in range(len(before)) if before[i] != after[i]]
        assert changed, "the edit of CONTACTNAME was not written"
        header = int.from_bytes(before[8:10], "little")
        first = header + 1 + 5 + 40  # record 1's CONTACTNAM
        assert all(first <= i < first + 30 for i in changed), f"bytes outside CONTACTNAM changed: {changed}"
        assert b"Q" in after[first:first + 30], after[first:first + 30]


def index_window_and_f3(dorvex, fixtures):
    with CustomersCopy(fixtures) as copy, tmux_harness.Tmux() as tmux:
        start(tmux, dorvex, copy.table)
        tmux.send("F3")
        lines = tmux.wait_for_text("Indexes      :")
        assert "Indexes      :  1 (F6)" in screen(lines), screen(lines)
        tmux.send("Escape")
        tmux.send("F6")
        shown = screen(tmux.wait_for_text(" Indexes "))
        for text in ("Customers.CDX", "Tag CITY", "UPPER(city)", "Tag COMPANYNAM", "UPPER(companyname)",
                     "Tag CUSTOMERID"):
            assert text in shown, f"the index window does not show {text!r}:\n{shown}"
        rows = shown.split("\n")
        at = next(i for i, row in enumerate(rows) if "Tag CUSTOMERID" in row)
        state = next(row for row in rows[at:] if "state:" in row)
        assert "stale" in state and "0 entries" in state, "CUSTOMERID's state: " + state
        city = next(i for i, row in enumerate(rows) if "Tag CITY" in row)
        assert "current" in next(row for row in rows[city:] if "state:" in row)
        tmux.send("Escape")
        tmux.wait_until(lambda rows: " Indexes " not in screen(rows), what="the window to close")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert copy.bytes() == copy.original


def table_without_indexes(dorvex):
    with scratch_folder("noindex") as folder:
        path = os.path.join(folder, "PLAIN.DBF")
        write_dbf(path, [("NAME", 10)], [[b"ALFKI"]])
        with tmux_harness.Tmux() as tmux:
            start(tmux, dorvex, path)
            before = tmux.lines()
            tmux.send("F6")
            tmux.send("F3")
            lines = tmux.wait_for_text("File Name")
            assert "Indexes" not in screen(lines), screen(lines)
            tmux.send("Escape")
            tmux.wait_until(lambda rows: rows == before, what="the screen as before")
            tmux.send("F9")
            tmux_harness.wait_counter(tmux, "2/2")
            tmux.send("F10")
            assert tmux.wait_exit() == 0


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    fixtures = tmux_harness.argument("fixtures") or ""
    tmux_harness.run_tests([
        ("--no-journal: an edit of CITY and F9 are refused",
         lambda: key_edit_and_f9_without_the_journal_are_refused(dorvex, fixtures)),
        ("an edit of CONTACTNAME is written", lambda: edit_of_a_field_no_tag_uses_is_written(dorvex, fixtures)),
        ("F6 lists the tags, CUSTOMERID stale; F3 counts", lambda: index_window_and_f3(dorvex, fixtures)),
        ("a table without indexes: no F6, no F3 row", lambda: table_without_indexes(dorvex)),
    ])


if __name__ == "__main__":
    main()
