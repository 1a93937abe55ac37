"""The real dorvex binary in tmux: its start-up flows, a normal run, and
a table whose field holds terminal escape sequences (a title change and a
screen clear), which must show as PC glyphs and do nothing.

Usage: dorvex_test.py --dorvex PATH
"""

import os

import tmux_harness
from dbf_file import scratch_folder, write_dbf

BANNER_TOP = "┌──■■■" + "─" * 72 + "╖"
USAGE = "  Usage :> DORVEX.exe  FileName.DBF"
STTY_DONE = "STTY-DONE"
INJECTION = b"\x1b]0;PWNED\x07\x1b[2J"
INJECTION_GLYPHS = "←]0;PWNED•←[2J"
PANE_TITLE = "dorvex-title-check"


def assert_sane_terminal(tmux):
    lines = tmux.wait_for_text(STTY_DONE)
    settings = " ".join(lines).split()
    for setting in ("echo", "icanon"):
        assert setting in settings and f"-{setting}" not in settings, f"{setting} not restored"
    assert tmux.info("#{alternate_on}") == "0"
    return lines


def check_fatal_start(dorvex, arguments, message):
    with tmux_harness.Tmux() as tmux:
        tmux.start([dorvex, *arguments], after=f"stty -a; echo {STTY_DONE}")
        assert tmux.wait_exit() == 4
        lines = assert_sane_terminal(tmux)
        assert BANNER_TOP in lines, "banner missing:\n" + "\n".join(lines)
        assert message in lines, f"{message!r} missing:\n" + "\n".join(lines)


def check_normal_run(dorvex):
    with scratch_folder("e2e") as directory, tmux_harness.Tmux() as tmux:
        path = os.path.join(directory, "PLAIN.DBF")
        write_dbf(path, [("NAME", 10)], [[b"Alpha"], [b"Beta"]])
        tmux.start([dorvex, path], after=f"stty -a; echo {STTY_DONE}")
        tmux.wait_for_text("Alpha")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        lines = assert_sane_terminal(tmux)
        assert BANNER_TOP in lines and "  Ok" in lines, "closing text:\n" + "\n".join(lines)


def check_redirected_output(dorvex):
    with scratch_folder("e2e") as directory, tmux_harness.Tmux() as tmux:
        path = os.path.join(directory, "PLAIN.DBF")
        closing = os.path.join(directory, "closing.txt")
        write_dbf(path, [("NAME", 10)], [[b"Alpha"]])
        tmux.start(["sh", "-c", 'exec "$0" "$1" > "$2"', dorvex, path, closing])
        tmux.wait_for_text("Alpha")  # the editor is on the terminal all the same
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        with open(closing, encoding="utf-8") as file:
            lines = file.read().split("\n")
        assert BANNER_TOP in lines and "  Ok" in lines, "closing text:\n" + "\n".join(lines)


def check_escape_injection(dorvex):
    with scratch_folder("e2e") as directory, tmux_harness.Tmux() as tmux:
        path = os.path.join(directory, "INJECT.DBF")
        write_dbf(path, [("TEXT", 20)], [[INJECTION + b"XY"]])
        with open(path, "rb") as file:
            original = file.read()
        tmux.start([dorvex, path], title=PANE_TITLE)
        lines = tmux.wait_for_text(INJECTION_GLYPHS + "XY")
        assert tmux.info("#{pane_title}") == PANE_TITLE, "the field changed the title: " + tmux.info("#{pane_title}")
        assert lines[0].strip() != "", "the title line was cleared:\n" + "\n".join(lines)
        assert sum(1 for line in lines if line.strip()) > 3, "the screen was cleared:\n" + "\n".join(lines)
        tmux.send("Escape")
        assert tmux.wait_exit() == 0
        assert tmux.info("#{pane_title}") == PANE_TITLE
        with open(path, "rb") as file:
            assert file.read() == original, "the table changed"


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    tmux_harness.run_tests([
        ("no argument: banner, usage, exit 4", lambda: check_fatal_start(dorvex, [], USAGE)),
        ("missing file: Open Error, exit 4",
         lambda: check_fatal_start(dorvex, ["/nonexistent/NOFILE.DBF"], "  Base Error : Open Error")),
        ("normal run ends with Ok", lambda: check_normal_run(dorvex)),
        ("redirected output gets the closing text", lambda: check_redirected_output(dorvex)),
        ("escape sequences in a field stay glyphs", lambda: check_escape_injection(dorvex)),
    ])


if __name__ == "__main__":
    main()
