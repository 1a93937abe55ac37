"""The real dorvex binary in tmux: the editor screen's colours, a search
that finds, one stopped with Esc, a go-to, and the three information
windows, each checked on the captured screen; the table is unchanged
afterwards.

Usage: search_info_test.py --dorvex PATH --sample SAMPLE.DBF
"""


import tmux_harness
from dbf_file import ScratchTable, dbf_bytes


def long_table(records):
    """255 C(1) fields holding "a" in every record: "aa" stands across every
    two neighbouring fields, so the scan confirms and refuses 254 places in
    every record and finds the text in none."""
    return dbf_bytes([("A%d" % i, 1) for i in range(255)], [[b"a"] * 255], times=records)


def run(dorvex, table, steps):
    """Runs steps on the table (a ScratchTable, removed afterwards) and checks
    it is unchanged."""
    with table, tmux_harness.Tmux() as tmux:
        tmux.start([dorvex, table.path])
        tmux.wait_for_text("F1-Help")
        steps(tmux)
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert table.unchanged(), "the table changed"


def search_finds(tmux):
    tmux.send("F7")
    tmux.wait_for_text("What Search :")
    tmux.send_literal("Lyon")
    tmux.send("Enter")
    lines = tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "17/36", what="record 17")
    assert "Deleted" in lines[0], "record 17 is the deleted one:\n" + "\n".join(lines)
    assert lines[2].startswith("│ CITY"), "the matching field is the first column now:\n" + "\n".join(lines)
    # A second search offers the same text and finds the same record.
    tmux.send("F7")
    tmux.wait_for_text("Lyon")
    tmux.send("Enter")
    tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "17/36" and "What Search" not in "\n".join(lines))


def search_not_found(tmux):
    tmux.send("F7")
    tmux.wait_for_text("What Search :")
    tmux.send_literal("nowhere at all")
    tmux.send("Enter")
    tmux.wait_for_text('"nowhere at all" Not Found !')
    tmux.send("Enter")
    tmux.wait_until(lambda lines: "Not Found" not in "\n".join(lines) and tmux_harness.record_counter(lines) == "1/36")


def search_interrupted(tmux):
    tmux.send("F7")
    tmux.wait_for_text("What Search :")
    tmux.send_literal("aa")
    tmux.send("Enter")
    tmux.wait_for_text("Scaning ...", timeout=5, settle=False)
    tmux.send("Escape")
    tmux.wait_for_text("Interrupt by User")
    tmux.send("Enter")
    tmux.wait_until(lambda lines: tmux_harness.record_counter(lines).startswith("1/"), what="record 1 still current")


def go_to(tmux):
    tmux.send("F5")
    tmux.wait_for_text("Go to Rec [1..36] :")
    tmux.send_literal("30")
    tmux.send("Enter")
    tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "30/36", what="record 30")
    tmux.send("F5")
    tmux.wait_for_text("Go to Rec [1..36] :")
    tmux.send_literal("99")
    tmux.send("Enter")
    tmux.wait_until(lambda lines: "Go to Rec" not in "\n".join(lines))
    assert tmux.info("#{window_bell_flag}") == "1", "a record beyond the table rings the bell"
    assert tmux_harness.record_counter(tmux.lines()) == "30/36"


def information_windows(tmux):
    tmux.send("F1")
    lines = tmux.wait_for_text("F1 - This   Help")
    assert any("═ Help ═" in line for line in lines)
    # Black on light grey, the double frame included.
    cells = tmux.cells()
    row = next(i for i, line in enumerate(lines) if "═ Help ═" in line)
    column = lines[row].index("╔")
    for cell in cells[row][column:column + 50]:
        assert (cell.fg, cell.bg) == (0, 7), f"help window colours: {cell}"
    assert any("F9 - Append Record" in line for line in lines)
    tmux.send("Enter")
    tmux.wait_until(lambda lines: "This   Help" not in "\n".join(lines))

    tmux.send("F3")
    lines = tmux.wait_for_text("Base Info")
    screen = "\n".join(lines)
    for text in ("File Name    :  TABLE.DBF", "File Size    :  3822 bytes", "Fields       :    7",
                 "Records      :   36", "Record Size  :   99 bytes", "Header Size  :  257 bytes"):
        assert text in screen, f"{text!r} missing:\n{screen}"
    tmux.send("Enter")
    tmux.wait_until(lambda lines: "Base Info" not in "\n".join(lines))

    tmux.send("F2")
    lines = tmux.wait_for_text("Fields Info")
    assert any("1/7══" in line for line in lines), "the counter on the frame:\n" + "\n".join(lines)
    tmux.send("End")
    tmux.wait_until(lambda lines: any("7/7══" in line for line in lines), what="7/7")
    tmux.send("F10")  # only Esc closes the list
    tmux.send("Up")
    tmux.wait_until(lambda lines: any("6/7══" in line for line in lines), what="6/7")
    tmux.send("Escape")
    tmux.wait_until(lambda lines: "Fields Info" not in "\n".join(lines))


# Attributes of the editor screen as the terminal shows them: (foreground,
# background, bold) with 16 colours, and with 8 (bright as bold). PC blue
# and cyan are ANSI 4 and 6; PC light green, light red and white are 10, 9
# and 15.
EDITOR_COLOURS = [
    # (what, row, column, character, 16 colours, 8 colours)
    ("title line", 0, 1, "F", (0, 7, False), (0, 7, False)),
    ("main window frame", 1, 0, "┌", (6, 4, False), (6, 4, False)),
    ("field name", 2, 2, "N", (10, 4, False), (2, 4, True)),
    ("current value", 3, 2, "A", (10, 6, False), (2, 6, True)),
    ("other value", 4, 2, "B", (15, 4, False), (7, 4, True)),
    ("deletion marker", 19, 1, "*", (9, 4, False), (1, 4, True)),
    ("key bar", 24, 0, "F", (0, 7, False), (0, 7, False)),
]


def check_editor_colours(dorvex, sample, term, sixteen):
    with ScratchTable("search", source=sample) as table, tmux_harness.Tmux() as tmux:
        tmux.start([dorvex, table.path], term=term)
        tmux.wait_for_text("F1-Help")
        cells = tmux.cells()
        for what, row, column, char, colours16, colours8 in EDITOR_COLOURS:
            cell = cells[row][column]
            expected = colours16 if sixteen else colours8
            assert cell.char == char, f"{what}: {cell}"
            assert (cell.fg, cell.bg) == expected[:2], f"{what} under {term}: {cell}, expected {expected}"
            if not sixteen:
                assert cell.bold == expected[2], f"{what} under {term}: {cell}, expected {expected}"
        tmux.send("F10")
        assert tmux.wait_exit() == 0


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    sample = tmux_harness.argument("sample")

    def on_sample(steps):
        return lambda: run(dorvex, ScratchTable("search", source=sample), steps)

    tmux_harness.run_tests([
        ("the editor screen's colours, 256-colour terminal",
         lambda: check_editor_colours(dorvex, sample, "tmux-256color", True)),
        ("the editor screen's colours, 8-colour terminal",
         lambda: check_editor_colours(dorvex, sample, "screen", False)),
        ("F7 finds a text and makes its record and field current", on_sample(search_finds)),
        ("F7 reports a text it does not find", on_sample(search_not_found)),
        ("Esc stops a long search",
         lambda: run(dorvex, ScratchTable("search", long_table(300_000)), search_interrupted)),
        ("F5 goes to a record and rings for one beyond the table", on_sample(go_to)),
        ("F1, F3 and F2 show their windows", on_sample(information_windows)),
    ])


if __name__ == "__main__":
    main()
