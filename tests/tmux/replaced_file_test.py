"""The table saved anew by another program while dorvex has it open: the
real binary in tmux, and python3-dbf writing a new table renamed over the
name (the usual safe save). F8 then writes nothing to the old file, says
why, and the view shows the new file; the next F8 goes into the new file,
as python3-dbfread, python3-dbf and ogrinfo read it.

Usage: replaced_file_test.py --dorvex PATH
"""

import os

import tmux_harness
from dbf_file import scratch_folder
from shared_tables import assert_readers_agree, make_table, missing_tools


def check_renamed_over(dorvex):
    with scratch_folder("replaced") as directory, tmux_harness.Tmux() as tmux:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
        env = {"XDG_STATE_HOME": os.path.join(directory, "state")}
        tmux.start([dorvex, path], env=env)
        tmux_harness.wait_counter(tmux, "1/3")
        os.link(path, os.path.join(directory, "old.dbf"))
        make_table(os.path.join(directory, "new.dbf"), ["N1", "N2", "N3", "N4"])
        os.rename(os.path.join(directory, "new.dbf"), path)
        tmux.send("F8")
        screen = "\n".join(tmux.wait_for_text("The file was replaced by another"))
        assert "program: nothing written" in screen, screen
        tmux.send("Escape")
        tmux_harness.wait_counter(tmux, "1/4")
        assert "N1" in "\n".join(tmux.lines()), tmux.text()
        tmux.send("F8")
        tmux.wait_for_text("Deleted")
        tmux.send("F10")
        assert tmux.wait_exit() == 0, tmux.text()
        assert assert_readers_agree(os.path.join(directory, "old.dbf")) == ["R1", "R2", "R3"], "the old file changed"
        assert assert_readers_agree(path) == ["N2", "N3", "N4"], "F8 did not reach the new file"


def main():
    tmux_harness.require_tmux()
    dorvex = tmux_harness.argument("dorvex")
    tmux_harness.require_file(dorvex, "the dorvex program")
    missing = missing_tools()
    if missing:
        tmux_harness.skip(missing)
    tmux_harness.run_tests([("a file renamed over the table: nothing written, the view follows the name",
                             lambda: check_renamed_over(dorvex))])


if __name__ == "__main__":
    main()
