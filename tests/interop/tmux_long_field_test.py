"""The real dorvex binary in tmux on a Clipper-style table made at run time
by python3-dbf: a character field of 300 bytes, whose length's high byte
stands in descriptor byte 17, before a short one. The grid shows the short
field's own bytes, F2 the long length, record mode the long text whole, a
search finds a text past its 255th byte, and editing the short field
changes only its bytes (python3-dbfread reads both fields back).

Usage: tmux_long_field_test.py --dorvex PATH
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tmux"))
import read_dbf  # noqa: E402
import tmux_harness  # noqa: E402
from dbf_file import DEBIAN_PYTHON, python_dbf_missing, scratch_folder  # noqa: E402

LONG_TEXTS = ["a" * 250 + "-first record tail-", "b" * 260 + "-second-", "c" * 280 + "NEEDLE" + "c" * 14]
TAGS = ["T1", "T2", "T3"]

MAKE_TABLE = """
import sys, dbf
table = dbf.Table(sys.argv[1], 'TEXT C(300); TAG C(10)', dbf_type='clp')
table.open(dbf.READ_WRITE)
for text, tag in zip(sys.argv[2::2], sys.argv[3::2]):
    table.append((text, tag))
table.close()
"""


def check_long_field(dorvex):
    with scratch_folder("long-field") as directory:
        path = os.path.join(directory, "clipper.dbf")
        arguments = [value for pair in zip(LONG_TEXTS, TAGS) for value in pair]
        subprocess.run([DEBIAN_PYTHON, "-c", MAKE_TABLE, path, *arguments], check=True, capture_output=True)
        with open(path, "rb") as file:
            original = file.read()
        assert original[32 + 16:32 + 18] == bytes([44, 1]), "python3-dbf no longer writes the long length"

        with tmux_harness.Tmux() as tmux:
            tmux.start([dorvex, path])
            lines = tmux.wait_for_text("aaaaaaaa")
            grid = "\n".join(lines[3:8])
            assert "a" * 72 + " >>" in grid, "the long field's cell:\n" + grid

            tmux.send("Right")  # the grid from TAG on: TAG's own bytes
            lines = tmux.wait_until(lambda lines: lines[2].split()[1:2] == ["TAG"], what="TAG's column")
            rows = [line[2:14].strip() for line in lines[3:6]]
            assert rows == TAGS, f"TAG column shows {rows}"

            tmux.send("F2")
            lines = tmux.wait_for_text("Fields Info")
            text_row = next(line for line in lines if "TEXT" in line and "Character" in line)
            assert text_row.split("│")[2].split() == ["TEXT", "Character", "300", "0"], "F2 row: " + text_row
            tmux.send("Escape")

            tmux.send("Left")
            tmux.send("F7")
            tmux.wait_for_text("What Search :")
            tmux.send_literal("NEEDLE")
            tmux.send("Enter")
            tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "3/3", what="the search to find record 3")

            tmux.send("F4")  # record mode: the long text whole, wrapped
            lines = tmux.wait_for_text("NEEDLE")
            shown = "".join(line[1:79] for line in lines[2:8]).replace(" ", "")
            assert "c" * 280 + "NEEDLE" + "c" * 14 in shown, "record mode:\n" + "\n".join(lines)
            tmux.send("F4")

            tmux.send("C-Home")
            tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "1/3")
            tmux.send("Right")
            tmux.send("Enter")
            tmux.wait_for_text("Edit String")
            tmux.send("DC")
            tmux.send("DC")
            tmux.send_literal("NEW")
            tmux.send("Enter")
            tmux.wait_until(lambda lines: "Edit String" not in "\n".join(lines))
            tmux.send("F10")
            assert tmux.wait_exit() == 0

        with open(path, "rb") as file:
            edited = file.read()
        header_size = int.from_bytes(original[8:10], "little")
        tag_start = header_size + 1 + 300
        expected = original[:tag_start] + b"NEW".ljust(10) + original[tag_start + 10:]
        assert edited == expected, "bytes other than record 1's TAG changed"

        read = read_dbf.describe(path, None)
        assert [(f["name"], f["length"]) for f in read["fields"]] == [("TEXT", 300), ("TAG", 10)]
        assert [r["values"][0] for r in read["records"]] == LONG_TEXTS
        assert [r["values"][1] for r in read["records"]] == ["NEW", "T2", "T3"]
        assert (read["live"], read["deleted"]) == (3, 0)


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    missing = python_dbf_missing()
    if missing:
        tmux_harness.skip(missing)
    tmux_harness.run_tests([("a C(300) field shown, searched, its neighbour edited", lambda: check_long_field(dorvex))])


if __name__ == "__main__":
    main()
