"""The real dorvex binary in tmux on every kind of field a user meets, in
tables python3-dbf makes at run time: a memo's text in its window (scrolled,
closed, the memo file unchanged).

Usage: tmux_fields_test.py --dorvex PATH
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tmux"))
import tmux_harness  # noqa: E402
from dbf_file import make_python_dbf_table, python_dbf_missing, scratch_folder  # noqa: E402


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


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    missing = python_dbf_missing()
    if missing:
        tmux_harness.skip(missing)
    tests = [
        ("python3-dbf dBASE III memo: window, scrolling, memo file unchanged", check_memo_window),
    ]
    tmux_harness.run_tests([(name, lambda function=function: function(dorvex)) for name, function in tests])


if __name__ == "__main__":
    main()
