"""What the terminal shows: the six frame styles, every glyph, the colours
of all 256 attributes (16 colours under tmux-256color, 8 and bold under
screen), the cursor and the bell, drawn by the key-echo program.

Usage: screen_test.py --key-echo PATH
"""

import tmux_harness
from key_echo_screen import start

FRAME_BYTES = [
    b"\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", b"\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA", b"\xD5\xCD\xB8\xB3\xD9\xC4\xC0\xB3",
    b"\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3", b"\xDA\xC4\xB7\xBA\xBC\xCD\xD4\xB3", b"\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB",
]
PC_LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"


def ansi(pc_colour):
    return (pc_colour & 0x0A) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2)


def expected_frame_rows():
    rows = ["", "", ""]
    for index, style in enumerate(FRAME_BYTES):
        tl, top, tr, right, br, bottom, bl, left = style.decode("cp437")
        column = index * 10
        for row, text in enumerate([tl + top * 6 + tr, left + " " * 6 + right, bl + bottom * 6 + br]):
            rows[row] = rows[row].ljust(column) + text
    return rows


def start_palette(tmux, key_echo, term, env=None):
    tmux.start([key_echo, "--palette"], term=term, env=env)
    return tmux.wait_for_text("PALETTE READY")


def check_frames_and_glyphs(key_echo, term, code_page="cp866", env=None):
    with tmux_harness.Tmux() as tmux:
        lines = start_palette(tmux, key_echo, term, env)
        assert lines[0:3] == expected_frame_rows(), "frames:\n" + "\n".join(lines[0:3])
        assert lines[21].rstrip(" ") == PC_LOW_GLYPHS, "glyphs 00-1F, 7F: " + repr(lines[21])
        upper = bytes(range(0x80, 0x100)).decode(code_page)
        assert lines[22] == upper[:80], "glyphs 80-CF: " + repr(lines[22])
        assert lines[23].rstrip(" ") == upper[80:].rstrip(" "), "glyphs D0-FF: " + repr(lines[23])
        assert tmux.info("#{cursor_flag}") == "0", "the cursor of row 255 must be hidden"


def check_colours(key_echo, term, sixteen):
    with tmux_harness.Tmux() as tmux:
        start_palette(tmux, key_echo, term)
        cells = tmux.cells()
        wrong = []
        for background in range(16):
            for foreground in range(16):
                cell = cells[4 + background][foreground]
                fg = 7 if cell.fg is None else cell.fg
                bg = 0 if cell.bg is None else cell.bg
                if sixteen:
                    expected = (ansi(foreground), ansi(background), False)
                else:
                    expected = (ansi(foreground & 7), ansi(background & 7), foreground >= 8)
                if (cell.char, fg, bg, cell.bold) != ("X", *expected):
                    wrong.append(f"attribute {background * 16 + foreground:02X}: {cell}, expected {expected}")
        assert not wrong, f"{len(wrong)} cells wrong:\n" + "\n".join(wrong[:20])


def check_cursor_and_bell(key_echo):
    with tmux_harness.Tmux() as tmux:
        start(tmux, key_echo, "tmux-256color", "--bell")
        cursor = tmux.info("#{cursor_flag} #{cursor_x} #{cursor_y}")
        assert cursor == "1 40 1", "cursor (shown, column, row): " + cursor
        assert tmux.info("#{window_bell_flag}") == "0"
        tmux.send("a")
        tmux.wait_for_text("COUNT 0001")
        tmux.wait_until(lambda lines: tmux.info("#{window_bell_flag}") == "1", what="the bell flag")


def main():
    key_echo = tmux_harness.program_argument("key-echo")
    tmux_harness.run_tests([
        ("frames and glyphs under tmux-256color", lambda: check_frames_and_glyphs(key_echo, "tmux-256color")),
        ("frames and glyphs under screen", lambda: check_frames_and_glyphs(key_echo, "screen")),
        ("frames and glyphs under xterm-256color", lambda: check_frames_and_glyphs(key_echo, "xterm-256color")),
        ("code page 437 letters", lambda: check_frames_and_glyphs(key_echo, "tmux-256color", "cp437",
                                                                  {"DORVEX_CODEPAGE": "437"})),
        ("16 colours under tmux-256color", lambda: check_colours(key_echo, "tmux-256color", True)),
        ("8 colours and bold under screen", lambda: check_colours(key_echo, "screen", False)),
        ("cursor place and bell", lambda: check_cursor_and_bell(key_echo)),
    ])


if __name__ == "__main__":
    main()
