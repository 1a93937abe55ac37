"""The real dorvex binary under locales whose character set is not UTF-8:

- ISO-8859-1 (a locale generated for the test with localedef, as
  `xterm +u8` or luit would run it): the editor does not start, "Terminal
  Error : ..." says why, exit 4, the file untouched, and nothing but ASCII
  reaches the terminal (script(1) keeps every byte), so no UTF-8 byte shows
  as a Latin-1 letter or acts as a C1 control;
- LANG=C: the editor runs and draws as before (frames and all).

Usage: locale_test.py --dorvex PATH
"""

import os
import shlex
import shutil
import subprocess

import tmux_harness
from dbf_file import ScratchTable, dbf_bytes, scratch_folder

LOCALE = "en_US.ISO-8859-1"
REFUSAL = "Terminal Error : the locale's character set is not UTF-8"


def names_table():
    return ScratchTable("locale", dbf_bytes([("NAME", 10)], [[b"Alpha"], [b"Beta"]]), name="T.DBF")


def generate_locale(folder):
    """The ISO-8859-1 locale in folder (for LOCPATH); None when this system
    cannot make it."""
    if shutil.which("localedef") is None or not os.path.isfile("/usr/share/i18n/locales/en_US"):
        return None
    result = subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1", os.path.join(folder, LOCALE)],
                            capture_output=True)
    charmap = subprocess.run(["locale", "charmap"], capture_output=True, text=True,
                             env={"LOCPATH": folder, "LC_ALL": LOCALE, "PATH": os.environ.get("PATH", "")})
    if result.returncode != 0 or charmap.stdout.strip() != "ISO-8859-1":
        return None
    return folder


def check_latin1_refused(dorvex, locales):
    with names_table() as table, tmux_harness.Tmux() as tmux:
        typescript = os.path.join(table.directory, "typescript")
        tmux.start(["script", "-q", "-e", "-f", "-c", shlex.join([dorvex, table.path]), typescript],
                   env={"LOCPATH": locales, "LANG": LOCALE})
        assert tmux.wait_exit() == 4
        text = tmux.text()
        assert REFUSAL in text, text
        assert table.read() == table.original, "the table changed"
        with open(typescript, "rb") as file:
            sent = file.read()
        # script's own first line names the command and the time in ASCII.
        outside_ascii = sorted({byte for byte in sent if byte >= 0x80})
        assert not outside_ascii, "bytes outside ASCII reached a Latin-1 terminal: " + " ".join(
            f"{byte:02X}" for byte in outside_ascii)
        assert "+--###---" in text, "the banner's frame is not drawn in ASCII:\n" + text


def check_c_locale_as_before(dorvex):
    with names_table() as table, tmux_harness.Tmux() as tmux:
        tmux.start([dorvex, table.path], env={"LANG": "C"})
        lines = tmux.wait_for_text("Alpha")
        assert lines[1].startswith("┌") and "│ NAME" in lines[2], "\n".join(lines)
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert table.read() == table.original


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    if shutil.which("script") is None:
        tmux_harness.skip("script(1) is not installed")
    with scratch_folder("locales") as folder:
        locales = generate_locale(folder)
        if locales is None:
            tmux_harness.skip("cannot generate the ISO-8859-1 locale (localedef and the locales package)")
        tmux_harness.run_tests([
            ("ISO-8859-1 locale: refused before the editor, ASCII only", lambda: check_latin1_refused(dorvex, locales)),
            ("LANG=C: the editor draws as before", lambda: check_c_locale_as_before(dorvex)),
        ])


if __name__ == "__main__":
    main()
