"""dorvex --export csv|json through the real binary: every fixture table the
editor opens, exported both ways, read back with Python's csv and json
modules and compared value for value with python3-dbfread (and python3-dbf
for Visual FoxPro's nulls); tables made here for the text forms (quotes,
commas, line breaks, control bytes, a 1000-byte Clipper field, UTF-8); and
the bad inputs, each with its message and exit code, the table untouched.

Usage: export_test.py --dorvex PATH [--fixtures DIR]   (with --fixtures: only the fixture comparisons)
"""

import csv
import datetime
import io
import json
import math
import os
import re
import resource
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))

import tmux_harness  # noqa: E402
from dbf_file import DEBIAN_PYTHON, dbf_bytes, scratch_folder  # noqa: E402

# --check's name of a code page, as Python's codec names it.
CODECS = {"437": "cp437", "850": "cp850", "852": "cp852", "866": "cp866", "1250": "cp1250", "1251": "cp1251",
          "1252": "cp1252", "UTF-8": "utf-8"}


def run(dorvex, *arguments, **options):
    return subprocess.run([dorvex, *arguments], capture_output=True, timeout=120, **options)


def exported(dorvex, path, *options):
    """(rows as dicts from the JSON lines, rows as lists from the CSV with
    its header, the two standard errors)."""
    as_json = run(dorvex, "--export", "json", *options, path)
    as_csv = run(dorvex, "--export", "csv", *options, path)
    assert as_json.returncode == 0 and as_csv.returncode == 0, (as_json.stderr, as_csv.stderr)
    rows = [json.loads(line) for line in as_json.stdout.decode("utf-8").split("\n") if line]
    table = list(csv.reader(io.StringIO(as_csv.stdout.decode("utf-8"), newline="")))
    return rows, table, as_json.stderr.decode(), as_csv.stderr.decode()


def csv_form(value):
    """A JSON value as the CSV writes it."""
    if value is None:
        return ""
    if value is True or value is False:
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return None  # compared as numbers
    return value


def check_csv_agrees_with_json(rows, table):
    assert table, "no header line"
    header, body = table[0], table[1:]
    assert len(body) == len(rows), f"{len(body)} CSV rows, {len(rows)} JSON objects"
    for row, line in zip(rows, body):
        assert list(row.keys()) == header, (list(row.keys()), header)
        for name, text in zip(header, line):
            value = row[name]
            form = csv_form(value)
            if form is None:
                assert float(text) == float(value), (name, text, value)
            else:
                assert text == form, (name, text, form)


def code_page_of(dorvex, path):
    report = run(dorvex, "--check", path).stdout.decode("utf-8", "replace")
    found = re.search(r"shows the text in code page (\S+)", report)
    return CODECS.get(found.group(1)) if found else None


def same_value(ours, theirs):
    """Whether our JSON value says what dbfread's Python value says."""
    if theirs is None or theirs == "":
        return ours is None or ours == ""
    if isinstance(theirs, bool):
        return ours is theirs
    if isinstance(theirs, (int, float)) or type(theirs).__name__ == "Decimal":
        if ours is None:
            return isinstance(theirs, float) and not math.isfinite(theirs)
        return isinstance(ours, (int, float)) and math.isclose(float(ours), float(theirs), rel_tol=1e-12,
                                                               abs_tol=1e-9)
    if isinstance(theirs, datetime.datetime):
        return ours is not None and datetime.datetime.fromisoformat(ours) == theirs.replace(microsecond=(
            theirs.microsecond // 1000) * 1000)
    if isinstance(theirs, datetime.date):
        return ours == theirs.isoformat()
    if isinstance(theirs, bytes):
        return ours is None  # binary memos and layouts are written empty
    return ours == theirs


_DBFREAD = r"""
import json, sys, datetime, decimal
from dbfread import DBF
path, encoding, deleted = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
table = DBF(path, encoding=encoding, char_decode_errors="replace", ignore_missing_memofile=True, load=True)
def plain(value):
    if isinstance(value, datetime.datetime): return ["datetime", value.isoformat()]
    if isinstance(value, datetime.date): return ["date", value.isoformat()]
    if isinstance(value, decimal.Decimal): return ["decimal", str(value)]
    if isinstance(value, bytes): return ["bytes", value.hex()]
    if isinstance(value, float) and value != value: return ["float", "nan"]
    if isinstance(value, float) and value in (float("inf"), float("-inf")): return ["float", str(value)]
    return ["value", value]
records = list(table.records) + (list(table.deleted) if deleted else [])
print(json.dumps([[[name, plain(value)] for name, value in record.items()] for record in records]))
"""


def dbfread_rows(path, encoding):
    result = subprocess.run([DEBIAN_PYTHON, "-c", _DBFREAD, path, encoding, "0"], capture_output=True, timeout=120)
    if result.returncode != 0:
        return None
    rows = []
    for record in json.loads(result.stdout):
        row = {}
        for name, (kind, value) in record:
            if kind == "datetime":
                value = datetime.datetime.fromisoformat(value)
            elif kind == "date":
                value = datetime.date.fromisoformat(value)
            elif kind in ("decimal", "float"):
                value = float(value)
            elif kind == "bytes":
                value = bytes.fromhex(value)
            row[name] = value
        rows.append(row)
    return rows


def fixture_tables(fixtures):
    for folder, _, names in sorted(os.walk(fixtures)):
        for name in sorted(names):
            if name.lower().endswith(".dbf"):
                yield os.path.join(folder, name)


def has_null_flags(path):
    with open(path, "rb") as file:
        head = file.read(4096)
    return b"_NullFlags" in head


def check_fixtures_match_dbfread(dorvex, fixtures):
    compared = []
    for path in fixture_tables(fixtures):
        name = os.path.relpath(path, fixtures)
        probe = run(dorvex, "--export", "json", path)
        if probe.returncode != 0:
            assert probe.returncode == 4 and probe.stderr.startswith(b"Base Error : "), (name, probe.stderr)
            continue
        rows, table, _, _ = exported(dorvex, path)
        check_csv_agrees_with_json(rows, table)
        encoding = code_page_of(dorvex, path)
        theirs = dbfread_rows(path, encoding) if encoding else None
        if theirs is None:
            continue  # dbfread stops on this table (an invalid value it refuses)
        if name == "peers/infused-dbf/mazovia.dbf":
            # Its records' deletion flags are 00h: dbfread lists them as
            # neither live nor deleted; the editor and the export take every
            # flag but '*' as live.
            assert len(theirs) == 0 and len(rows) == 2, (len(theirs), len(rows))
            continue
        # made/trunc_partial.dbf ends inside its third record: dbfread reads
        # the fragment as a record, the export (as the editor) the whole ones.
        whole = len(theirs) - 1 if name == "made/trunc_partial.dbf" else len(theirs)
        assert whole == len(rows), (name, len(theirs), len(rows))
        nulls_possible = has_null_flags(path)
        with open(path, "rb") as file:
            dbase_iv_memo = file.read(1) == b"\x8b"
        # A name two fields share (dbase_03's Point_ID): dbfread keeps the
        # last field's value under it, the export names the second field
        # by its number.
        shared = {name.rsplit("_", 1)[0] for name in rows[0] if re.fullmatch(r".+_\d+", name)} if rows else set()
        for number, (ours, their) in enumerate(zip(rows, theirs), start=1):
            for field, value in their.items():
                if field in shared:
                    continue
                if field == "_NullFlags":
                    assert field not in ours, name
                    continue
                if nulls_possible and ours[field] is None:
                    continue  # a Visual FoxPro null: python3-dbf checks those
                if dbase_iv_memo and isinstance(value, str) and isinstance(ours[field], str):
                    # dbfread takes a dBASE IV memo's length as that of the
                    # text after the block's 8-byte head, which it includes:
                    # it reads 8 bytes past the memo's end.
                    assert value.startswith(ours[field]) and len(value) <= len(ours[field]) + 8, (name, number)
                    continue
                assert same_value(ours[field], value), (name, number, field, ours[field], value)
        compared.append(name)
    assert len(compared) >= 30, f"only {len(compared)} fixture tables compared: {compared}"
    for needed in ("made/db3_cp866.dbf", "peers/infused-dbf/cp1251.dbf", "made/db3_memo.dbf", "made/fp_memo.dbf",
                   "peers/infused-dbf/dbase_8b.dbf", "peers/olemb-dbfread/memotest.dbf",
                   "peers/xsharp/vfp-northwind/orders.dbf"):
        if os.path.exists(os.path.join(fixtures, needed)):
            assert needed in compared, f"{needed} was not compared"


_PYTHON_DBF = r"""
import json, sys, datetime, decimal, dbf
table = dbf.Table(sys.argv[1])
table.open(dbf.READ_ONLY)
def plain(value):
    if value is None or isinstance(value, type(dbf.Null)) or value is dbf.Null: return None
    if isinstance(value, (datetime.datetime, dbf.DateTime)): return "T" + str(value)
    if isinstance(value, (datetime.date, dbf.Date)): return "D" + str(value)
    if isinstance(value, decimal.Decimal): return float(value)
    if isinstance(value, (bool, dbf.Logical)): return bool(value) if value in (True, False) else None
    if isinstance(value, str): return value.rstrip()
    if isinstance(value, (int, float)): return value
    return repr(value)
rows = []
for record in table:
    if dbf.is_deleted(record): continue
    rows.append({name.upper(): plain(record[name]) for name in table.field_names})
print(json.dumps(rows))
"""


def check_visual_foxpro_values_match_python_dbf(dorvex, fixtures):
    """FoxPro's binary types as python3-dbf reads them, and the nulls where
    the null flags put them. python3-dbf gives every field a bit of
    _NullFlags, not only those that may be null, so on these tables its
    nulls sit one field early (it calls order 10248's SHIPCITY "Reims" null
    and its blank SHIPREGION not); where either side reads a null the values
    are not compared, and the nulls are checked against the Northwind data."""
    folder = os.path.join(fixtures, "peers", "xsharp", "vfp-northwind")
    if not os.path.isdir(folder):
        tmux_harness.skip_for_missing_fixture("the Visual FoxPro fixtures are not there")
    # (python3-dbf stops on products.dbf and employees.dbf, at their null flags.)
    for name in ("orders.dbf", "customers.dbf", "suppliers.dbf"):
        path = os.path.join(folder, name)
        result = subprocess.run([DEBIAN_PYTHON, "-c", _PYTHON_DBF, path], capture_output=True, timeout=120)
        assert result.returncode == 0, result.stderr.decode()
        theirs = json.loads(result.stdout)
        ours, _, _, _ = exported(dorvex, path)
        assert len(ours) == len(theirs), name
        for number, (row, their) in enumerate(zip(ours, theirs), start=1):
            for field, value in row.items():
                their_value = their.get(field)
                if value is None or their_value is None:
                    continue
                if isinstance(their_value, str) and their_value[:1] in ("D", "T") and isinstance(value, str) and \
                        re.match(r"\d{4}-", value):
                    their_value = their_value[1:]
                    value = value.replace("T", " ")
                if isinstance(their_value, float):
                    assert math.isclose(value, their_value, rel_tol=1e-12), (name, number, field, value, their_value)
                else:
                    assert value == their_value, (name, number, field, value, their_value)
    orders, _, _, _ = exported(dorvex, os.path.join(folder, "orders.dbf"))
    assert orders[0]["ORDERID"] == 10248 and orders[0]["SHIPCITY"] == "Reims" and orders[0]["SHIPREGION"] is None
    assert orders[0]["FREIGHT"] == 32.38, orders[0]
    assert sum(1 for row in orders for value in row.values() if value is None) > 400


def write_table(folder, name, fields, records, extra=None, **options):
    path = os.path.join(folder, name)
    with open(path, "wb") as file:
        file.write(dbf_bytes(fields, records, **options))
    for suffix, data in (extra or {}).items():
        with open(os.path.splitext(path)[0] + suffix, "wb") as file:
            file.write(data)
    return path


TRICKY = [b'say "hi"', b"a,b", b"two\r\nlines", b"bell\x07esc\x1b", b"tab\there", b"  lead"]


def check_text_forms_read_back(dorvex):
    with scratch_folder("export") as folder:
        path = write_table(folder, "T.DBF", [("TEXT", 20)], [[value] for value in TRICKY], code_page_byte=0x57)
        rows, table, _, _ = exported(dorvex, path)
        expected = [value.decode("cp1252").rstrip(" ") for value in TRICKY]
        assert [row["TEXT"] for row in rows] == expected, rows
        assert [line[0] for line in table[1:]] == expected, table


def check_terminal_gets_no_control_bytes(dorvex):
    """Under a terminal (script gives the export a pseudo-terminal) the
    data's control bytes arrive as escapes."""
    with scratch_folder("export") as folder:
        path = write_table(folder, "T.DBF", [("TEXT", 20)], [[value] for value in TRICKY], code_page_byte=0x57)
        for form, escape in (("csv", b"\\x07"), ("json", b"\\u0007")):
            log = os.path.join(folder, f"typescript-{form}")
            subprocess.run(["script", "-q", "-e", "-c", f"{dorvex} --export {form} {path}", log],
                           capture_output=True, timeout=60, check=True)
            with open(log, "rb") as file:
                output = file.read()
            body = output[output.find(b"TEXT"):]
            assert escape in body, body
            assert not re.search(rb"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]", body), body


def check_long_field_and_utf8(dorvex):
    with scratch_folder("export") as folder:
        long_value = ("x" * 998 + "yz").encode()
        path = write_table(folder, "LONG.DBF", [("WIDE", "C", 1000 % 256, 1000 // 256)], [[long_value]])
        rows, _, _, _ = exported(dorvex, path)
        assert rows == [{"WIDE": long_value.decode()}], rows
        letters = "αβγ łeba Ж €".encode("utf-8")
        path = write_table(folder, "UTF.DBF", [("NAME", 30)], [[letters], [b"\xff\xfe bad"]],
                           extra={".cpg": b"UTF-8"})
        rows, _, _, json_error = exported(dorvex, path)
        assert rows[0]["NAME"] == letters.decode("utf-8"), rows
        assert rows[1]["NAME"] == "\ufffd\ufffd bad", rows
        assert "2 bytes are no character of the table's code page" in json_error, json_error
        path = write_table(folder, "CYR.DBF", [("NAME", 10)], [["Жук".encode("cp866")]], code_page_byte=0x26)
        assert exported(dorvex, path)[0] == [{"NAME": "Жук"}]


def check_values_of_each_type(dorvex):
    with scratch_folder("export") as folder:
        fields = [("N", "N", 8, 2), ("D", "D", 8, 0), ("L", "L", 1, 0), ("C", 4)]
        records = [[b"   -1.50", b"20240229", b"T", b"ab"], [b"     .5", b"        ", b"?", b""],
                   [b"********", b"20231345", b"n", b"x"], [b"        ", b"00000000", b" ", b""]]
        path = write_table(folder, "V.DBF", fields, records)
        rows, table, _, error = exported(dorvex, path)
        assert rows == [{"N": -1.5, "D": "2024-02-29", "L": True, "C": "ab"},
                        {"N": 0.5, "D": None, "L": None, "C": ""},
                        {"N": None, "D": None, "L": False, "C": "x"},
                        {"N": None, "D": None, "L": None, "C": ""}], rows
        assert table[1] == ["-1.50", "2024-02-29", "true", "ab"], table
        assert "2 numbers are blank or no number" in error, error
        assert "1 dates are no calendar day" in error, error


def check_deleted_and_fields(dorvex):
    with scratch_folder("export") as folder:
        path = write_table(folder, "D.DBF", [("A", 3), ("B", 3)], [[b"a1", b"b1"], [b"a2", b"b2"], [b"a3", b"b3"]],
                           flags=[b" ", b"*", b" "])
        rows, _, _, _ = exported(dorvex, path)
        assert rows == [{"A": "a1", "B": "b1"}, {"A": "a3", "B": "b3"}], rows
        rows, _, _, _ = exported(dorvex, path, "--deleted", "--fields", "b,A")
        assert rows == [{"B": "b1", "A": "a1", "_deleted": False}, {"B": "b2", "A": "a2", "_deleted": True},
                        {"B": "b3", "A": "a3", "_deleted": False}], rows


def check_memo_pointer_that_leads_nowhere(dorvex):
    with scratch_folder("export") as folder:
        memo = b"\x03" + bytes(511) + b"first memo\x1a\x1a".ljust(512, b"\0")
        path = write_table(folder, "M.DBF", [("T", 4), ("BODY", "M", 10, 0)],
                           [[b"one", b"1".rjust(10)], [b"two", b"99".rjust(10)], [b"none", b""]],
                           version=0x83, extra={".dbt": memo})
        rows, _, error, _ = exported(dorvex, path)
        assert rows == [{"T": "one", "BODY": "first memo"}, {"T": "two", "BODY": None},
                        {"T": "none", "BODY": None}], rows
        assert "1 memos could not be read (the first in record 2)" in error, error


def no_file_limit_signal():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (8000, 8000))


def check_bad_inputs(dorvex):
    with scratch_folder("export") as folder:
        path = write_table(folder, "B.DBF", [("NAME", 30)], [[b"row %d" % i] for i in range(2000)])
        with open(os.path.join(folder, "B.Cpg"), "wb") as file:
            file.write(b"1252")
        memo_path = write_table(folder, "MM.DBF", [("BODY", "M", 10, 0)], [[b""]], version=0x83,
                                extra={".dbt": b"\x01" + bytes(511)})
        old = os.path.join(folder, "old.csv")
        not_dbf = write_table(folder, "II.DBF", [("A", 1)], [[b"x"]], date=(0, 0, 0))
        cases = [
            (["--export", "csv", os.path.join(folder, "missing.dbf")], b"Base Error : Open Error"),
            (["--export", "json", not_dbf], b"Base Error : File is not DBF"),
            (["--export", "csv", "--fields", "NAME,NOPE", path], b"has no field named 'NOPE'"),
            (["--export", "xml", path], b"option '--export' takes csv or json, not 'xml'"),
            (["--export", "csv", path, path], b"option '--export' needs exactly one table file"),
            (["--deleted", path], b"go with '--export'"),
            (["--export", "csv", "-o", path, path], b"is the table or one of its files"),
            (["--export", "csv", "-o", os.path.join(folder, "MM.dbt"), memo_path], b"is the table or one of its"),
            (["--export", "csv", "-o", os.path.join(folder, "B.Cpg"), path], b"is the table or one of its"),
            (["--export", "csv", "-o", os.path.join(folder, "no", "such", "x.csv"), path],
             b"the export cannot be written"),
        ]
        before = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)}
        for arguments, message in cases:
            result = run(dorvex, *arguments)
            assert result.returncode == 4, (arguments, result.returncode, result.stderr)
            assert message in result.stderr, (arguments, result.stderr)
        with open(old, "wb") as file:
            file.write(b"the old export\n")
        full = subprocess.run([dorvex, "--export", "csv", "-o", old, path], capture_output=True, timeout=60,
                              preexec_fn=no_file_limit_signal)
        assert full.returncode == 4 and b"the output file is too large" in full.stderr, full
        assert open(old, "rb").read() == b"the old export\n"
        assert sorted(os.listdir(folder)) == sorted(list(before) + ["old.csv"]), os.listdir(folder)
        for name, data in before.items():
            assert open(os.path.join(folder, name), "rb").read() == data, name
        good = run(dorvex, "--export", "csv", "-o", old, path)
        assert good.returncode == 0 and open(old, "rb").read().startswith(b"NAME\r\nrow 0\r\n"), good


def check_early_reader_end_is_quiet(dorvex):
    with scratch_folder("export") as folder:
        path = write_table(folder, "BIG.DBF", [("NAME", 30), ("QTY", "N", 8, 0)], [[b"a name", b"12345"]],
                           times=200000)
        with open(path, "rb") as file:
            before = file.read()
        result = subprocess.run(f"'{dorvex}' --export csv '{path}' | head -1", shell=True, capture_output=True,
                                timeout=60)
        assert result.stdout == b"NAME,QTY\r\n" and result.stderr == b"", result
        with open(path, "rb") as file:
            assert file.read() == before


def check_reads_only(dorvex):
    """The table is opened for reading only and nothing is locked."""
    with scratch_folder("export") as folder:
        path = write_table(folder, "R.DBF", [("NAME", 8)], [[b"x"]])
        traced = subprocess.run(tmux_harness.under_strace(["-f", "-e", "trace=openat,fcntl", dorvex, "--export",
                                                           "json", path]), capture_output=True, timeout=60)
        assert traced.returncode == 0, traced.stderr
        calls = traced.stderr.decode()
        opens = [line for line in calls.split("\n") if "R.DBF" in line and "openat" in line]
        assert opens and all("O_RDONLY" in line for line in opens), opens
        assert "F_OFD_SETLK" not in calls and "F_SETLK" not in calls, calls


def main():
    dorvex = tmux_harness.argument("dorvex")
    fixtures = tmux_harness.argument("fixtures")
    tmux_harness.require_file(dorvex, "the dorvex program")
    if fixtures is not None:
        # The fixture comparisons: a test of their own, skipped without them.
        if not os.path.isdir(fixtures):
            tmux_harness.skip_for_missing_fixture(f"the fixtures folder is not there ({fixtures})")
        tmux_harness.run_tests([
            ("every fixture table as python3-dbfread reads it", lambda: check_fixtures_match_dbfread(dorvex, fixtures)),
            ("Visual FoxPro values as python3-dbf reads them",
             lambda: check_visual_foxpro_values_match_python_dbf(dorvex, fixtures)),
        ])
    tmux_harness.run_tests([
        ("quotes, commas, line breaks and control bytes read back", lambda: check_text_forms_read_back(dorvex)),
        ("a terminal gets escapes, never control bytes", lambda: check_terminal_gets_no_control_bytes(dorvex)),
        ("a 1000-byte field, UTF-8 and cp866 text", lambda: check_long_field_and_utf8(dorvex)),
        ("numbers, dates, logicals and blanks", lambda: check_values_of_each_type(dorvex)),
        ("--deleted and --fields", lambda: check_deleted_and_fields(dorvex)),
        ("a memo pointer that leads nowhere", lambda: check_memo_pointer_that_leads_nowhere(dorvex)),
        ("bad inputs: a message, exit 4, nothing changed", lambda: check_bad_inputs(dorvex)),
        ("head -1 ends the export quietly", lambda: check_early_reader_end_is_quiet(dorvex)),
        ("the table is only read", lambda: check_reads_only(dorvex)),
    ])


if __name__ == "__main__":
    main()
