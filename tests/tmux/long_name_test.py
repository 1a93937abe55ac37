"""Long file names in the real dorvex binary: the title line, the main
window's title and F3 show the whole name where it fits and otherwise its
end after "...", never over the record counter, the deleted mark or the
frame's corners. Paths of about 100 and 300 characters, and a Cyrillic
name longer than 8.3.

Usage: long_name_test.py --dorvex PATH
"""

import os

import tmux_harness
from dbf_file import scratch_folder, write_dbf


def path_of_length(directory, total, name):
    """A path of exactly total characters ending in /name, through folders."""
    path = directory
    while len(path) + 1 + len(name) < total:
        room = total - len(path) - 1 - len(name) - 1
        path = os.path.join(path, "d" * max(1, min(room, 60)))
    path = os.path.join(path, name)
    assert len(path) == total or len(path) == total + 1, (len(path), total)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def check_name(dorvex, total, name):
    with scratch_folder("names") as directory:
        path = path_of_length(directory, total, name) if total else os.path.join(directory, name)
        write_dbf(path, [("NAME", 10)], [[b"Alpha"], [b"Beta"]])
        with tmux_harness.Tmux() as tmux:
            tmux.start([dorvex, path])
            lines = tmux.wait_for_text("Alpha")
            title = lines[0]
            shown = " File : " + (path if len(path) <= 36 else "..." + path[-33:])
            assert title.startswith(shown + " "), f"title line {title!r}, expected it to start {shown!r}"
            assert title[44:79] == " " * 23 + "\u2502 Rec :  1/2", "deleted mark and counter: " + title
            frame = lines[1]
            assert frame[0] == "\u250c" and frame[79] == "\u2510", "frame corners: " + frame
            frame_title = frame[1:79].strip("\u2500")
            expected = " " + (path if len(path) <= 76 else "..." + path[-73:]) + " "
            assert frame_title == expected, f"frame title {frame_title!r}, expected {expected!r}"

            tmux.send("F3")
            lines = tmux.wait_for_text("File Name")
            row = next(line for line in lines if "File Name" in line)
            shown_name = name if len(name) <= 24 else "..." + name[-21:]
            assert row.split("File Name    :  ")[1].split("\u2502")[0].rstrip() == shown_name, "F3: " + row
            tmux.send("Escape")
            tmux.send("F10")
            assert tmux.wait_exit() == 0


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    tmux_harness.run_tests([
        ("a path of 100 characters", lambda: check_name(dorvex, 100, "db3_basic_table.dbf")),
        ("a path of 300 characters", lambda: check_name(dorvex, 300, "Таблица_данных.dbf")),
        ("a name longer than F3's row", lambda: check_name(dorvex, 0, "a_table_name_of_thirty_chars.dbf")),
    ])


if __name__ == "__main__":
    main()
