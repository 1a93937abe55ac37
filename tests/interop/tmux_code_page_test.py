"""The real dorvex binary in tmux on tables in other code pages, made at run
time by python3-dbf (cp1251, cp1252, cp850, cp437, cp852, cp866, each with
its header byte 29) and by GDAL (ogr2ogr with ENCODING=UTF-8 or CP1251 and
the .cpg file it writes):

- the stored text shows as python3-dbfread reads it with the table's
  encoding, letter for letter, in the browse grid, the record list, the edit
  dialog and F2's names;
- typed text is stored in the table's code page and read back exactly by
  python3-dbfread and ogrinfo; a character the code page lacks, or one the
  screen cannot show, rings the bell and changes nothing; a UTF-8 field takes
  only as many characters as its bytes hold;
- a UTF-8 field cut inside a character, one with invalid bytes and one with
  a wide (CJK) character show one marked cell (U+FFFD) each, and Enter is
  refused with the reason, the file unchanged;
- a long UTF-8 field (Clipper's C(500)) of more different letters than the
  edit can hold is refused at Enter, the file unchanged; one of fewer is
  edited and saved unchanged;
- End in a long UTF-8 field goes to the last position a typed character can
  be stored at (a full field: its last letter, shown), however many bytes
  its letters take;
- the search finds Cyrillic in a 1251 and a UTF-8 table;
- the code page comes from --codepage before the .cpg before byte 29, F3
  says which; an unknown --codepage value is a usage error.

Usage: tmux_code_page_test.py --dorvex PATH
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tmux"))
import tmux_harness  # noqa: E402
from dbf_file import write_dbf  # noqa: E402

MARK = "\ufffd"

# python3-dbf code page, the byte 29 it writes, two texts of the page.
PYTHON_DBF_TABLES = [
    ("cp1251", 0xC9, ["Иванов Пётр", "Щука и ёж"]),
    ("cp1252", 0x03, ["Zoë Ünïcode", "Ãçaí €5"]),
    ("cp850", 0x02, ["Größe ÆØÅ", "Señor ¿qué?"]),
    ("cp437", 0x01, ["Ñandú αß", "Café £3"]),
    ("cp852", 0x1F, ["Łódź Čeština", "Příliš žluť"]),
    ("cp866", 0x26, ["Привет ёж", "Съешь же"]),
]


def tools_missing():
    try:
        import dbf  # noqa: F401
        import dbfread  # noqa: F401
    except ImportError:
        return "python3-dbf or python3-dbfread is not installed"
    if not shutil.which("ogr2ogr") or not shutil.which("ogrinfo"):
        return "GDAL (ogr2ogr, ogrinfo) is not installed"
    return None


def python_dbf_table(directory, codepage, texts, name=None):
    import dbf
    path = os.path.join(directory, f"{name or codepage}.dbf")
    table = dbf.Table(path, "NAME C(20); N N(3,0)", codepage=codepage, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for number, text in enumerate(texts, 1):
        table.append((text, number))
    table.close()
    return path


def gdal_table(directory, name, encoding, rows, width=20, field="NAME"):
    """A DBF-only layer written by ogr2ogr from a CSV with the field widths
    in a .csvt; GDAL writes the .cpg beside it."""
    csv = os.path.join(directory, name + "_in.csv")
    with open(csv, "w", encoding="utf-8") as file:
        file.write(f"{field},N\n" + "".join(f'"{text}",{n}\n' for n, text in enumerate(rows, 1)))
    with open(csv + "t", "w") as file:
        file.write(f"String({width}),Integer(3)\n")
    path = os.path.join(directory, name + ".dbf")
    subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", path, csv, "-lco", "ENCODING=" + encoding],
                   check=True, capture_output=True)
    return path


def dbfread_values(path, encoding, field="NAME"):
    import dbfread
    return [record[field] for record in dbfread.DBF(path, encoding=encoding, char_decode_errors="strict")]


def ogrinfo_values(path, field="NAME"):
    output = subprocess.run(["ogrinfo", "-q", "-al", path], check=True, capture_output=True,
                            text=True).stdout
    prefix = f"  {field} (String) = "
    return [line[len(prefix):] for line in output.splitlines() if line.startswith(prefix)]


def read(path):
    with open(path, "rb") as file:
        return file.read()


class Session:
    """dorvex on one table in a private tmux server."""

    def __init__(self, dorvex, path, options=(), env=None):
        self.tmux = tmux_harness.Tmux()
        self.tmux.start([dorvex, *options, path], env=env)
        self.tmux.wait_until(lambda lines: "Rec :" in lines[0], what="the editor")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.tmux.kill()
        return False

    def wait(self, text):
        return self.tmux.wait_for_text(text)

    def send(self, *keys):
        for key in keys:
            self.tmux.send(key)

    def type(self, text):
        self.tmux.send_literal(text)

    def bell(self):
        return self.tmux.info("#{window_bell_flag}") == "1"

    def leave(self):
        self.tmux.send("F10")
        assert self.tmux.wait_exit() == 0


def edit_field(session, new_text):
    """Enter on the current field, its text deleted, new_text typed, Enter."""
    session.send("Enter")
    session.wait("Edit String")
    session.send("Home", *["DC"] * 20)
    session.type(new_text)
    session.send("Enter")
    session.tmux.wait_until(lambda lines: "Edit String" not in "\n".join(lines), what="the dialog closed")


def check_shown_as_stored(dorvex, path, encoding, name_field="NAME"):
    """Both views, the edit dialog and F2 show what dbfread reads."""
    values = dbfread_values(path, encoding, name_field)
    before = read(path)
    with Session(dorvex, path) as session:
        for value in values:
            session.wait("│ " + value + " ")  # the grid cell, letter for letter
        session.send("F4")
        session.wait(f"{name_field:<12}: {values[0]}")
        session.send("Enter")
        lines = session.wait("Edit String")
        assert any(line.find("║ ") < line.find(" " + values[0] + " ") < line.rfind("║") for line in lines), \
            "\n".join(lines)
        session.send("Escape")
        session.send("F2")
        session.wait("│" + name_field.rjust(11) + "Character".rjust(16))  # its row in the list
        session.send("Escape")
        session.leave()
    assert read(path) == before, path + " changed by looking at it"


def check_python_dbf_tables_shown(dorvex, directory):
    for codepage, byte29, texts in PYTHON_DBF_TABLES:
        path = python_dbf_table(directory, codepage, texts)
        assert read(path)[29] == byte29, f"{codepage}: byte 29 is {read(path)[29]:02X}h"
        assert dbfread_values(path, codepage) == texts
        check_shown_as_stored(dorvex, path, codepage)


def check_gdal_tables_shown(dorvex, directory):
    utf8 = gdal_table(directory, "gdal_utf8", "UTF-8", ["Gamma Ünïcode", "Жук и ёж ї Ł Ά"], field="ИМЯ")
    assert read(os.path.splitext(utf8)[0] + ".cpg").strip() == b"UTF-8"
    check_shown_as_stored(dorvex, utf8, "utf-8", "ИМЯ")
    cp1251 = gdal_table(directory, "gdal_1251", "CP1251", ["Москва", "Ёлки-палки"])
    check_shown_as_stored(dorvex, cp1251, "cp1251")


def check_typing(dorvex, directory):
    # Cyrillic into a 1251 table.
    path = python_dbf_table(directory, "cp1251", ["Иванов", "Петров"])
    with Session(dorvex, path) as session:
        edit_field(session, "Щука Ёж")
        session.wait("│ Щука Ёж ")
        session.leave()
    assert dbfread_values(path, "cp1251") == ["Щука Ёж", "Петров"]
    assert ogrinfo_values(path)[0] == "Щука Ёж"

    # "ë" and "Ã" into a 1252 table; then "Ж", which 1252 lacks.
    path = python_dbf_table(directory, "cp1252", ["Zoe", "Other"])
    with Session(dorvex, path) as session:
        edit_field(session, "Zoë Ã")
        session.wait("│ Zoë Ã ")
        session.leave()
    assert dbfread_values(path, "cp1252") == ["Zoë Ã", "Other"]
    assert ogrinfo_values(path)[0] == "Zoë Ã"
    check_refused_character(dorvex, path, "Ж")

    # "Жук" and "é" into a UTF-8 table; a field of 10 bytes takes five
    # two-byte letters, never half of a sixth; CJK cannot be shown.
    path = gdal_table(directory, "utf8_typing", "UTF-8", ["old", "Ünïcode"], width=10)
    with Session(dorvex, path) as session:
        edit_field(session, "Жук é")
        session.wait("│ Жук é ")
        session.send("Down")
        edit_field(session, "ЖЖЖЖЖЖЖ")
        session.wait("│ ЖЖЖЖЖ ")
        session.leave()
    assert dbfread_values(path, "utf-8") == ["Жук é", "ЖЖЖЖЖ"]
    assert ogrinfo_values(path) == ["Жук é", "ЖЖЖЖЖ"]
    check_refused_character(dorvex, path, "中")


def check_refused_character(dorvex, path, character):
    """The character rings the bell and is not stored; Esc leaves the file
    as it was."""
    before = read(path)
    with Session(dorvex, path) as session:
        session.send("Enter")
        lines = session.wait("Edit String")
        assert not session.bell()
        session.type(character)
        session.tmux.wait_until(lambda lines: session.bell(), what="the bell")
        assert session.tmux.lines() == lines, "the refused character changed the dialog"
        session.send("Enter")
        session.leave()
    assert read(path) == before, f"{character!r} changed the file"


def check_unshowable_fields_refused(dorvex, directory):
    path = gdal_table(directory, "broken", "UTF-8", ["placeholder", "placeholder", "placeholder"], width=10)
    data = bytearray(read(path))
    header_size, record_size = struct.unpack_from("<HH", data, 8)
    length = data[32 + 16]
    stored = [b"abcdefghi".ljust(length - 1, b"-") + b"\xD0",  # cut inside a character at the field's end
              b"x\xFFy",  # a byte that is no UTF-8
              "中文 ok".encode()]  # wide characters
    for n, field in enumerate(stored):
        offset = header_size + n * record_size + 1
        data[offset:offset + length] = field.ljust(length, b" ")
    with open(path, "wb") as file:
        file.write(data)
    before = read(path)
    reasons = ["Field ends inside a UTF-8 character", "Field holds bytes that are not UTF-8",
               "Field has characters I cannot show"]
    shown = ["abcdefghi".ljust(length - 1, "-") + MARK + " ", "x" + MARK + "y ", MARK + MARK + " ok "]
    with Session(dorvex, path) as session:
        for n, (text, reason) in enumerate(zip(shown, reasons)):
            session.wait("│ " + text)
            session.send("Enter")
            session.wait(reason)
            session.send("Escape")
            session.tmux.wait_until(lambda lines: reason not in "\n".join(lines), what="the message closed")
            session.send("Down")
        session.leave()
    assert read(path) == before, "a refused field changed the file"


def long_utf8_table(directory, name, text, length=500):
    """One C(length) field, its length's high byte in descriptor byte 17, the
    text stored as UTF-8 (a .cpg says so)."""
    path = os.path.join(directory, name + ".dbf")
    write_dbf(path, [("LONGT", "C", length & 0xFF, length >> 8)], [[text.encode()]])
    with open(os.path.join(directory, name + ".cpg"), "w") as file:
        file.write("UTF-8")
    return path


def check_long_utf8_field_of_many_letters(dorvex, directory):
    cyrillic = "".join(map(chr, range(0x410, 0x450)))
    latin = "".join(map(chr, range(0xC0, 0x100)))
    greek = "".join(map(chr, range(0x391, 0x3A2)))
    # 145 different letters beyond ASCII, more than the edit's 128; and 128.
    for name, text, refused in [("many", cyrillic + latin + greek + " end", True),
                                ("enough", cyrillic + latin + " end", False)]:
        path = long_utf8_table(directory, name, text)
        before = read(path)
        with Session(dorvex, path) as session:
            session.wait("│ " + cyrillic[:20])
            session.send("Enter")
            lines = session.tmux.wait_until(
                lambda rows: any("Too many different letters" in row or "Edit String" in row for row in rows),
                what="the refusal or the dialog")
            shown = "\n".join(lines)
            assert ("Too many different letters" in shown) == refused, shown
            session.send("Enter")  # closes the message, or saves the text as it is
            session.tmux.wait_until(lambda rows: "║" not in "\n".join(rows), what="the window closed")
            session.leave()
        assert read(path) == before, f"{name}: Enter changed the record"
        assert dbfread_values(path, "utf-8", "LONGT") == [text], name


def check_end_of_long_utf8_field(dorvex, directory):
    full = long_utf8_table(directory, "full", "Ж" * 150, length=300)
    with Session(dorvex, full) as session:
        session.wait("│ " + "Ж" * 20)
        session.send("Enter")
        session.wait("Edit String")
        session.send("End")
        # The line shows the field's last 70 letters, not the blanks past them.
        session.wait("◄" + "Ж" * 70)
        session.send("Escape")
        session.leave()
    # Three letters of two bytes leave 294 bytes: End reaches position 297.
    short = long_utf8_table(directory, "short", "Жук", length=300)
    with Session(dorvex, short) as session:
        session.wait("│ Жук")
        session.send("Enter")
        session.wait("Edit String")
        session.send("End")
        session.type("z")
        session.send("Enter")
        session.tmux.wait_until(lambda rows: "Edit String" not in "\n".join(rows), what="the dialog closed")
        session.leave()
    assert dbfread_values(short, "utf-8", "LONGT") == ["Жук" + " " * 293 + "z"], dbfread_values(short, "utf-8", "LONGT")


def check_search(dorvex, directory):
    # The box that says a text was not found repeats it letter for letter,
    # those outside the PC's set through the second character set.
    cases = [(python_dbf_table(directory, "cp1251", ["Анна", "Борис", "Щукин"], "search1251"), "Щук", "Zoë"),
             (gdal_table(directory, "search_utf8", "UTF-8", ["Anna", "Boris", "Ёжиков"]), "жик", "αβγ"),
             (python_dbf_table(directory, "cp1250", ["Gdańsk", "Łeba", "Ostrava"], "search1250"), "Ostr", "łeba")]
    for path, searched, absent in cases:
        with Session(dorvex, path) as session:
            session.send("F7")
            session.wait("What Search")
            session.type(searched)
            session.send("Enter")
            session.tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "3/3", what="record 3 found")
            session.send("F7")
            session.wait("What Search")
            session.send("Home", *["DC"] * 10)
            session.type(absent)  # not in the table (1251 has no ë at all)
            session.send("Enter")
            session.wait(f'"{absent}" Not Found !')
            session.send("Escape")
            session.leave()


def check_order_of_sources(dorvex, directory):
    path = python_dbf_table(directory, "cp1251", ["Иванов"], "order")
    cpg = os.path.join(directory, "order.CPG")

    def shown(options, report, encoding):
        with Session(dorvex, path, options) as session:
            session.wait("│ " + dbfread_values(path, encoding)[0] + " ")
            session.send("F3")
            session.wait("Code Page    :  " + report)
            session.send("Escape")
            session.leave()

    shown([], "1251 (byte 29 C9h)", "cp1251")
    with open(cpg, "w") as file:
        file.write("ANSI 1252\n")
    shown([], "1252 (.cpg)", "cp1252")
    shown(["--codepage", "866"], "866 (option)", "cp866")
    with open(cpg, "w") as file:
        file.write("nonsense\n")
    shown([], "1251 (29 C9h, bad .cpg)", "cp1251")
    os.remove(cpg)
    data = bytearray(read(path))
    data[29] = 0x7F
    with open(path, "wb") as file:
        file.write(data)
    shown([], "866 (byte 29 7Fh unknown)", "cp866")

    # A table that names no code page shows its bytes as the screen's own
    # characters: code page 437 ones under DORVEX_CODEPAGE=437.
    data[29] = 0
    with open(path, "wb") as file:
        file.write(data)
    shown([], "866 (default)", "cp866")
    with Session(dorvex, path, env={"DORVEX_CODEPAGE": "437"}) as session:
        session.wait("│ " + dbfread_values(path, "cp437")[0] + " ")
        session.send("F3")
        session.wait("Code Page    :  437 (default)")
        session.send("Escape")
        session.leave()

    before = read(path)
    result = subprocess.run([dorvex, "--codepage", "klingon", path], capture_output=True)
    assert result.returncode == 4, result
    assert result.stderr.startswith(b"dorvex: unknown code page 'klingon'\n"), result.stderr
    assert read(path) == before


def main():
    arguments = sys.argv[1:]
    dorvex = arguments[arguments.index("--dorvex") + 1]
    tmux_harness.require_tmux()
    tmux_harness.require_file(dorvex, "dorvex")
    missing = tools_missing()
    if missing:
        tmux_harness.skip(missing)
    checks = [check_python_dbf_tables_shown, check_gdal_tables_shown, check_typing,
              check_unshowable_fields_refused, check_long_utf8_field_of_many_letters,
              check_end_of_long_utf8_field, check_search,
              check_order_of_sources]
    failed = 0
    for check in checks:
        directory = tempfile.mkdtemp(prefix="dorvex-codepage-")
        try:
            check(dorvex, directory)
            print("PASS " + check.__name__)
        except Exception:  # noqa: BLE001 - every check reports
            failed += 1
            print("FAIL " + check.__name__)
            import traceback
            traceback.print_exc()
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
