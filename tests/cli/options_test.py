"""The command line through the real binary: --help, --version, "--", a
file named "-x.dbf", unknown options, --read-only on a read-only table
(browsed, searched, every write refused, the file and its mtime
unchanged, the file opened for reading only), and the line after
"Open Error".

Usage: options_test.py --dorvex PATH --version PROJECT_VERSION
"""

import os
import re
import stat
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))

import tmux_harness  # noqa: E402
from dbf_file import scratch_folder, write_dbf  # noqa: E402

READ_ONLY_BOX = "Base is Open Read-Only"


def three_records(path):
    write_dbf(path, [("NAME", 10)], [[b"Alpha"], [b"Beta"], [b"Gamma"]])
    return path


def run(dorvex, arguments, cwd=None):
    return subprocess.run([dorvex, *arguments], capture_output=True, stdin=subprocess.DEVNULL, cwd=cwd, timeout=30)


def check_answers(dorvex, project_version):
    """Options that answer without opening the editor: (arguments, exit
    code, what stdout must hold, what stderr must hold)."""
    version_line = re.compile(r"dorvex " + re.escape(project_version) + r"( \(git [0-9a-f]{8,}(-dirty)?\))?\n")
    usage = (b"Usage: dorvex [-r] [--codepage NAME] [--index FILE]... [--no-journal] FILE.DBF | --check FILE... | "
             b"--history FILE | --undo N FILE | --help | --version\n")
    cases = [
        (["--help"], 0, b"Usage: dorvex [OPTION]... FILE.DBF\n", b""),
        (["-h"], 0, b"Usage: dorvex [OPTION]... FILE.DBF\n", b""),
        (["-rh", "TABLE.DBF"], 0, b"Usage: dorvex [OPTION]... FILE.DBF\n", b""),
        (["--version"], 0, None, b""),
        (["-V"], 0, None, b""),
        (["-x", "TABLE.DBF"], 4, b"", b"dorvex: unknown option '-x'\n" + usage),
        (["-x.dbf"], 4, b"", b"dorvex: unknown option '-x'\n" + usage),
        (["--frob", "TABLE.DBF"], 4, b"", b"dorvex: unknown option '--frob'\n" + usage),
        (["--read-only=yes", "TABLE.DBF"], 4, b"", b"dorvex: option '--read-only' takes no argument\n" + usage),
        (["--codepage"], 4, b"", b"dorvex: option '--codepage' needs a code page name\n" + usage),
        (["--codepage="], 4, b"", b"dorvex: option '--codepage' needs a code page name\n" + usage),
        (["--check"], 4, b"", b"dorvex: option '--check' needs at least one table file\n" + usage),
        (["--check=TABLE.DBF"], 4, b"", b"dorvex: option '--check' takes no argument\n" + usage),
        (["--check", "TABLE.DBF"], 0, b"TABLE.DBF: note: version byte 03h", b""),
        (["--check", "--", "-x.dbf"], 2, b"-x.dbf: error: no such file\n", b""),
        (["-\x1b[2J"], 4, b"", b"dorvex: unknown option '-\\x1B'\n" + usage),
        (["--history"], 4, b"", b"dorvex: option '--history' needs one table file\n" + usage),
        (["--history", "TABLE.DBF", "TABLE.DBF"], 4, b"", b"dorvex: option '--history' needs one table file\n" + usage),
        (["--history", "TABLE.DBF"], 0, b"TABLE.DBF: no journal (no change journaled)\n", b""),
        (["--undo"], 4, b"", b"dorvex: option '--undo' needs a number of changes\n" + usage),
        (["--undo", "0", "TABLE.DBF"], 4, b"", b"dorvex: option '--undo' needs a number of changes from 1, not '0'\n" + usage),
        (["--undo=x1", "TABLE.DBF"], 4, b"", b"dorvex: option '--undo' needs a number of changes from 1, not 'x1'\n" + usage),
        (["-r", "--undo", "1", "TABLE.DBF"], 4, b"", b"dorvex: option '--undo' writes through the journal" ),
        (["--check", "--history", "TABLE.DBF"], 4, b"", b"dorvex: options '--check', '--history' and '--undo' exclude each other\n" + usage),
        (["--no-journal=1", "TABLE.DBF"], 4, b"", b"dorvex: option '--no-journal' takes no argument\n" + usage),
    ]
    with scratch_folder("cli") as directory:
        table = three_records(os.path.join(directory, "TABLE.DBF"))
        original = open(table, "rb").read()
        for arguments, code, out, err in cases:
            result = run(dorvex, arguments, cwd=directory)
            where = f"dorvex {arguments}: exit {result.returncode}\n{result.stdout!r}\n{result.stderr!r}"
            assert result.returncode == code, where
            if out is None:
                assert version_line.fullmatch(result.stdout.decode()), where
            elif out:
                assert result.stdout.startswith(out), where
            else:
                assert result.stdout == b"", where
            if err:
                assert result.stderr.startswith(err), where
                assert len(result.stderr.splitlines()) == 2, "a message and the short usage line:\n" + where
            else:
                assert result.stderr == b"", where
        assert open(table, "rb").read() == original, "an option run changed the table"


def check_help_lists_every_option(dorvex):
    text = run(dorvex, ["--help"]).stdout.decode()
    for option in ("-r, --read-only", "--codepage NAME", "--check FILE...", "-h, --help", "-V, --version", "Exit codes:",
                   "Keys in the editor:"):
        assert option in text, f"{option!r} missing from --help"


def editor_opens(dorvex, arguments, directory, first_value):
    with tmux_harness.Tmux() as tmux:
        tmux.start(["sh", "-c", 'cd "$0" && exec "$@"', directory, dorvex, *arguments])
        tmux.wait_for_text(first_value)
        tmux.send("F10")
        assert tmux.wait_exit() == 0


def check_file_names(dorvex):
    """Arguments that name the table: "--" before a name with a minus, and
    options after the file name, which are ignored as further arguments."""
    with scratch_folder("cli") as directory:
        three_records(os.path.join(directory, "-x.dbf"))
        write_dbf(os.path.join(directory, "PLAIN.DBF"), [("NAME", 10)], [[b"Plain"]])
        for arguments, value in [(["--", "-x.dbf"], "Alpha"), (["-r", "--", "-x.dbf"], "Alpha"),
                                 (["PLAIN.DBF", "--help"], "Plain"), (["PLAIN.DBF", "-x.dbf"], "Plain")]:
            editor_opens(dorvex, arguments, directory, value)


def open_flags(pid, path):
    """The access mode (O_ACCMODE bits) of the program's descriptor for path."""
    folder = f"/proc/{pid}/fd"
    for name in os.listdir(folder):
        try:
            if os.path.realpath(os.path.join(folder, name)) == os.path.realpath(path):
                with open(f"/proc/{pid}/fdinfo/{name}") as info:
                    for line in info:
                        if line.startswith("flags:"):
                            return int(line.split()[1], 8) & 3
        except OSError:
            continue
    raise AssertionError(f"{path} is not open in process {pid}")


def refused(tmux, key):
    tmux.send(key)
    tmux.wait_for_text(READ_ONLY_BOX)
    tmux.send("Space")
    tmux.wait_until(lambda lines: READ_ONLY_BOX not in "\n".join(lines), what="the box closed")


def check_read_only(dorvex, mode):
    """-r on a table with these permission bits: shown, searched, F3 shows
    its facts; Enter, F8 and F9 are refused in both views; nothing changes,
    not even the mtime, and the file is open for reading only."""
    with scratch_folder("cli") as directory, tmux_harness.Tmux() as tmux:
        path = three_records(os.path.join(directory, "TABLE.DBF"))
        os.utime(path, (1_000_000_000, 1_000_000_000))
        os.chmod(path, mode)
        before = open(path, "rb").read()
        tmux.start([dorvex, "--read-only", path])
        tmux.wait_for_text("Alpha")
        assert open_flags(tmux.program_pid(), path) == os.O_RDONLY, "the table is open for writing"
        tmux.send("Down")
        tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "2/3", what="record 2")
        for key in ("Enter", "F8", "F9"):
            refused(tmux, key)
        tmux.send("F4")  # record mode: the same commands are refused there
        tmux.wait_until(lambda lines: "NAME" in lines[2], what="record mode")
        for key in ("Enter", "F8", "F9"):
            refused(tmux, key)
        tmux.send("F4")
        tmux.send("F7")
        tmux.wait_for_text("What Search :")
        tmux.send_literal("Gamma")
        tmux.send("Enter")
        tmux.wait_until(lambda lines: tmux_harness.record_counter(lines) == "3/3", what="the search to find record 3")
        tmux.send("F3")
        lines = tmux.wait_for_text("Records      :    3")
        version = run(dorvex, ["--version"]).stdout.decode().strip()
        assert any(line.strip("║│ ").startswith(version) for line in lines), \
            f"F3 does not show {version!r}:\n" + "\n".join(lines)
        tmux.send("Space")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert open(path, "rb").read() == before, "the table changed"
        assert os.stat(path).st_mtime == 1_000_000_000, "the table's mtime changed"


def check_read_only_memo(dorvex):
    """-r: Enter on a memo field still shows the memo, which writes nothing;
    Enter on the character field beside it is refused."""
    with scratch_folder("cli") as directory, tmux_harness.Tmux() as tmux:
        path = write_dbf(os.path.join(directory, "MEMO.DBF"), [("TITLE", "C", 10, 0), ("BODY", "M", 10, 0)],
                         [[b"First", b"         1"]], version=0x83)
        memo = os.path.join(directory, "MEMO.DBT")
        with open(memo, "wb") as file:
            file.write(b"\x02" + bytes(511) + b"memo text here\x1a\x1a".ljust(512, b"\0"))
        before = (open(path, "rb").read(), open(memo, "rb").read())
        tmux.start([dorvex, "-r", path])
        tmux.wait_for_text("First")
        refused(tmux, "Enter")
        tmux.send("Right")
        tmux.send("Enter")
        tmux.wait_for_text("memo text here")
        tmux.send("Escape")
        tmux.wait_until(lambda lines: "memo text here" not in "\n".join(lines), what="the memo window closed")
        tmux.send("F10")
        assert tmux.wait_exit() == 0
        assert (open(path, "rb").read(), open(memo, "rb").read()) == before, "a file changed"


def check_open_error_hints(dorvex):
    """The line after "Open Error": what the name is, or that --read-only
    views the file."""
    with scratch_folder("cli") as directory:
        read_only = three_records(os.path.join(directory, "LOCKED.DBF"))
        os.chmod(read_only, 0o444)
        folder = os.path.join(directory, "FOLDER.DBF")
        os.mkdir(folder)
        fifo = os.path.join(directory, "PIPE.DBF")  # opening it to read must not wait for a writer
        os.mkfifo(fifo)
        cases = [
            ([read_only], "  The file is read-only: dorvex --read-only opens it for viewing"),
            ([os.path.join(directory, "NOSUCH.DBF")], "  There is no such file"),
            (["-r", os.path.join(directory, "NOSUCH.DBF")], "  There is no such file"),
            ([folder], "  That is a directory, not a table file"),
            (["/dev/null"], "  That is not a regular file"),
            (["-r", fifo], "  That is not a regular file"),
        ]
        for arguments, hint in cases:
            with tmux_harness.Tmux() as tmux:
                tmux.start([dorvex, *arguments], after="echo SHELL-DONE")
                assert tmux.wait_exit() == 4
                lines = tmux.wait_for_text("SHELL-DONE")
                at = lines.index("  Base Error : Open Error")
                assert lines[at + 1] == hint, f"{arguments}: {lines[at + 1]!r}, not {hint!r}"
        # A table that opens shows no such line, and one that is not a table
        # keeps its own message alone.
        with open(os.path.join(directory, "NOTDBF.DBF"), "wb") as file:
            file.write(b"\x03\x00\x00\x00" + bytes(60))
        with tmux_harness.Tmux() as tmux:
            tmux.start([dorvex, os.path.join(directory, "NOTDBF.DBF")], after="echo SHELL-DONE")
            assert tmux.wait_exit() == 4
            lines = tmux.wait_for_text("SHELL-DONE")
            at = lines.index("  Base Error : File is not DBF")
            assert lines[at + 1] == "SHELL-DONE", "\n".join(lines)


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    project_version = tmux_harness.argument("version")
    tmux_harness.run_tests([
        ("options that answer: help, version, usage errors", lambda: check_answers(dorvex, project_version)),
        ("--help lists every option", lambda: check_help_lists_every_option(dorvex)),
        ("file names: --, a name with a minus, arguments after the name", lambda: check_file_names(dorvex)),
        ("--read-only on a read-only table", lambda: check_read_only(dorvex, stat.S_IRUSR | stat.S_IRGRP)),
        ("--read-only on a writable table", lambda: check_read_only(dorvex, 0o644)),
        ("--read-only: a memo is still shown", lambda: check_read_only_memo(dorvex)),
        ("the line after Open Error", lambda: check_open_error_hints(dorvex)),
    ])


if __name__ == "__main__":
    main()
