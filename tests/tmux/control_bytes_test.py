"""The real dorvex binary with a field that holds every control byte
(01h-1Fh and 7Fh), opened in the Edit String dialog: under script(1),
which keeps every byte the program sends to the terminal, no control byte
of the field reaches the terminal (no bell, nothing but the terminal's own
sequences and cursor moves), and the dialog shows each byte as its PC glyph,
as the grid does. Once in code page 866 (the default), once in a table of
code page 1252, whose text is drawn through the table's character set; and
the same for a field name in F2's list and a logical field's byte in the
Edit Logical dialog.

Usage: control_bytes_test.py --dorvex PATH
"""

import os
import re
import shlex
import shutil

import tmux_harness
from dbf_file import ScratchTable, dbf_bytes

CONTROL_BYTES = bytes(range(0x01, 0x20)) + b"\x7f"
FIELD = b"<" + CONTROL_BYTES + b">"
# The PC glyphs of 01h-1Fh and 7Fh.
GLYPHS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"
SHOWN = "<" + GLYPHS + ">"
# What a terminal program sends besides text: escape sequences (CSI with its
# parameters, OSC up to its end, two-byte ones and character set choices).
ESCAPE_SEQUENCE = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[ -/]*[0-~])")
# Cursor moves the terminal library may send: Backspace, Tab, line feed,
# carriage return. Every other control byte left would be data.
CURSOR_MOVES = {0x08, 0x09, 0x0A, 0x0D}


def data_controls(sent):
    """The control bytes of what was sent, less escape sequences and cursor
    moves: those that can only have come from the table's data."""
    rest = ESCAPE_SEQUENCE.sub(b"", sent)
    return sorted({byte for byte in rest if (byte < 0x20 and byte not in CURSOR_MOVES) or byte == 0x7F})


def check_edit_dialog(dorvex, code_page_byte):
    data = dbf_bytes([("TEXT", len(FIELD))], [[FIELD]], code_page_byte=code_page_byte)
    with ScratchTable("controls", data, name="T.DBF") as table, tmux_harness.Tmux() as tmux:
        typescript = os.path.join(table.directory, "typescript")
        # xterm's terminfo switches character sets by escape sequences, so
        # that SO and SI (0Eh, 0Fh, which tmux-256color's entry uses) in the
        # output could only be the field's.
        tmux.start(["script", "-q", "-e", "-f", "-c", shlex.join([dorvex, table.path]), typescript],
                   term="xterm-256color")
        tmux.wait_for_text(SHOWN)  # the grid
        tmux.send("Enter")
        lines = tmux.wait_for_text("Edit String")
        dialog = [line for line in lines if "║" in line and SHOWN in line]
        assert dialog, "the dialog does not show the glyphs:\n" + "\n".join(lines)
        assert tmux.info("#{window_bell_flag}") == "0", "a byte of the field rang the bell"
        tmux.send("Escape")
        tmux.wait_until(lambda shown: "Edit String" not in "\n".join(shown), what="the dialog closed")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert table.read() == table.original, "the table changed"
        with open(typescript, "rb") as file:
            sent = file.read()
        leaked = data_controls(sent)
        assert not leaked, "control bytes of the field reached the terminal: " + " ".join(f"{b:02X}" for b in leaked)


def check_field_name_and_logical_value(dorvex):
    # A field name with a bell and a line feed in F2's list; a logical
    # field holding a bell in the Edit Logical dialog.
    fields = [("AB", "C", 5, 0), ("FLAG", "L", 1, 0)]
    data = dbf_bytes(fields, [[b"x", b"\x07"]], raw_names=[b"A\x07\x0aB", b"FLAG"])
    with ScratchTable("controls", data, name="T.DBF") as table, tmux_harness.Tmux() as tmux:
        typescript = os.path.join(table.directory, "typescript")
        tmux.start(["script", "-q", "-e", "-f", "-c", shlex.join([dorvex, table.path]), typescript],
                   term="xterm-256color")
        tmux.wait_for_text("A•◙B")  # the grid's heading
        tmux.send("F2")
        lines = tmux.wait_for_text("Character")
        assert any("A•◙B" in line and "Character" in line for line in lines), "\n".join(lines)
        tmux.send("Escape")
        tmux.wait_until(lambda shown: "Character" not in "\n".join(shown), what="the list closed")
        tmux.send("Right")
        tmux.send("Enter")
        lines = tmux.wait_for_text("Edit Logical")
        assert any("Edit Logical : •" in line for line in lines), "\n".join(lines)
        tmux.send("Escape")
        tmux.wait_until(lambda shown: "Edit Logical" not in "\n".join(shown), what="the dialog closed")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert tmux.info("#{window_bell_flag}") == "0", "a byte of the table rang the bell"
        assert table.read() == table.original, "the table changed"
        with open(typescript, "rb") as file:
            leaked = data_controls(file.read())
        assert not leaked, "control bytes of the table reached the terminal: " + " ".join(f"{b:02X}" for b in leaked)


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    if shutil.which("script") is None:
        tmux_harness.skip("script(1) is not installed")
    tmux_harness.run_tests([
        ("code page 866: every control byte a glyph in the Edit String dialog", lambda: check_edit_dialog(dorvex, 0)),
        ("code page 1252: the same", lambda: check_edit_dialog(dorvex, 0x03)),
        ("a field name in F2 and a logical value in its dialog", lambda: check_field_name_and_logical_value(dorvex)),
    ])


if __name__ == "__main__":
    main()
