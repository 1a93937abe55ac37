"""The real dorvex binary in tmux on a python3-dbf table: the date dialog
stores only dates every reader takes (calendar dates, the empty date, the
Ctrl-U blank), with the century window for new two-digit years; keys
without a character and control keys (Alt-a, Ctrl-A, Ctrl-V) store nothing
in C, N and D fields nor in the F7 prompt. python3-dbfread then reads the
whole table and GDAL's ogrinfo the same dates.

Usage: tmux_dates_keys_test.py --dorvex PATH
"""

import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tmux"))
import tmux_harness  # noqa: E402

DEBIAN_PYTHON = "/usr/bin/python3"
STORED = [None, None, None, "19000228", None, None, "19931224", None, None, "20240615"]

MAKE_TABLE = """
import sys, datetime, dbf
table = dbf.Table(sys.argv[1], 'NAME C(10); QTY N(5,0); WHEN D', dbf_type='db3')
table.open(dbf.READ_WRITE)
for n, when in enumerate(sys.argv[2:], 1):
    date = None if when == '-' else datetime.date(int(when[:4]), int(when[4:6]), int(when[6:]))
    table.append(('R%d' % n, n, date))
table.close()
"""

READ_TABLE = """
import sys, json, dbfread
print(json.dumps([[r['NAME'], r['QTY'], r['WHEN'] and r['WHEN'].strftime('%Y%m%d')]
                  for r in dbfread.DBF(sys.argv[1])]))
"""


def window_year(two_digits):
    first = datetime.date.today().year - 79
    return first + (two_digits - first) % 100


def tools_missing():
    found = subprocess.run([DEBIAN_PYTHON, "-c", "import dbf, dbfread"], capture_output=True).returncode == 0
    if not found:
        return "python3-dbf or python3-dbfread is not installed"
    return None if shutil.which("ogrinfo") else "GDAL's ogrinfo is not installed"


class Session:
    def __init__(self, tmux):
        self.tmux = tmux

    def to_record(self, n):
        self.tmux.send("C-Home")
        self.tmux.wait_until(lambda lines: tmux_harness.record_counter(lines).startswith("1/"))
        for _ in range(n - 1):
            self.tmux.send("Down")
        self.tmux.wait_until(lambda lines: tmux_harness.record_counter(lines).startswith(f"{n}/"), what=f"record {n}")

    def open_dialog(self, record, field_rights, title):
        self.to_record(record)
        for _ in range(field_rights):
            self.tmux.send("Right")
        self.tmux.send("Enter")
        return self.tmux.wait_for_text(title)

    def date(self, record, keys, refused=None, typed_after=None):
        self.open_dialog(record, 2, "Edit Date :")
        for key in keys:
            if key.startswith("'"):
                self.tmux.send_literal(key[1:])
            else:
                self.tmux.send(key)
        self.tmux.send("Enter")
        if refused:
            self.tmux.wait_for_text(refused)
            self.tmux.send("Enter")
            lines = self.tmux.wait_until(lambda lines: refused not in "\n".join(lines), what="the message closed")
            assert any("Edit Date :" in line and typed_after in line for line in lines), \
                f"the dialog lost {typed_after!r}:\n" + "\n".join(lines)
            self.tmux.send("Escape")
        self.tmux.wait_until(lambda lines: "Edit Date" not in "\n".join(lines), what="the dialog closed")


def check_dates_and_keys(dorvex):
    directory = tempfile.mkdtemp(prefix="dorvex-dates-")
    try:
        path = os.path.join(directory, "dates.dbf")
        subprocess.run([DEBIAN_PYTHON, "-c", MAKE_TABLE, path, *[when or "-" for when in STORED]],
                       check=True, capture_output=True)
        with tmux_harness.Tmux() as tmux:
            tmux.start([dorvex, path])
            tmux.wait_for_text("R1")
            s = Session(tmux)
            s.date(1, ["'13x01x90"], "Not a Calendar Date", "13/01/90")
            s.date(2, ["'04x31x90"], "Not a Calendar Date", "04/31/90")
            s.date(3, ["'02x29x00"])
            s.date(4, ["'02x29x00"], "Not a Calendar Date", "02/29/00")
            s.date(5, ["'02x29x21"], "Not a Calendar Date", "02/29/21")
            s.date(6, ["'12x0"], "Date is Incomplete", "12/0 /")
            s.date(7, ["C-u"])
            s.date(8, ["'01x01x25"])
            s.date(9, ["M-a", "C-a", "C-v", "'01x01x99"])
            s.date(10, ["Right"] * 6 + ["'99"])

            s.open_dialog(1, 0, "Edit String")
            for key in ("M-a", "C-a", "C-v", "C-Left"):
                tmux.send(key)
            tmux.send_literal("x")
            tmux.send("Enter")
            tmux.wait_until(lambda lines: "Edit String" not in "\n".join(lines))
            s.open_dialog(2, 1, "Edit Number")
            for key in ("M-a", "C-a", "C-v"):
                tmux.send(key)
            tmux.send_literal("7")
            tmux.send("Enter")
            tmux.wait_until(lambda lines: "Edit Number" not in "\n".join(lines))

            s.to_record(1)
            tmux.send("F7")
            tmux.wait_for_text("What Search :")
            for key in ("M-a", "C-a", "C-v"):
                tmux.send(key)
            tmux.send_literal("R10")
            tmux.send("Enter")
            tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "10/10", what="the search to find R10")
            tmux.send("F10")
            assert tmux.wait_exit() == 0

        with open(path, "rb") as file:
            data = file.read()
        header_size = int.from_bytes(data[8:10], "little")
        records = data[header_size:header_size + 10 * 24]
        assert not any(byte < 0x20 for byte in records), "a control byte was stored"

        read = json.loads(subprocess.run([DEBIAN_PYTHON, "-c", READ_TABLE, path], check=True,
                                         capture_output=True, text=True).stdout)
        expected_dates = [None, None, "20000229", "19000228", None, None, None,
                          "%04d0101" % window_year(25), "%04d0101" % window_year(99), "19990615"]
        assert [r[2] for r in read] == expected_dates, f"dbfread dates {[r[2] for r in read]}"
        assert read[0][0] == "xR1" and read[1][1] == 27, f"dbfread values {read[:2]}"

        ogr = subprocess.run(["ogrinfo", "-ro", "-al", "-q", path], check=True, capture_output=True,
                             text=True).stdout
        dates = [line.split("=", 1)[1].strip() for line in ogr.splitlines() if "WHEN (Date)" in line]
        # ogrinfo leaves the empty dates out.
        expected_ogr = [f"{d[:4]}/{d[4:6]}/{d[6:]}" for d in expected_dates if d]
        assert dates == expected_ogr, f"ogrinfo dates {dates}"
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    tmux_harness.require_tmux()
    dorvex = tmux_harness.argument("dorvex")
    tmux_harness.require_file(dorvex, "the dorvex program")
    missing = tools_missing()
    if missing:
        tmux_harness.skip(missing)
    tmux_harness.run_tests([("dates readers take; keys without characters store nothing",
                             lambda: check_dates_and_keys(dorvex))])


if __name__ == "__main__":
    main()
