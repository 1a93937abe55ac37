"""Indexes kept current by the real dorvex binary in tmux, on copies of the
xsharp fixtures in a scratch folder:

- Visual FoxPro's customers table with its structural Customers.CDX: CITY
  of record 6 made "London" (among the other Londons, in record order), then
  F9;
- TEST10K.DBF with its TEST10K.CDX (seven tags) and the Clipper indexes
  10kDate.ntx and 10kSalary.ntx named with --index (10kState.ntx beside
  them, whose keys are another table's, is never written; not named, it
  has F9 refused): CITY of record 2 made record 1's, F9, and the new record
  given record 1's keyed values field by field;
- a Clipper customer table with two .ntx files beside it, whose tags are
  FOR !Deleted(): F8 on record 5 takes its entries out of both, F8 again
  puts them back;
- two dorvex processes in two panes editing keys of TEST10K in turn.

After each change, in every tag of every index the table owns: XBase::Index
(libdbd-xbase-perl) and a walk of the pages in Python read the same entries
without a fault; the entries of the records the change did not move are as
before, in the same order; each moved record has one entry, with the key a
record holding the same values has (blank keys for F9's blank record),
between neighbours in order; the pages the change did not need are byte for
byte as before (the pages it touched are listed); NTX's update counter moved
on; dorvex --check finds nothing new (Customers.CDX's stale REGION and
POSTALCODE do not get worse, and its empty CUSTOMERID gets F9's entry only;
the index window, F6, still names those three stale, the others current);
the table holds the values typed.

Usage: index_fixture_edits_test.py --dorvex PATH --fixtures FOLDER
"""

import re

import tmux_harness
from index_files import xbase_missing
from indexed_tables import (CLIPPER_CUSTOMERS, CUSTOMERS, TEST10K, IndexedCopy, Moment, append, box_shown,
                            compare_moments, edit_field, go_to_record, key_of, leave, table_records)
from shared_tables import SideBySide

# TEST10K's fields as edited: (number in the grid, kind, stored length).
TEST10K_FIELDS = {"FIRST": (1, "C", 20), "LAST": (2, "C", 20), "CITY": (4, "C", 30), "STATE": (5, "C", 2),
                  "HIREDATE": (7, "D", 8), "AGE": (9, "N", 2), "SALARY": (10, "N", 6)}
# What is typed to give a field record 1's value.
RECORD_1_TYPED = {"FIRST": "Homer", "LAST": "Simpson", "CITY": "Springfield", "STATE": "IL", "HIREDATE": "021487",
                  "AGE": "56", "SALARY": "299.00"}
# A blank record's keys: blanks in character keys, FoxPro's 0 in numeric
# ones (a double with its sign bit flipped: 80h, then zeros, which
# XBase::Index drops), eight blanks in a Clipper date key; None: any key.
BLANK_KEYS = {("TEST10K.CDX", "AGE"): b"\x80", ("TEST10K.CDX", "SALARY"): b"\x80", ("TEST10K.CDX", "HIREDATE"): None,
              ("10kDate.ntx", "Hiredate"): b" " * 8, ("10kSalary.ntx", "-Salary"): None}


def tags_using(moment, field):
    """(file, tag) of every written tag whose key expression names field."""
    return [(name, tag) for name, index in moment.indexes.items() for tag in index.tags if tag.uses(field)]


def field_edit(dorvex, copy, pane, before, record, field, typed, like, label):
    """Edits one field in pane; checks every tag against before, the moved
    record's key being record like's in each tag on that field. Returns the
    moment after and the report lines."""
    number, kind, length = TEST10K_FIELDS[field]
    edit_field(pane, record, number, kind, length, typed)
    after = Moment(dorvex, copy)
    moved, expected = {}, {}
    for name, tag in tags_using(after, field):
        moved[(name, tag.name)] = {record}
        expected[(name, tag.name, record)] = key_of(after, name, tag, like, copy.fixture)
    assert moved, f"no tag uses {field}"
    return after, compare_moments(before, after, copy.fixture, moved, expected, label)


def blank_append(dorvex, copy, pane, before, count, blank_keys):
    append(pane, count)
    after = Moment(dorvex, copy)
    moved, expected = {}, {}
    for name, index in after.indexes.items():
        for tag in index.tags:
            moved[(name, tag.name)] = {count + 1}
            expected[(name, tag.name, count + 1)] = blank_keys.get((name, tag.name), b"")
    return after, compare_moments(before, after, copy.fixture, moved, expected, f"F9 (record {count + 1})")


def every_record_once(moment, count, but=()):
    for (name, tag), entries in moment.xbase.items():
        if tag not in but:
            records = sorted(record for _, record in entries)
            assert records == list(range(1, count + 1)), f"{name} tag {tag}: records {records[:5]}... not 1..{count}"


def tag_states(tmux):
    """{tag: "current" or "stale"} as the index window (F6) shows them, page
    by page (PgDn) to its last line."""
    tmux.send("F6")
    rows = tmux.wait_for_text(" Indexes ")
    states, tag = {}, None
    while True:
        for row in rows:
            if "Tag " in row:
                tag = row.split("Tag ", 1)[1].split()[0]
            if tag and "state:" in row:
                states[tag] = "stale" if "state: stale" in row else "current" if "state: current" in row else row
                tag = None
        shown = re.search(r"Lines \d+-(\d+) of (\d+)", "\n".join(rows))
        if not shown or shown.group(1) == shown.group(2):
            break
        tmux.send("PageDown")
        previous = rows
        rows = tmux.wait_until(lambda lines: lines != previous, what="the next page")
    tmux.send("Escape")
    tmux.wait_until(lambda lines: " Indexes " not in "\n".join(lines), what="the index window to close")
    return states


def customers_city_edit_and_f9(dorvex, fixtures):
    with IndexedCopy(fixtures, CUSTOMERS) as copy, tmux_harness.Tmux() as tmux:
        start = Moment(dorvex, copy)
        original = table_records(copy.table, "cp1252")
        tmux.start([dorvex, copy.table])
        tmux.wait_for_text("ALFKI")
        edit_field(tmux, 6, 6, "C", 15, "London")
        edited = Moment(dorvex, copy)
        city = next(tag for tag in edited.indexes["Customers.CDX"].tags if tag.name == "CITY")
        london = key_of(edited, "Customers.CDX", city, 4, copy.fixture)
        report = compare_moments(start, edited, copy.fixture, {("Customers.CDX", "CITY"): {6}},
                                 {("Customers.CDX", "CITY", 6): london}, "CITY of record 6 := London")
        appended, lines = blank_append(dorvex, copy, tmux, edited, 91, {})
        report += lines
        assert tag_states(tmux) == {"CITY": "current", "COMPANYNAM": "current", "CUSTOMERID": "stale",
                                    "POSTALCODE": "stale", "REGION": "stale"}, tag_states(tmux)
        leave(tmux)
        assert copy.files() == appended.files, "leaving dorvex wrote to the files"
        every_record_once(appended, 92, but=("CUSTOMERID",))
        assert [record for _, record in appended.xbase[("Customers.CDX", "CUSTOMERID")]] == [92]
        records = table_records(copy.table, "cp1252")
        assert len(records) == 92 and records[5]["CITY"] == "London", records[5]
        assert records[:5] + records[6:91] == original[:5] + original[6:], "records other than 6 changed"
        print("\n".join(report))


def test10k_city_edit_f9_and_new_keys(dorvex, fixtures):
    with IndexedCopy(fixtures, TEST10K) as copy, tmux_harness.Tmux() as tmux:
        moment = Moment(dorvex, copy)
        tmux.start(copy.command(dorvex))
        tmux.wait_for_text("Homer")
        moment, report = field_edit(dorvex, copy, tmux, moment, 2, "CITY", "Springfield", 1,
                                    "CITY of record 2 := Springfield")
        moment, lines = blank_append(dorvex, copy, tmux, moment, 10000, BLANK_KEYS)
        report += lines
        for field, typed in RECORD_1_TYPED.items():
            moment, lines = field_edit(dorvex, copy, tmux, moment, 10001, field, typed, 1,
                                       f"{field} of record 10001 := {typed}")
            report += lines
        leave(tmux)
        every_record_once(moment, 10001)
        records = table_records(copy.table, "latin-1")
        assert records[1]["CITY"] == "Springfield", records[1]
        new, first = records[10000], records[0]
        assert all(new[field] == first[field] for field in RECORD_1_TYPED), (new, first)
        print("\n".join(report))


def test10k_f9_refused_for_an_index_that_keys_another_table(dorvex, fixtures):
    with IndexedCopy(fixtures, TEST10K) as copy, tmux_harness.Tmux() as tmux:
        original = copy.files()
        tmux.start([dorvex, copy.table])
        tmux.wait_for_text("Homer")
        tmux.send("F9")
        box = box_shown(tmux.wait_until(lambda rows: box_shown(rows) is not None, what="the refusal"))
        assert "10kState.ntx" in box and "Not written" in box, box
        tmux.send("Escape")
        tmux_harness.wait_counter(tmux, "1/10000")
        leave(tmux)
        assert copy.files() == original, "a refused F9 wrote"


def clipper_f8_takes_entries_out_and_back(dorvex, fixtures):
    with IndexedCopy(fixtures, CLIPPER_CUSTOMERS) as copy, tmux_harness.Tmux() as tmux:
        start = Moment(dorvex, copy)
        tmux.start(copy.command(dorvex))
        tmux.wait_for_text("Robert")
        tags = [(name, tag.name) for name, index in start.indexes.items() for tag in index.tags]
        go_to_record(tmux, 5)
        tmux.send("F8")
        tmux.wait_until(lambda rows: copy.files()["customer.dbf"] != start.files["customer.dbf"], what="the mark")
        marked = Moment(dorvex, copy)
        report = compare_moments(start, marked, copy.fixture, {tag: {5} for tag in tags},
                                 {(*tag, 5): "absent" for tag in tags}, "F8 marks record 5")
        tmux.send("F8")
        tmux.wait_until(lambda rows: copy.files()["customer.dbf"] == start.files["customer.dbf"], what="the unmark")
        unmarked = Moment(dorvex, copy)
        keys = {(name, tag.name, 5): key_of(start, name, tag, 5, copy.fixture)
                for name, index in start.indexes.items() for tag in index.tags}
        report += compare_moments(marked, unmarked, copy.fixture, {tag: {5} for tag in tags}, keys,
                                  "F8 unmarks record 5")
        leave(tmux)
        print("\n".join(report))


def two_panes_edit_keys_in_turn(dorvex, fixtures):
    # (pane, record, field, typed, the record whose value it is); None: F9.
    steps = [(0, 3, "CITY", "Springfield", 1), (1, 5, "SALARY", "299.00", 1), (0, 7, "HIREDATE", "021487", 1),
             (1, 9, "CITY", "Aurora", 2), (1, None), (0, 11, "AGE", "24", 2), (0, 10001, "LAST", "Simpson", 1)]
    with IndexedCopy(fixtures, TEST10K) as copy:
        moment = Moment(dorvex, copy)
        with SideBySide(copy.command(dorvex), copy.command(dorvex)) as panes:
            for pane in panes:
                pane.wait_for_text("Homer")
            report = []
            for side, record, *edit in steps:
                if record is None:
                    moment, lines = blank_append(dorvex, copy, panes[side], moment, 10000, BLANK_KEYS)
                else:
                    field, typed, like = edit
                    moment, lines = field_edit(dorvex, copy, panes[side], moment, record, field, typed, like,
                                               f"{'left' if side == 0 else 'right'}: {field} of record {record}")
                report += lines
            for pane in panes:
                leave(pane)
        every_record_once(moment, 10001)
        records = table_records(copy.table, "latin-1")
        for _, record, *edit in steps:
            if record is not None:
                field, _, like = edit
                assert records[record - 1][field] == records[like - 1][field], (record, field, records[record - 1])
        print("\n".join(report))


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    fixtures = tmux_harness.argument("fixtures") or ""
    missing = xbase_missing()
    if missing:
        tmux_harness.skip(missing)
    tmux_harness.run_tests([
        ("customers.dbf: CITY edited and F9, Customers.CDX kept", lambda: customers_city_edit_and_f9(dorvex, fixtures)),
        ("TEST10K.DBF: CITY edited, F9 and its keys, .cdx and .ntx kept",
         lambda: test10k_city_edit_f9_and_new_keys(dorvex, fixtures)),
        ("TEST10K.DBF: F9 refused for 10kState.ntx found beside it",
         lambda: test10k_f9_refused_for_an_index_that_keys_another_table(dorvex, fixtures)),
        ("customer.dbf: F8 takes record 5 out of its FOR !Deleted() .ntx tags and back",
         lambda: clipper_f8_takes_entries_out_and_back(dorvex, fixtures)),
        ("two panes editing keys of TEST10K.DBF in turn", lambda: two_panes_edit_keys_in_turn(dorvex, fixtures)),
    ])


if __name__ == "__main__":
    main()
