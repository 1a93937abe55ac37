"""The real dorvex binary under terminals that need more than colours and
cursor keys:

- a terminal smaller than 80 x 25: F10 and Esc end the program from the
  size notice, every other key is dropped and the file stays as it was;
- TERM=vt220 (no colours): the current cell, an edited value, the F2
  highlight and the title line stay distinct through standout, underline
  and reverse;
- TERM=dumb (no cursor addressing) and TERM unset: "Terminal Error : ...",
  exit 4, the file untouched;
- the size notice: the size needed and the size there is, the keys that end
  the program, and under tmux at 80 x 24 the status line that takes a row;
- TERM=vt220 and linux (no alternate screen): the closing text leaves no
  cell of the key bar beside it;
- xterm-256color: metaSendsEscape asked for while the editor runs (so that
  Alt-letters arrive ESC-prefixed, not as 8-bit characters) and put back;
- st-256color and rxvt-unicode-256color, their keys sent as those
  terminals send them (st's depend on the keypad mode the program set):
  Delete, Insert and Ctrl-End act, the keypad is in application mode while
  the editor runs and back at the end, and the cursor is left in the
  terminal's own shape (DECSCUSR 0), also on rxvt-unicode, whose terminfo
  entry has no cursor-shape string.

Usage: terminal_types_test.py --dorvex PATH
"""

import os
import shlex
import shutil

import tmux_harness
from dbf_file import ScratchTable, dbf_bytes

NOTICE = "needs a terminal of at least 80 x 25"
NAMES = [b"Alpha", b"Beta", b"Gamma"]

# What each terminal sends for a key: st by its keypad mode (normal,
# application), rxvt-unicode the same in both.
KEY_BYTES = {
    "st-256color": {
        "Delete": (b"\x1b[P", b"\x1b[3~"),
        "Insert": (b"\x1b[4h", b"\x1b[2~"),
        "C-End": (b"\x1b[J", b"\x1b[1;5F"),
    },
    "rxvt-unicode-256color": {
        "Delete": (b"\x1b[3~", b"\x1b[3~"),
        "Insert": (b"\x1b[2~", b"\x1b[2~"),
        "C-End": (b"\x1b[8^", b"\x1b[8^"),
    },
}
KEYPAD_ON = {"st-256color": b"\x1b[?1h\x1b=", "rxvt-unicode-256color": b"\x1b="}
KEYPAD_OFF = {"st-256color": b"\x1b[?1l\x1b>", "rxvt-unicode-256color": b"\x1b>"}
# xterm's metaSendsEscape, saved and set at the start, restored at the end.
METAESC_ON = b"\x1b[?1036s\x1b[?1036h"
METAESC_BACK = b"\x1b[?1036r"
INSERT_CURSOR = b"\x1b[3 q"
DEFAULT_CURSOR = b"\x1b[0 q"


def names_table():
    """The table every check opens, in a scratch folder of its own."""
    records = [[name, b"C%d" % n] for n, name in enumerate(NAMES, 1)]
    return ScratchTable("terminals", dbf_bytes([("NAME", 10), ("CODE", 4)], records), name="T.DBF")


def check_small_terminal(dorvex, leave_key):
    with names_table() as table, tmux_harness.Tmux(width=60, height=20) as tmux:
        tmux.start([dorvex, table.path])
        tmux.wait_for_text(NOTICE)
        for key in ("F9", "F8", "Enter"):
            tmux.send(key)
        tmux.send_literal("xyz")
        tmux.send(leave_key)
        assert tmux.wait_exit() == 0, "the program did not end with 0"
        assert "  Ok" in tmux.lines(), "closing text:\n" + tmux.text()
        assert table.read() == table.original, "a key typed at the notice changed the file"


def check_small_notice_text(dorvex):
    with names_table() as table, tmux_harness.Tmux(width=60, height=20) as tmux:
        tmux.start([dorvex, table.path])
        lines = tmux.wait_for_text(NOTICE)
        text = "\n".join(lines)
        for said in ("80 x 25", "this one has 60 x 20", "F10 or Esc ends the program"):
            assert said in text, f"{said!r} missing from the notice:\n{text}"
        assert "tmux" not in text, "a notice of the status line where no row is missing:\n" + text
        tmux.send("F10")
        assert tmux.wait_exit() == 0


def check_tmux_status_line_notice(dorvex):
    # The tmux of the test runs the program with TMUX set, as every tmux does.
    with names_table() as table, tmux_harness.Tmux(width=80, height=24) as tmux:
        tmux.start([dorvex, table.path])
        lines = tmux.wait_for_text(NOTICE)
        text = "\n".join(lines)
        assert "this one has 80 x 24" in text, text
        assert "status line takes a row" in text and "tmux set status off" in text, text
        assert max(len(line.rstrip()) for line in lines) <= 60, "the notice is wider than 60 columns:\n" + text
        tmux.send("Escape")
        assert tmux.wait_exit() == 0
        assert table.read() == table.original


def check_term_unset(dorvex):
    with names_table() as table, tmux_harness.Tmux() as tmux:
        tmux.start(["env", "-u", "TERM", dorvex, table.path])
        assert tmux.wait_exit() == 4
        text = tmux.text()
        assert "Terminal Error : TERM is not set" in text, text
        assert table.read() == table.original


def check_no_alternate_screen_end(dorvex, term):
    with names_table() as table, tmux_harness.Tmux() as tmux:
        tmux.start([dorvex, table.path], term=term)
        tmux.wait_for_text("Alpha")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        lines = tmux.wait_for_text("  Ok")
        title = next(line for line in lines if "File :" in line)
        assert len(title.rstrip()) < 80, "a cell of the key bar stayed in column 80: " + repr(title)


def check_xterm_alt_sends_escape(dorvex):
    with names_table() as table, tmux_harness.Tmux() as tmux:
        typescript = os.path.join(table.directory, "typescript")
        tmux.start(["script", "-q", "-e", "-f", "-c", shlex.join([dorvex, table.path]), typescript],
                   term="xterm-256color")
        tmux.wait_for_text("Alpha")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        with open(typescript, "rb") as file:
            sent = file.read()
        on, back = sent.find(METAESC_ON), sent.rfind(METAESC_BACK)
        assert on >= 0, "metaSendsEscape not asked for"
        assert back > on, "metaSendsEscape not put back at the end"
        assert sent.find(b"Alpha") > on, "asked for only after the screen was drawn"


def check_without_colours(dorvex):
    with names_table() as table, tmux_harness.Tmux() as tmux:
        tmux.start([dorvex, table.path], term="vt220")
        tmux.wait_for_text("Alpha")
        cells = tmux.cells()
        assert all(cell.reverse for cell in cells[0][:40]), "title line not reversed"
        assert all(cell.reverse for cell in cells[3][2:16]), f"current cell not in standout: {cells[3][2]}"
        assert not any(cell.reverse or cell.underline for cell in cells[4][2:16]), "another record's cell marked"
        assert not any(cell.reverse for cell in cells[3][17:30]), "the next column is marked too"

        tmux.send("F2")
        lines = tmux.wait_for_text("Fields Info")
        cells = tmux.cells()
        name_row = next(row for row, line in enumerate(lines) if "NAME" in line and "Character" in line)
        code_row = next(row for row, line in enumerate(lines) if "CODE" in line and "Character" in line)
        assert all(cell.underline for cell in cells[name_row][12:60]), "F2 highlight not underlined"
        assert not any(cell.underline for cell in cells[code_row][12:60]), "F2 row not highlighted but underlined"
        tmux.send("Escape")

        tmux.send("Enter")
        lines = tmux.wait_for_text("Edit String")
        row = next(row for row, line in enumerate(lines) if "Alpha" in line and "\u2551" in line)
        column = lines[row].index("Alpha")
        assert all(cell.reverse for cell in tmux.cells()[row][column:column + 10]), "edited value not in standout"
        tmux.send("Escape")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert table.read() == table.original


def check_dumb_terminal(dorvex):
    with names_table() as table, tmux_harness.Tmux() as tmux:
        tmux.start([dorvex, table.path], term="dumb")
        assert tmux.wait_exit() == 4
        text = tmux.text()
        assert "Terminal Error : this terminal cannot position the cursor" in text, text
        assert table.read() == table.original


def send_key(tmux, term, key):
    application = tmux.info("#{keypad_flag}") == "1"
    tmux.send_bytes(KEY_BYTES[term][key][application])


def check_keypad_terminal(dorvex, term):
    with names_table() as table, tmux_harness.Tmux() as tmux:
        typescript = os.path.join(table.directory, "typescript")
        # script(1) keeps every byte the program sends to the terminal.
        tmux.start(["script", "-q", "-e", "-f", "-c", shlex.join([dorvex, table.path]), typescript], term=term)
        tmux.wait_for_text("Alpha")
        assert tmux.info("#{keypad_flag}") == "1", "keypad not in application mode"

        send_key(tmux, term, "C-End")
        tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "3/3", what="Ctrl-End to the last record")
        tmux.send("Up")
        tmux.send("Up")
        tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "1/3", what="record 1")
        send_key(tmux, term, "Delete")  # nothing in the grid; never F1's help
        tmux.send("Enter")
        lines = tmux.wait_for_text("Edit String")
        assert not any("This   Help" in line for line in lines), "Delete opened the help window"
        send_key(tmux, term, "Delete")
        tmux.wait_for_text("lpha ")
        send_key(tmux, term, "Insert")  # overwrite
        tmux.send_literal("X")
        tmux.wait_for_text("Xpha ")
        tmux.send("Enter")
        tmux.wait_until(lambda lines: "Edit String" not in "\n".join(lines))
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert tmux.info("#{keypad_flag}") == "0", "keypad left in application mode"

        header = 32 + 32 * 2 + 1
        expected = table.original[:header + 1] + b"Xpha".ljust(10) + table.original[header + 11:]
        assert table.read() == expected, "the edit stored something else"
        with open(typescript, "rb") as file:
            sent = file.read()
        on, off = sent.find(KEYPAD_ON[term]), sent.rfind(KEYPAD_OFF[term])
        assert 0 <= on < off, "keypad mode not switched on and back off"
        assert INSERT_CURSOR in sent, "no insert cursor shape"
        last_shape = sent.rfind(b" q")
        assert sent[:last_shape + 2].endswith(DEFAULT_CURSOR), "cursor not left in the terminal's own shape"
        assert b"\x1b[2 q" not in sent, "cursor left as a steady block"


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    if shutil.which("script") is None:
        tmux_harness.skip("script(1) is not installed")
    tmux_harness.run_tests([
        ("F10 at 60 x 20 ends the program", lambda: check_small_terminal(dorvex, "F10")),
        ("Esc at 60 x 20 ends the program", lambda: check_small_terminal(dorvex, "Escape")),
        ("the size notice: needed, has, the keys that end it", lambda: check_small_notice_text(dorvex)),
        ("80 x 24 under tmux: the notice names the status line", lambda: check_tmux_status_line_notice(dorvex)),
        ("TERM unset: Terminal Error says so, exit 4", lambda: check_term_unset(dorvex)),
        ("TERM=vt220: the end leaves no key bar cell", lambda: check_no_alternate_screen_end(dorvex, "vt220")),
        ("TERM=linux: the same", lambda: check_no_alternate_screen_end(dorvex, "linux")),
        ("xterm-256color: Alt sends ESC while the editor runs", lambda: check_xterm_alt_sends_escape(dorvex)),
        ("TERM=vt220: standout, underline, reverse", lambda: check_without_colours(dorvex)),
        ("TERM=dumb: Terminal Error, exit 4", lambda: check_dumb_terminal(dorvex)),
        ("st-256color: keypad mode, Delete, Insert, Ctrl-End, cursor", lambda: check_keypad_terminal(dorvex, "st-256color")),
        ("rxvt-unicode-256color: the same", lambda: check_keypad_terminal(dorvex, "rxvt-unicode-256color")),
    ])


if __name__ == "__main__":
    main()
