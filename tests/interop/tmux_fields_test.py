"""The real dorvex binary in tmux on every kind of field a user meets, in
tables python3-dbf makes at run time: a memo's text in its window (scrolled,
closed, the memo file unchanged); Visual FoxPro's integer, currency, double
and date-time values shown, edited and read back by python3-dbfread, a value
out of range refused, a null value shown as .NULL. and not edited; a C(254)
field edited whole through the scrolling edit line and read back by
python3-dbfread.

Usage: tmux_fields_test.py --dorvex PATH
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tmux"))
import tmux_harness  # noqa: E402
from dbf_file import DEBIAN_PYTHON, make_python_dbf_table, python_dbf_missing, scratch_folder  # noqa: E402


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def check_memo_window(dorvex):
    with scratch_folder("fields") as directory, tmux_harness.Tmux() as tmux:
        path = make_python_dbf_table("db3_long_memo", directory)
        memo_path = os.path.join(directory, "db3_long_memo.dbt")
        table_before, memo_before = read_bytes(path), read_bytes(memo_path)
        tmux.start([dorvex, path])
        tmux.wait_for_text("Lines")
        tmux.send("Right")
        tmux.send("Enter")
        lines = tmux.wait_for_text(" Memo : BODY ")
        window = "\n".join(lines)
        assert "Line 1 of the memo      after a tab" in window, window
        assert "Line 18 of the memo" in window and "Line 19 of the memo" not in window, window
        assert "Lines 1-18 of 40" in window, window
        tmux.send("NPage")
        lines = tmux.wait_for_text("Lines 19-36 of 40")
        assert "Line 19 of the memo" in "\n".join(lines)
        tmux.send("C-End")
        lines = tmux.wait_for_text("Lines 23-40 of 40")
        assert "Line 40 of the memo" in "\n".join(lines)
        tmux.send("Escape")
        tmux.wait_until(lambda rows: " Memo : " not in "\n".join(rows), what="the window closed")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert read_bytes(path) == table_before, "the table changed"
        assert read_bytes(memo_path) == memo_before, "the memo file changed"


def dbfread_record(path, number):
    script = ("import dbfread, sys; t = dbfread.DBF(sys.argv[1]); "
              "r = list(t)[int(sys.argv[2])]; print(repr([r[f] for f in t.field_names[:5]]))")
    return subprocess.run([DEBIAN_PYTHON, "-c", script, path, str(number)], check=True, capture_output=True,
                          text=True).stdout.strip()


def check_memo_in_the_tables_code_page(dorvex):
    with scratch_folder("fields") as directory, tmux_harness.Tmux() as tmux:
        path = make_python_dbf_table("vfp_memo_cp1251", directory)
        tmux.start([dorvex, path])
        tmux.wait_for_text("Один")
        tmux.send("Right")
        tmux.send("Enter")
        lines = tmux.wait_for_text(" Memo : NOTES ")
        window = "\n".join(lines)
        assert "Привет, мир" in window and "Вторая строка" in window, window
        tmux.send("Escape")
        tmux.send("F10")
        assert tmux.wait_exit() == 0


def check_foxpro_values(dorvex):
    with scratch_folder("fields") as directory, tmux_harness.Tmux() as tmux:
        path = make_python_dbf_table("vfp_binary", directory)
        tmux.start([dorvex, path])
        tmux.wait_for_text("Alpha")
        tmux.send("F4")
        lines = tmux.wait_for_text("COUNT       : 42")
        record = "\n".join(lines)
        for shown in ("PRICE       : 12.3400", "RATE        : 0.1", "WHEN        : 03/14/2020 10:20:30"):
            assert shown in record, record
        tmux.send("Down")
        tmux.send("Enter")
        tmux.wait_for_text(" Edit Number ")
        for _ in range(12):
            tmux.send("DC")
        tmux.send_literal("7-")
        tmux.send("Enter")
        tmux.wait_for_text("COUNT       : -7")
        tmux.send("Down")
        tmux.send("Enter")
        tmux.wait_for_text(" Edit Number ")
        for _ in range(25):
            tmux.send("DC")
        tmux.send_literal("922337203685477.5808")
        tmux.send("Enter")
        tmux.wait_for_text("Value out of range")
        tmux.send("Escape")
        tmux.wait_for_text("PRICE       : 12.3400")
        tmux.send("Down")
        tmux.send("Down")
        tmux.send("Enter")
        tmux.wait_for_text("Edit Date-Time :")
        tmux.send_literal("07/04/2021 13:45:10")
        tmux.send("Enter")
        tmux.wait_for_text("WHEN        : 07/04/2021 13:45:10")
        tmux.send("NPage")
        tmux.send("NPage")
        lines = tmux.wait_for_text("NAME        : .NULL.")
        tmux.send("Enter")
        tmux.wait_for_text("I cannot edit .NULL. value")
        tmux.send("Escape")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        values = dbfread_record(path, 0)
        assert values == ("['Alpha', -7, Decimal('12.34'), 0.1, "
                          "datetime.datetime(2021, 7, 4, 13, 45, 10)]"), values


MAKE_C254 = """
import sys, dbf
table = dbf.Table(sys.argv[1], 'NOTE C(254); TAG C(4)', dbf_type='db3')
table.open(dbf.READ_WRITE)
table.append((sys.argv[2], 'tag1'))
table.close()
"""


def dbfread_values(path):
    script = ("import dbfread, sys; print(repr([list(r.values()) for r in dbfread.DBF(sys.argv[1])]))")
    return subprocess.run([DEBIAN_PYTHON, "-c", script, path], check=True, capture_output=True, text=True).stdout.strip()


def check_long_character_field(dorvex):
    text = "".join(chr(ord("a") + i % 26) for i in range(200))
    with scratch_folder("fields") as directory, tmux_harness.Tmux() as tmux:
        path = os.path.join(directory, "c254.dbf")
        subprocess.run([DEBIAN_PYTHON, "-c", MAKE_C254, path, text], check=True, capture_output=True)
        tmux.start([dorvex, path])
        tmux.wait_for_text("abcdefgh")
        tmux.send("Enter")
        lines = tmux.wait_for_text(" Edit String ")
        assert "  " + text[:70] + "\u25ba" in lines[9], lines[9]
        tmux.send("End")
        lines = tmux.wait_for_text("\u25c4")
        # End: position 254 in the last column, positions 185 to 200 of the text first.
        assert "\u25c4" + text[184:] + " " * 55 in lines[9], lines[9]
        tmux.send_literal("Z")
        tmux.send("Home")
        tmux.wait_until(lambda rows: text[:70] in rows[9], what="the window back at the start")
        tmux.send("IC")
        tmux.send_literal("A")
        tmux.send("Enter")
        tmux.wait_until(lambda rows: " Edit String " not in "\n".join(rows), what="the dialog closed")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        expected = "A" + text[1:] + " " * 53 + "Z"
        assert dbfread_values(path) == repr([[expected, "tag1"]]), dbfread_values(path)


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    missing = python_dbf_missing()
    if missing:
        tmux_harness.skip(missing)
    tests = [
        ("python3-dbf dBASE III memo: window, scrolling, memo file unchanged", check_memo_window),
        ("python3-dbf Visual FoxPro memo in code page 1251", check_memo_in_the_tables_code_page),
        ("python3-dbf Visual FoxPro I, Y, B, T: shown, edited, refused, .NULL.", check_foxpro_values),
        ("python3-dbf C(254): edited whole through the scrolling edit line", check_long_character_field),
    ]
    tmux_harness.run_tests([(name, lambda function=function: function(dorvex)) for name, function in tests])


if __name__ == "__main__":
    main()
