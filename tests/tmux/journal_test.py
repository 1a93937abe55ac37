"""Undo, redo and the journal through the real dorvex binary in tmux, on
tables made by python3-dbf and by the tests' own table writer, each test
with its own scratch XDG_STATE_HOME:

- an edit, an F8 and an F9, then Ctrl-U three times: the file is
  byte-identical to before; Ctrl-R three times brings each change back;
- Ctrl-U after another program changed the record: refused with "Record
  changed by another program", nothing written;
- dorvex --history and --undo N on the journal a session wrote, on a
  code page 1251 table and on a UTF-8 one (.cpg): values shown in the
  table's text, an entry that no longer holds named and skipped;
- a journal with a torn last entry, a journal of another table at the same
  path, a journal folder that is not writable, a full disk for the journal:
  each gives its message, and the table is never written without its entry;
- a change over the table and an index file cut off after the table's
  step: the next open finishes it in the index file and --history shows
  its index pages; one whose index bytes another program changed since is
  left, and the open names the index that may be stale.

Usage: journal_test.py --dorvex PATH
"""

import glob
import os
import struct
import zlib
import resource
import shutil
import subprocess

import tmux_harness
from dbf_file import scratch_folder, write_dbf
from shared_tables import SideBySide, assert_readers_agree, make_table, message_box_text, missing_tools

CHANGED_ELSEWHERE = "Record changed by another program"


def read(path):
    with open(path, "rb") as file:
        return file.read()


def state_env(directory):
    return {"XDG_STATE_HOME": os.path.join(directory, "state")}


def journal_files(directory):
    return sorted(glob.glob(os.path.join(directory, "state", "dorvex", "*.journal")))


def start(tmux, dorvex, path, env, records):
    tmux.start([dorvex, path], env=env)
    return tmux_harness.wait_counter(tmux, f"1/{records}")


def expect_box(tmux, text):
    lines = tmux.wait_until(lambda rows: message_box_text(rows) != "", what="a message box")
    assert message_box_text(lines) == text, "\n".join(lines)
    tmux.send("Escape")
    tmux.wait_until(lambda rows: message_box_text(rows) == "", what="the box to close")


def edit_first_field(tmux, typed):
    tmux.send("Enter")
    tmux.wait_for_text(" Edit String ")
    tmux.send_literal(typed)
    tmux.send("Enter")
    tmux.wait_until(lambda rows: " Edit String " not in "\n".join(rows), what="the dialog to close")


def leave(tmux):
    tmux.send("F10")
    status = tmux.wait_exit()
    assert status == 0, f"dorvex ended with {status}:\n" + tmux.text()


def run(dorvex, *arguments, env):
    environment = dict(os.environ, **env, TZ="UTC")
    return subprocess.run([dorvex, *arguments], capture_output=True, text=True, env=environment, timeout=60)


def test_undo_and_redo(dorvex):
    with scratch_folder("journal") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
        env = state_env(directory)
        before = read(path)
        with tmux_harness.Tmux() as tmux:
            start(tmux, dorvex, path, env, 3)
            edit_first_field(tmux, "K")  # record 1's NAME: KR1
            tmux.send("Down")
            tmux_harness.wait_counter(tmux, "2/3")
            tmux.send("F8")  # record 2 deleted
            tmux.wait_for_text("Deleted")
            tmux.send("F9")
            tmux_harness.wait_counter(tmux, "4/4")
            changed = read(path)
            assert len(changed) > len(before)
            for expected_count in ("4/4", "3/3", "3/3"):
                tmux.send("C-u")
            tmux.wait_until(lambda rows: read(path) == before, what="the three undos")
            assert read(path) == before, "the file is not byte-identical to the one before the changes"
            tmux.send("C-u")
            expect_box(tmux, "Nothing to undo")
            for _ in range(3):
                tmux.send("C-r")
            tmux.wait_until(lambda rows: read(path) == changed, what="the three redos")
            tmux.send("C-r")
            expect_box(tmux, "Nothing to redo")
            leave(tmux)
        assert read(path) == changed
        assert assert_readers_agree(path) == ["KR1", "R3", ""]
        assert len(journal_files(directory)) == 1, journal_files(directory)


def test_undo_refused_after_another_change(dorvex):
    import dbf
    with scratch_folder("journal") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
        env = state_env(directory)
        with tmux_harness.Tmux() as tmux:
            start(tmux, dorvex, path, env, 3)
            edit_first_field(tmux, "K")
            table = dbf.Table(path)
            table.open(dbf.READ_WRITE)
            with table[0] as record:
                record.name = "OTHER"
            table.close()
            elsewhere = read(path)
            tmux.send("C-u")
            expect_box(tmux, CHANGED_ELSEWHERE)
            assert read(path) == elsewhere, "the undo wrote over another program's change"
            leave(tmux)
        assert read(path) == elsewhere


def session_on(dorvex, path, env, typed_values, codepage_note=None):
    """Edits record 1's NAME to each value in turn, then F10."""
    with tmux_harness.Tmux() as tmux:
        start(tmux, dorvex, path, env, 2)
        for value in typed_values:
            tmux.send("Enter")
            tmux.wait_for_text(" Edit String ")
            tmux.send("End")
            for _ in range(12):
                tmux.send("BSpace")
            tmux.send_literal(value)
            tmux.send("Enter")
            tmux.wait_until(lambda rows: value in "\n".join(rows) and " Edit String " not in "\n".join(rows),
                            what=f"{value} on the screen")
        leave(tmux)


def check_history_and_undo(dorvex, directory, path, first, second, encoding):
    env = state_env(directory)
    before = read(path)
    session_on(dorvex, path, env, [first, second])
    history = run(dorvex, "--history", path, env=env)
    assert history.returncode == 0, history.stdout + history.stderr
    lines = [line for line in history.stdout.splitlines() if line.startswith("#")]
    assert len(lines) == 2, history.stdout
    assert lines[0].startswith("#2 ") and f"'{first}" in lines[0] and f"'{second}" in lines[0], history.stdout
    assert lines[0].endswith("[holds]") and lines[1].endswith("[no longer holds]"), history.stdout
    assert "record 1, NAME:" in lines[1] and "'Old" in lines[1], history.stdout
    # Another program changes record 2, then dorvex appends: --undo 2 finds
    # the first edit no longer holding... and the second holding.
    undo = run(dorvex, "--undo", "1", path, env=env)
    assert undo.returncode == 0, undo.stdout
    assert "reverted #2" in undo.stdout, undo.stdout
    name = read(path)[read(path)[8] + 256 * read(path)[9] + 1:][:10]
    assert name.decode(encoding).rstrip() == first, name
    # Entry #1 (Old -> first) holds again now; a change by another program
    # to the field makes it no longer hold: named and skipped.
    data = bytearray(read(path))
    start_of_name = data[8] + 256 * data[9] + 1
    data[start_of_name:start_of_name + 10] = "Z".ljust(10).encode(encoding)
    with open(path, "wb") as file:
        file.write(data)
    undo = run(dorvex, "--undo", "1", path, env=env)
    assert undo.returncode == 2, undo.stdout
    assert "#1 (record 1, NAME:" in undo.stdout and "no longer holds" in undo.stdout, undo.stdout
    assert read(path) == bytes(data), "a change that no longer holds was reverted"
    history = run(dorvex, "--history", path, env=env)
    assert "undo of #2" in history.stdout, history.stdout
    del before


def test_history_and_undo_cp1251(dorvex):
    with scratch_folder("journal") as directory:
        path = write_dbf(os.path.join(directory, "CYR.DBF"), [("NAME", 10)],
                         [["Old".encode("cp1251")], ["Два".encode("cp1251")]], code_page_byte=0xC9)
        check_history_and_undo(dorvex, directory, path, "Мир", "Щука", "cp1251")


def test_history_and_undo_utf8(dorvex):
    with scratch_folder("journal") as directory:
        path = write_dbf(os.path.join(directory, "UTF.DBF"), [("NAME", 10)],
                         [["Old".encode("utf-8")], ["Ελλάδα".encode("utf-8")]])
        with open(os.path.join(directory, "UTF.cpg"), "w") as file:
            file.write("UTF-8")
        check_history_and_undo(dorvex, directory, path, "Ёж", "Ä€", "utf-8")


def test_torn_last_entry(dorvex):
    with scratch_folder("journal") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2"])
        env = state_env(directory)
        session_on(dorvex, path, env, ["A1"])
        [journal] = journal_files(directory)
        with open(journal, "ab") as file:
            file.write(b"2 edit 1766600000 1 1 0 0 1 table 66 4131 42")  # cut off, no CRC, no line end
        table = read(path)
        with tmux_harness.Tmux() as tmux:
            start(tmux, dorvex, path, env, 2)
            expect_box(tmux, "Torn last journal entry dropped")
            leave(tmux)
        assert read(path) == table
        assert b"4131 42" not in read(journal)
        history = run(dorvex, "--history", path, env=env)
        assert history.stdout.count("\n#") == 1, history.stdout


def test_journal_of_another_table(dorvex):
    with scratch_folder("journal") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2"])
        env = state_env(directory)
        session_on(dorvex, path, env, ["A1"])
        # Another table takes the name (a restored backup, say).
        other = make_table(os.path.join(directory, "NEW.DBF"), ["N1", "N2"])
        os.rename(other, path)
        history = run(dorvex, "--history", path, env=env)
        assert history.returncode == 1 and "another file that stood at this path" in history.stdout, history.stdout
        undo = run(dorvex, "--undo", "1", path, env=env)
        assert undo.returncode == 2, undo.stdout
        assert assert_readers_agree(path) == ["N1", "N2"]
        with tmux_harness.Tmux() as tmux:
            start(tmux, dorvex, path, env, 2)
            leave(tmux)
        history = run(dorvex, "--history", path, env=env)
        assert "journal is" in history.stdout and ".replaced" in history.stdout, history.stdout
        # The same name in another folder has its own journal.
        os.mkdir(os.path.join(directory, "sub"))
        elsewhere = make_table(os.path.join(directory, "sub", "T.DBF"), ["S1", "S2"])
        history = run(dorvex, "--history", elsewhere, env=env)
        assert "no journal" in history.stdout, history.stdout


def refuse_every_write(tmux, message):
    """F8, F9 and an edit each refused with the message."""
    for key in ("F8", "F9"):
        tmux.send(key)
        expect_box(tmux, message)
    tmux.send("Enter")
    tmux.wait_for_text(" Edit String ")
    tmux.send_literal("X")
    tmux.send("Enter")
    expect_box(tmux, message)


def test_unwritable_journal_folder(dorvex):
    # A file where the folder should be: no folder can be made there, for
    # root too (who may write into any folder).
    with scratch_folder("journal") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2"])
        table = read(path)
        state = os.path.join(directory, "state")
        with open(state, "w") as file:
            file.write("not a folder")
        env = {"XDG_STATE_HOME": state}
        with tmux_harness.Tmux() as tmux:
            start(tmux, dorvex, path, env, 2)
            refuse_every_write(tmux, "Journal not writable: nothing written")
            leave(tmux)
        assert read(path) == table, "the table was written without its journal entry"
        undo = run(dorvex, "--undo", "1", path, env=env)
        assert undo.returncode == 2 and "no journal" in undo.stdout, undo.stdout
        # --read-only never makes a journal, even where one could be made.
        readable = state_env(directory + "/ro")
        with tmux_harness.Tmux() as tmux:
            tmux.start([dorvex, "--read-only", path], env=readable)
            tmux_harness.wait_counter(tmux, "1/2")
            tmux.send("F9")
            expect_box(tmux, "Base is Open Read-Only")
            tmux.send("C-u")
            expect_box(tmux, "Base is Open Read-Only")
            leave(tmux)
        assert not os.path.exists(readable["XDG_STATE_HOME"]), "a read-only run made a state folder"
        # --no-journal edits without one.
        with tmux_harness.Tmux() as tmux:
            tmux.start([dorvex, "--no-journal", path], env=env)
            tmux_harness.wait_counter(tmux, "1/2")
            tmux.send("F9")
            tmux_harness.wait_counter(tmux, "3/3")
            leave(tmux)


def test_full_disk_for_the_journal(dorvex):
    """The journal on a file size limit (RLIMIT_FSIZE) that its next entry
    passes while the table's write would fit: the entry cannot be written,
    so neither is the table."""
    with scratch_folder("journal") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2"])
        env = state_env(directory)
        session_on(dorvex, path, env, ["A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"])
        [journal] = journal_files(directory)
        table = read(path)
        assert len(table) < 1024 < os.path.getsize(journal), (len(table), os.path.getsize(journal))
        with tmux_harness.Tmux() as tmux:
            tmux.start(["sh", "-c", 'ulimit -f 1; exec "$0" "$@"', dorvex, path], env=env)
            tmux_harness.wait_counter(tmux, "1/2")
            refuse_every_write(tmux, "Journal not writable: nothing written")
            leave(tmux)
        assert read(path) == table, "the table was written without its journal entry"


def test_two_runs_share_the_journal(dorvex):
    """Two dorvex runs on one table in two panes: their changes go to the one
    journal, numbered in turn, and each run's Ctrl-U undoes its own."""
    with scratch_folder("journal") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2", "R3"])
        env = {"XDG_STATE_HOME": tmux_harness.scratch_state_home()}
        with SideBySide([dorvex, path], [dorvex, path]) as (left, right):
            for pane in (left, right):
                pane.wait_until(lambda rows: tmux_harness.record_counter(rows) == "1/3", what="the first screen")
            edit_first_field(left, "L")
            right.send("Down")
            right.wait_until(lambda rows: tmux_harness.record_counter(rows) == "2/3", what="record 2")
            edit_first_field(right, "R")
            edit_first_field(left, "M")
            right.send("C-u")
            right.wait_until(lambda rows: "R2" in "\n".join(rows) and "RR2" not in "\n".join(rows),
                             what="the undo of record 2")
            for pane in (left, right):
                pane.send("F10")
                assert pane.wait_exit() == 0
        history = run(dorvex, "--history", path, env=env)
        lines = [line for line in history.stdout.splitlines() if line.startswith("#")]
        assert [line.split()[0] for line in lines] == ["#4", "#3", "#2", "#1"], history.stdout
        assert "undo of #2" in lines[0] and lines[0].endswith("[holds]"), history.stdout
        assert "'LR1" in lines[1] and "'MLR1" in lines[1] and lines[1].endswith("[holds]"), history.stdout
        assert lines[2].endswith("[undone by #4]") and lines[3].endswith("[no longer holds]"), history.stdout
        assert assert_readers_agree(path) == ["MLR1", "R2", "R3"]


def sealed(text):
    return f"{text} *{zlib.crc32(text.encode()):08x}\n".encode()


def index_plan_line(sequence, path, record, old, new, index, page, index_old):
    """A journal entry of an edit of record's NAME from old to new that also
    writes index's bytes at page (index_old before, "ZZ" after) and grows it
    by four bytes "zzzz"."""
    data = read(path)
    header_size, record_size = struct.unpack_from("<HH", data, 8)
    offset = header_size + (record - 1) * record_size + 1
    info = os.stat(index)
    return sealed(f"{sequence} edit 1766600000 {record} 1 0 0 3 "
                  f"table {offset} {old.ljust(10).encode().hex()} {new.ljust(10).encode().hex()} "
                  f"index1 {page} {index_old.hex()} 5a5a index1 {info.st_size} - 7a7a7a7a "
                  f"files 1 {index} {info.st_dev} {info.st_ino} 1000000000")


def write_name(path, record, name):
    data = bytearray(read(path))
    header_size, record_size = struct.unpack_from("<HH", data, 8)
    offset = header_size + (record - 1) * record_size + 1
    data[offset:offset + 10] = name.ljust(10).encode()
    with open(path, "r+b") as file:
        file.write(data)


def test_index_plan_cut_off(dorvex):
    with scratch_folder("journal") as directory:
        path = make_table(os.path.join(directory, "T.DBF"), ["R1", "R2"])
        env = state_env(directory)
        session_on(dorvex, path, env, ["A1"])
        [journal] = journal_files(directory)
        # The index file's format is no matter to the journal: patterned
        # bytes, under a name no index finder takes.
        index = os.path.join(directory, "T.pages")
        with open(index, "wb") as file:
            file.write(bytes(65 + i % 26 for i in range(1024)))
        original = read(index)
        # Stopped after the table's step: the index file not yet written.
        with open(journal, "ab") as file:
            file.write(index_plan_line(2, path, 2, "R2", "X2", index, 100, original[100:102]))
        write_name(path, 2, "X2")
        with tmux_harness.Tmux() as tmux:
            start(tmux, dorvex, path, env, 2)
            expect_box(tmux, "Finished a change cut off last run")
            leave(tmux)
        finished = read(index)
        assert finished[:100] == original[:100] and finished[100:102] == b"ZZ" and finished[102:1024] == original[102:]
        assert finished[1024:] == b"zzzz", finished[1024:]
        history = run(dorvex, "--history", path, env=env)
        line = next(line for line in history.stdout.splitlines() if line.startswith("#2 "))
        assert "record 2, NAME: 'R2        ' -> 'X2        ' + 2 index pages in T.pages  [holds]" in line, line
        # Stopped after the table's step again, but another program wrote
        # the index page since: nothing written, the index named.
        with open(journal, "ab") as file:
            file.write(index_plan_line(3, path, 1, "A1", "B1", index, 300, finished[300:302]))
        write_name(path, 1, "B1")
        changed = bytearray(finished)
        changed[301] = ord("#")
        with open(index, "r+b") as file:
            file.write(changed)
        table = read(path)
        with tmux_harness.Tmux() as tmux:
            start(tmux, dorvex, path, env, 2)
            lines = tmux.wait_until(lambda rows: message_box_text(rows) != "", what="a message box")
            assert message_box_text(lines) == "Cut-off change left: file changed", "\n".join(lines)
            tmux.send("Escape")
            tmux.wait_until(lambda rows: message_box_text(rows) != "Cut-off change left: file changed",
                            what="the next box")
            expect_box(tmux, "Index may be stale: T.pages")
            leave(tmux)
        assert read(index) == bytes(changed) and read(path) == table


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    missing = missing_tools()
    if missing:
        tmux_harness.skip(missing)
    tmux_harness.run_tests([
        ("an edit, F8 and F9 undone with Ctrl-U, redone with Ctrl-R", lambda: test_undo_and_redo(dorvex)),
        ("Ctrl-U refused after another program's change", lambda: test_undo_refused_after_another_change(dorvex)),
        ("--history and --undo N on a cp1251 table", lambda: test_history_and_undo_cp1251(dorvex)),
        ("--history and --undo N on a UTF-8 table", lambda: test_history_and_undo_utf8(dorvex)),
        ("a torn last journal entry", lambda: test_torn_last_entry(dorvex)),
        ("a journal of another table at the same path", lambda: test_journal_of_another_table(dorvex)),
        ("a journal folder that cannot be made", lambda: test_unwritable_journal_folder(dorvex)),
        ("a full disk for the journal", lambda: test_full_disk_for_the_journal(dorvex)),
        ("two runs on one table share its journal", lambda: test_two_runs_share_the_journal(dorvex)),
        ("a change over the table and an index file cut off", lambda: test_index_plan_cut_off(dorvex)),
    ])


if __name__ == "__main__":
    main()
