"""The real dorvex binary in tmux on tables made by other programs: a
shapelib table opened, paged, switched between the views, a record marked
deleted, a record appended, the editor left with F10 - the screen as
expected at each step and the file's bytes afterwards; and a python3-dbf
table with one field of each editable type changed, which python3-dbfread
then reads with exactly the new values.

Usage: tmux_interop_test.py --dorvex PATH
"""

import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tmux"))
import read_dbf  # noqa: E402
import tmux_harness  # noqa: E402
from dbf_file import header_facts, make_python_dbf_table, python_dbf_missing, scratch_folder  # noqa: E402

def shapelib_missing():
    found = shutil.which("dbfcreate") and shutil.which("dbfadd")
    return None if found else "shapelib (dbfcreate, dbfadd) is not installed"


def make_shapelib_table(directory):
    path = os.path.join(directory, "towns.dbf")
    subprocess.run(["dbfcreate", os.path.join(directory, "towns"), "-s", "NAME", "16", "-n", "COUNT", "6", "0",
                    "-n", "RATE", "9", "3", "-s", "CODE", "4"], check=True, capture_output=True)
    for row in (["North", "12", "1.5", "N1"], ["South", "7", "0.25", "S2"], ["East", "0", "10.125", "E3"]):
        subprocess.run(["dbfadd", path, *row], check=True, capture_output=True)
    return path


def check_views_flag_append(dorvex):
    with scratch_folder("interop") as directory, tmux_harness.Tmux() as tmux:
        path = make_shapelib_table(directory)
        with open(path, "rb") as file:
            original = file.read()
        count, header_size, record_size = header_facts(original)
        assert count == 3

        tmux.start([dorvex, path])
        lines = tmux_harness.wait_counter(tmux, "1/3")
        grid = "\n".join(lines)
        for name in ("North", "South", "East"):
            assert name in grid, "browse grid:\n" + grid
        tmux.send("NPage")
        lines = tmux_harness.wait_counter(tmux, "3/3")
        tmux.send("PPage")
        tmux_harness.wait_counter(tmux, "1/3")
        tmux.send("Down")
        tmux_harness.wait_counter(tmux, "2/3")
        tmux.send("F4")
        lines = tmux.wait_for_text("NAME        : South")
        record = "\n".join(lines)
        assert "COUNT       :      7" in record and "RATE        :     0.250" in record, record
        assert "North" not in record, "record mode shows one record:\n" + record
        tmux.send("NPage")
        tmux.wait_for_text("NAME        : East")
        tmux.send("F4")
        tmux.wait_until(lambda rows: "North" in "\n".join(rows), what="the browse grid again")
        tmux.send("F8")
        lines = tmux.wait_for_text("Deleted")
        assert tmux_harness.record_counter(lines) == "3/3"
        tmux.send("F9")
        lines = tmux_harness.wait_counter(tmux, "4/4")
        assert "Deleted" not in lines[0], "the new record is not deleted:\n" + lines[0]
        tmux.send("F10")
        assert tmux.wait_exit() == 0

        with open(path, "rb") as file:
            after = file.read()
        expected = bytearray(original)
        struct.pack_into("<I", expected, 4, 4)
        third = header_size + 2 * record_size
        expected[third] = ord("*")
        appended = header_size + 3 * record_size
        # The blank record goes over the end marker; nothing follows it.
        expected[appended:] = b" " * record_size
        assert after == bytes(expected), "the file's bytes differ from the expected ones"
        assert after[1:4] == original[1:4], "the header date changed"


def check_each_type_edited(dorvex):
    with scratch_folder("interop") as directory, tmux_harness.Tmux() as tmux:
        path = make_python_dbf_table("db3_basic", directory)
        before = read_dbf.describe(path, None)
        tmux.start([dorvex, path])
        tmux_harness.wait_counter(tmux, "1/5")
        tmux.wait_for_text("Anna")

        def edit(clear_key, clear_count, typed, shown):
            tmux.send("Enter")
            for _ in range(clear_count):
                tmux.send(clear_key)
            tmux.send_literal(typed)
            tmux.send("Enter")
            tmux.wait_for_text(shown)

        tmux.send("F4")  # record mode: every field of record 1 on its own row
        tmux.wait_for_text("NAME        : Anna")
        edit("DC", 20, "Zoe Quill", "NAME        : Zoe Quill")
        tmux.send("Down")
        edit("BSpace", 5, "321", "QTY         :   321")
        tmux.send("Down")
        # The minus sign may come last: it goes in front of the number.
        edit("BSpace", 10, "4.75-", "PRICE       :      -4.75")
        tmux.send("Down")
        edit("BSpace", 0, "07/04/76", "BORN        : 07/04/76")
        tmux.send("Down")
        edit("BSpace", 0, "f", "ACTIVE      : F")
        tmux.send("F10")
        assert tmux.wait_exit() == 0

        after = read_dbf.describe(path, None)
        assert after["count"] == before["count"]
        assert after["fields"] == before["fields"]
        assert after["records"][0]["values"] == ["Zoe Quill", "321", "-4.75", "19760704", "F"], after["records"][0]
        assert after["records"][1:] == before["records"][1:], "another record changed"
        assert (after["live"], after["deleted"]) == (before["live"], before["deleted"])


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    tests = []
    for name, missing, function in (
            ("shapelib table: page, views, F8, F9, F10, bytes", shapelib_missing(), check_views_flag_append),
            ("python3-dbf table: C, N, D, L edited, dbfread reads them", python_dbf_missing(), check_each_type_edited)):
        if missing:
            print(f"SKIP {name}: {missing}")
        else:
            tests.append((name, lambda function=function: function(dorvex)))
    if not tests:
        tmux_harness.skip("none of the tools that make the tables is installed")
    tmux_harness.run_tests(tests)


if __name__ == "__main__":
    main()
