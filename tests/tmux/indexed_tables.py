"""Indexed tables for the end-to-end tests of the index writer: copies of
the xsharp fixtures (a table with its .cdx and .ntx files) in a scratch
folder, the keys that edit a field in dorvex's browse grid, and what the
table and its indexes hold at one moment, compared with what they held
before a change: every tag as XBase::Index reads it and as index_files.py
walks it, dorvex --check's findings, and the pages the change touched.

Run with /usr/bin/python3 (Debian's dbfread).
"""

import os
import re
import shutil
import struct
import subprocess

import index_files
import tmux_harness
from dbf_file import scratch_folder

XSHARP = "peers/xsharp"
BOX_TITLES = (" INDEX ", " Write Error ", " WARNING ", " JOURNAL ")


class Fixture:
    """What one test copies: the folder under the fixtures, the table, its
    index files that dorvex writes and those it must leave alone (another
    table's, or one whose keys disagree), the filler byte of each CDX tag
    over a field that is not a character field (zero; blanks otherwise),
    and the index files dorvex is told are the table's (--index)."""

    def __init__(self, folder, table, written, untouched=(), binary_tags=(), encoding="latin-1", named=()):
        self.folder, self.table, self.written, self.untouched = folder, table, list(written), list(untouched)
        self.trails = {tag: b"\0" for tag in binary_tags}
        self.encoding, self.named = encoding, list(named)


CUSTOMERS = Fixture("vfp-northwind", "customers.dbf", ["Customers.CDX"], encoding="cp1252")
# 10kState.ntx keys another table: found beside TEST10K.DBF it guards every
# change its key needs (F9 among them); named with --index, the other two
# are the table's and it is left out.
TEST10K = Fixture("rdd-10k", "TEST10K.DBF", ["TEST10K.CDX", "10kDate.ntx", "10kSalary.ntx"], ["10kState.ntx"],
                  binary_tags=("AGE", "SALARY", "HIREDATE"), named=("10kDate.ntx", "10kSalary.ntx"))
CLIPPER_CUSTOMERS = Fixture("byor", "customer.dbf", ["CUSTNAME.NTX", "CUSTNUM.NTX"])


class IndexedCopy:
    """A fixture's files copied into a scratch folder (never the fixtures
    themselves): `with IndexedCopy(fixtures, CUSTOMERS) as copy:`;
    copy.table, copy.path(name), copy.files() (every copied file's
    bytes), copy.command(dorvex) (dorvex on the table, naming the index
    files the fixture names). Skips (77) when the fixtures are not there."""

    def __init__(self, fixtures, fixture, folder=None):
        self.fixture = fixture
        source = os.path.join(fixtures or "", XSHARP, fixture.folder)
        names = [fixture.table] + fixture.written + fixture.untouched
        if not all(os.path.isfile(os.path.join(source, name)) for name in names):
            tmux_harness.skip_for_missing_fixture(f"the xsharp fixtures are absent ({source})")
        self._folder = None if folder else scratch_folder("indexed")
        self.directory = folder or self._folder.name
        for name in names:
            shutil.copyfile(os.path.join(source, name), os.path.join(self.directory, name))
            os.chmod(os.path.join(self.directory, name), 0o644)
        self.table = self.path(fixture.table)

    def path(self, name):
        return os.path.join(self.directory, name)

    def command(self, dorvex):
        named = [argument for name in self.fixture.named for argument in ("--index", self.path(name))]
        return [dorvex, *named, self.table]

    def files(self):
        names = [self.fixture.table] + self.fixture.written + self.fixture.untouched
        return {name: open(self.path(name), "rb").read() for name in names}

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self._folder:
            self._folder.cleanup()
        return False


# ---- keys ----
def screen(lines):
    return "\n".join(lines)


def box_shown(lines):
    """The text of a message box on the screen (its title and lines), or
    None."""
    for top, row in enumerate(lines):
        for title in BOX_TITLES:
            if title in row and "╔" in row and "╗" in row:
                left, right = row.index("╔"), row.index("╗")
                inside = [title.strip()]
                for below in lines[top + 1:]:
                    if "╚" in below[left:right + 1]:
                        break
                    text = below[left + 1:right].strip()
                    if text:
                        inside.append(text)
                return " / ".join(inside)
    return None


def go_to_record(pane, number):
    pane.send("F5")
    pane.wait_for_text("Go to Rec")
    pane.send_literal(str(number))
    pane.send("Enter")
    # Another program's append may show in the count only now.
    pane.wait_until(lambda rows: tmux_harness.record_counter(rows).startswith(f"{number}/"), what=f"record {number}")


def edit_field(pane, record, field, kind, length, typed):
    """In the browse grid: record `record`, field number `field`
    (1-based) of kind C, N or D and stored length, its value replaced with
    typed (digits only for N and D). Fails when a box comes instead of the
    change (an index refused, a write error), naming what it says."""
    go_to_record(pane, record)
    pane.send("Home")
    for _ in range(field - 1):
        pane.send("Right")
    pane.send("Enter")
    title = {"C": " Edit String ", "N": " Edit Number ", "D": " Edit Date "}[kind]
    pane.wait_for_text(title.strip())
    if kind == "C":
        pane.send("Home")
        for _ in range(length):
            pane.send("DC")
    elif kind == "N":
        for _ in range(length):
            pane.send("BSpace")
    else:
        pane.send("C-u")
    if typed:
        pane.send_literal(typed)
    pane.send("Enter")
    lines = pane.wait_until(lambda rows: title.strip() not in screen(rows), what="the dialog to close")
    box = box_shown(lines)
    assert box is None, f"record {record} field {field} := {typed!r}: refused: {box}"


def append(pane, count):
    """F9 on a table of count records: the counter must read count+1."""
    pane.send("F9")
    lines = pane.wait_until(lambda rows: tmux_harness.record_counter(rows) == f"{count + 1}/{count + 1}" or
                            box_shown(rows) is not None, what="the appended record")
    box = box_shown(lines)
    assert box is None, f"F9 refused: {box}"


def leave(pane):
    pane.send("F10")
    status = pane.wait_exit()
    assert status == 0, f"dorvex ended with {status}:\n" + pane.text()


# ---- what the files hold ----
def check_findings(dorvex, table):
    """dorvex --check's warnings, errors and notes on indexes, less the
    counts a change of records moves (records counted, entries held, keys
    sampled), and its exit status. (Notes on the table alone are left
    out: an append leaves no end-of-file marker, which --check notes.)"""
    result = subprocess.run([dorvex, "--check", table], capture_output=True, text=True, timeout=120)
    lines = []
    for line in result.stdout.splitlines():
        line = line.replace(table, os.path.basename(table))
        if ": note: " in line and " index " not in line:
            continue
        line = re.sub(r"holds \d+ entries for \d+ records", "holds N entries for N records", line)
        line = re.sub(r"\d+ records of (\d+) bytes", r"N records of \1 bytes", line)
        line = re.sub(r"\d+ of \d+ sampled keys", "N of N sampled keys", line)
        lines.append(line)
    return lines, result.returncode, result.stdout


class Moment:
    """The files, every tag's pages and entries (XBase::Index's and our
    walk's) and --check's findings at one moment."""

    def __init__(self, dorvex, copy):
        self.files = copy.files()
        self.indexes, self.xbase = {}, {}
        for name in copy.fixture.written:
            index = index_files.IndexPages(self.files[name], "cdx" if name.lower().endswith(".cdx") else "ntx",
                                           copy.fixture.trails)
            self.indexes[name] = index
            for tag in index.tags:
                self.xbase[(name, tag.name)] = index_files.xbase_entries(
                    copy.path(name), tag.name if index.kind == "cdx" else None)
        self.findings, self.status, self.check_text = check_findings(dorvex, copy.table)


def comparable(index, tag, key, trails):
    """A key as the readers are compared and ordered: a CDX character key
    without its filler (zero bytes read as blanks), a CDX binary key
    without its trailing zeros, an NTX key whole."""
    if index.kind != "cdx":
        return key
    if trails.get(tag.name) == b"\0":
        return key.rstrip(b"\0")
    return index_files.character_key(key)


def compare_moments(before, after, fixture, moved, expected, label):
    """Asserts what a change (moved: {(file, tag name): records whose
    entries the change removes, adds or gives another key}; expected:
    {(file, tag name, record): key (comparable form), None for any key, or
    "absent"}) must leave: in every tag of every written index, both readers
    agree and walk it without a fault; the entries of the records not moved
    stay in their order; each moved record's entry is there once, with the
    expected key, between neighbours in order; the pages the change did not
    need are as before; NTX's update counter moved on; the indexes left
    alone are byte for byte as before; --check finds nothing new. Returns
    the lines that list the pages touched."""
    report = []
    for name in fixture.untouched:
        assert after.files[name] == before.files[name], f"{label}: {name} (not this table's own) was written"
    for name in fixture.written:
        old, new = before.indexes[name], after.indexes[name]
        assert not new.directory or not new.directory.faults, f"{label}: {name}'s tag list: {new.directory.faults}"
        tag_moves = {}
        for tag in new.tags:
            where = f"{label}: {name} tag {tag.name}"
            assert not tag.faults, f"{where}: walked with faults {tag.faults}"
            ours = [(comparable(new, tag, key, fixture.trails), record) for key, record in tag.entries]
            theirs = [(comparable(new, tag, key, fixture.trails), record) for key, record in after.xbase[(name, tag.name)]]
            assert ours == theirs, f"{where}: XBase::Index reads other entries than the pages hold"
            records = moved.get((name, tag.name), set())
            tag_moves[tag.name] = records
            was = [(comparable(old, tag, key, fixture.trails), record) for key, record in before.xbase[(name, tag.name)]]
            assert [e for e in theirs if e[1] not in records] == [e for e in was if e[1] not in records], \
                f"{where}: entries of records the change did not move changed or moved"
            for record in records:
                places = [i for i, entry in enumerate(theirs) if entry[1] == record]
                want = expected.get((name, tag.name, record))
                if want == "absent":
                    assert not places, f"{where}: record {record} should have no entry, has {len(places)}"
                    continue
                assert len(places) == 1, f"{where}: record {record} has {len(places)} entries, not 1"
                at = places[0]
                key = theirs[at][0]
                assert want is None or key == want, f"{where}: record {record}'s key {key!r}, not {want!r}"
                neighbours = theirs[max(at - 1, 0):at + 2]
                # Equal keys in record order; a descending tag's keys from the greatest.
                order = sorted(neighbours)
                if tag.descending:
                    order = sorted(sorted(neighbours, key=lambda e: e[1]), key=lambda e: e[0], reverse=True)
                assert neighbours == order, f"{where}: record {record}'s entry is out of order: {neighbours}"
        touched, not_needed = index_files.touched_pages(old, new, tag_moves)
        assert not not_needed, f"{label}: {name}: pages changed that the change did not need: {not_needed}"
        if new.kind == "ntx" and touched:
            assert new.counter != old.counter, f"{label}: {name}: the update counter stayed {old.counter}"
        report.append(f"  {label}: {name}: " + (", ".join(f"{offset:#x} {what}" for offset, what in touched)
                                                  or "no page changed"))
    if after.findings != before.findings or after.status != before.status:
        raise AssertionError(f"{label}: --check finds something new:\nbefore:\n{before.check_text}\n"
                             f"after:\n{after.check_text}")
    return report


def table_records(path, encoding):
    """[{field: value}] of every record, as python3-dbfread reads them."""
    import dbfread
    return [dict(record) for record in dbfread.DBF(path, encoding=encoding, load=True)]


def key_of(moment, name, tag, record, fixture):
    """The key (comparable form) XBase::Index reads for record in a tag."""
    index = moment.indexes[name]
    found = [key for key, number in moment.xbase[(name, tag.name)] if number == record]
    assert len(found) == 1, f"{name} tag {tag.name}: record {record} has {len(found)} entries"
    return comparable(index, tag, found[0], fixture.trails)


_PERL_RECORDS = r"""
use XBase;
my $table = XBase->new(shift) or die XBase->errstr;
my @names = $table->field_names;
my @types = $table->field_types;
for my $n (0 .. $table->last_record) {
  my @values = $table->get_record($n);
  print join(" ", shift(@values) ? 1 : 0,
             map { $types[$_] eq "C" ? unpack("H*", $values[$_] // "") : "-" } 0 .. $#names), "\n";
}
"""


def table_readers_agree(path, encoding):
    """python3-dbfread and Perl's XBase read the same records: the count,
    each record's deletion flag and character fields (trailing blanks
    dropped). Returns [(deleted, (values...))] in file order."""
    import dbfread
    result = subprocess.run(["perl", "-e", _PERL_RECORDS, path], capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, f"XBase on {path}: {result.stderr}"
    table = dbfread.DBF(path, encoding=encoding, load=True, raw=True)
    characters = [field.name for field in table.fields if field.type == "C"]
    flagged = [(False, record) for record in table.records] + [(True, record) for record in table.deleted]
    # dbfread lists live and deleted records apart: put them back in file order.
    order = []
    with open(path, "rb") as file:
        data = file.read()
    count, header, size = struct.unpack_from("<IHH", data, 4)
    live, gone = iter(table.records), iter(table.deleted)
    for number in range(count):
        deleted = data[header + number * size:header + number * size + 1] == b"*"
        record = next(gone if deleted else live)
        order.append((deleted, tuple(record[name].rstrip(b" \0").decode(encoding) for name in characters)))
    assert len(order) == len(flagged), f"{path}: dbfread reads {len(flagged)} records, the count is {count}"
    theirs = []
    for line in result.stdout.splitlines():
        flag, *values = line.split(" ")
        theirs.append((flag == "1", tuple(bytes.fromhex(value).rstrip(b" \0").decode(encoding)
                                          for value in values if value != "-")))
    assert order == theirs, f"{path}: python3-dbfread and XBase read other records"
    return order


def opens_and_says(command, env=None):
    """Runs dorvex (command) in a tmux pane until its first screen, closing
    each message box over it with Esc, then F10: it must end with status 0.
    Returns the boxes' texts, joined by " | "."""
    said = []
    with tmux_harness.Tmux() as tmux:
        tmux.start(command, env=env)
        lines = tmux.wait_until(lambda rows: "/" in tmux_harness.record_counter(rows), what="the first screen")
        while box_shown(lines):
            said.append(box_shown(lines))
            shown = lines
            tmux.send("Escape")
            lines = tmux.wait_until(lambda rows: rows != shown, what="the box to close")
        tmux.send("F10")
        status = tmux.wait_exit()
        assert status == 0, f"dorvex ended with {status}:\n" + tmux.text()
    return " | ".join(said)
