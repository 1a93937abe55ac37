"""dorvex --check through the real binary: tables built here with one fault
each, and the fixture tables of ../shared/fixtures; each finding, the exit
code, and that the check writes nothing.

Usage: check_test.py --dorvex PATH --fixtures DIR
"""

import os
import re
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tmux"))

import tmux_harness  # noqa: E402
from dbf_file import dbf_bytes, scratch_folder  # noqa: E402

FIELDS = [("NAME", "C", 10, 0), ("QTY", "N", 5, 0)]
RECORDS = [[b"Alpha", b"1"], [b"Beta", b"2"], [b"Gamma", b"3"]]


def table(fields=FIELDS, records=RECORDS, date=(126, 12, 23), byte29=0x01, **odd):
    """A table's bytes; every argument left out gives a clean dBASE III table."""
    return dbf_bytes(fields, records, date=date, code_page_byte=byte29, **odd)


def memo_table(pointers):
    fields = [("TITLE", "C", 10, 0), ("BODY", "M", 10, 0)]
    records = [[b"T%d" % i, pointer.rjust(10)] for i, pointer in enumerate(pointers)]
    return table(fields=fields, records=records, version=0x83)


# name, files {suffix: bytes} (".dbf" is the table), exit code, expected lines
# after "FILE: " (each a prefix of a line), texts no line may hold.
CASES = [
    ("clean", {".dbf": table()}, 0, ["note: version byte 03h: dBASE III table without memo",
                                     "note: 3 records of 16 bytes, as counted",
                                     "note: code page byte 29: 01h, code page 437", "clean"], ["warning", "error"]),
    ("count above the records", {".dbf": table(count=5)}, 1,
     ["warning: the header counts 5 records, but the file holds 3 whole records: the editor shows 3 records, other "
      "programs may stop with an error at record 4", "1 warning, no error"], ["error:"]),
    ("count below the records", {".dbf": table(count=2)}, 1,
     ["warning: the header counts 2 records, but the file holds 3 whole records after the header: the 1 record "
      "after record 2 are shown by no program that reads the count, and the editor refuses F9", "1 warning, no error"],
     []),
    ("record size off", {".dbf": table(record_size=18)}, 1,
     ["warning: record size 18, but the deletion flag and the fields' lengths add up to 16: 2 bytes at each"], []),
    ("record size short", {".dbf": table(record_size=12)}, 1,
     ["warning: record size 12, but the deletion flag and the fields' lengths add up to 16: the last fields are cut"],
     []),
    ("no terminator", {".dbf": table(terminator=b" ")}, 1,
     ["warning: no terminator 0Dh after the 2 field descriptors: byte 96 holds 20h"], []),
    ("header larger than its fields", {".dbf": table(header_size=120)}, 1,
     ["warning: header size 120 is 23 bytes more than its 2 fields need (97)"], []),
    ("month 13", {".dbf": table(date=(126, 13, 1))}, 2,
     ["error: header date bytes 126/13/1 (year/month/day) are no date",
      "error: the editor refuses it: Base Error : File is not DBF"], []),
    ("day 0", {".dbf": table(date=(126, 5, 0))}, 2, ["error: header date bytes 126/5/0"], []),
    ("30 February", {".dbf": table(date=(126, 2, 30))}, 1,
     ["warning: header date bytes 126/2/30 (year/month/day) name no calendar date: month 2 has 28 days"], []),
    ("unknown byte 29", {".dbf": table(byte29=0xF0)}, 1, ["warning: code page byte 29: F0h names no known code page",
                                                         "note: the editor shows the text in code page 866"], []),
    ("code page file", {".dbf": table(byte29=0x03), ".cpg": b"1252\r\n"}, 0,
     ["note: code page byte 29: 03h, code page 1252", 'note: code page file ',
      "note: the editor shows the text in code page 1252 (.cpg)", "clean"], []),
    ("code page file against byte 29", {".dbf": table(byte29=0x57), ".cpg": b"UTF-8\r\n"}, 1,
     ["note: code page byte 29: 57h, code page 1252",
      "warning: the code page file and byte 29 name different code pages; the editor takes the file's",
      "note: the editor shows the text in code page UTF-8 (.cpg)"], []),
    ("code page file with a byte order mark", {".dbf": table(byte29=0), ".cpg": b"\xef\xbb\xbfUTF-8\r\n"}, 0,
     ['note: code page file ', "note: the editor shows the text in code page UTF-8 (.cpg)",
      "clean"], ["names no code page", "warning"]),
    ("code page files in two cases", {".dbf": table(byte29=0), ".cpg": b"1251", ".CPG": b"866"}, 1,
     ["warning: 2 code page files beside the table differ only in case (", "note: code page file ",
      "note: the editor shows the text in code page 1251 (.cpg)"], []),
    ("code page file naming KOI8-R", {".dbf": table(byte29=0), ".cpg": b"koi8-r\n"}, 0,
     ["note: code page file ", "note: the editor shows the text in code page KOI8-R (.cpg)", "clean"],
     ["20866", "(KOI8"]),
    ("code page file naming ISO 8859-2", {".dbf": table(byte29=0), ".cpg": b"88592\n"}, 0,
     ["note: code page file ", "note: the editor shows the text in code page ISO-8859-2 (.cpg)", "clean"],
     ["28592", " 8859-2", "(ISO"]),
    ("unknown code page file", {".dbf": table(byte29=0), ".cpg": b"EBCDIC-X\n"}, 1,
     ["note: code page byte 29: 00h, not set", "warning: code page file ",
      "note: the editor shows the text in code page 866 (.cpg unknown)"], []),
    ("byte 29 of a code page the editor lacks", {".dbf": table(byte29=0x69)}, 1,
     ["warning: code page byte 29: 69h names code page 620, which the editor does not have"], []),
    ("memo pointer past the memo file", {".dbf": memo_table([b"1", b"99", b"", b"2"]),
                                         ".dbt": b"\x03" + bytes(511) + b"memo one\x1a\x1a".ljust(512, b"\0")}, 1,
     ['warning: record 2, field "BODY": memo block 99 starts past the end of the memo file (1024 bytes)',
      'warning: record 4, field "BODY": memo block 2 starts past the end'], []),
    ("memo fields without a memo file", {".dbf": memo_table([b"1"])}, 1,
     ["warning: memo fields, but there is no memo file (.dbt) beside the table"], []),
    ("general field beside a memo file",
     {".dbf": table(fields=[("TITLE", "C", 10, 0), ("PIC", "G", 10, 0)], records=[[b"T", b"1".rjust(10)]],
                    version=0x83),
      ".dbt": b"\x03" + bytes(511) + b"ole\x1a\x1a".ljust(512, b"\0")}, 0,
     ['note: field 2 "PIC": a general field of 10 bytes, and a memo file beside the table: the editor shows '
      '"- GENERAL -" and does not edit it ("I cannot edit GENERAL field")', "clean"], []),
    ("general field without a memo file",
     {".dbf": table(fields=[("TITLE", "C", 10, 0), ("PIC", "G", 10, 0)], records=[[b"T", b"1".rjust(10)]])}, 1,
     ["warning: memo fields, but there is no memo file (.dbt) beside the table",
      'note: field 2 "PIC": a general field of 10 bytes, and no memo file beside the table: the editor edits it as '
      "free text"], []),
    ("memo pointers inside the memo file", {".dbf": memo_table([b"1", b""]),
                                            ".DBT": b"\x02" + bytes(511) + b"memo\x1a\x1a".ljust(512, b"\0")}, 0,
     ["note: memo file ", "clean"], ["past the end"]),
    ("duplicate names", {".dbf": table(fields=[("NAME", "C", 10, 0), ("name", "C", 5, 0)],
                                       records=[[b"a", b"b"]])}, 1,
     ['warning: field 2 "name": the same name as field 1'], []),
    ("name without its zero byte", {".dbf": table(raw_names=[b"ABCDEFGHIJK", b"QTY"])}, 1,
     ['warning: field 1 "ABCDEFGHIJK": its name has no zero byte in its 11 bytes'], []),
    ("name outside ASCII", {".dbf": table(raw_names=["ИМЯ".encode("cp866"), b"QTY"])}, 1,
     ['warning: field 1 "\\x88\\x8C\\x9F": its name has bytes outside ASCII'], []),
    ("unknown type", {".dbf": table(fields=[("NAME", "C", 10, 0), ("ODD", "Z", 5, 0)])}, 1,
     ["warning: field 2 \"ODD\": type 'Z' (5Ah) is unknown here"], []),
    ("long character field", {".dbf": table(fields=[("TEXT", "C", 44, 1), ("TAG", "C", 5, 0)],
                                            records=[[b"x" * 300, b"tag"]])}, 1,
     ['warning: field 1 "TEXT": a character field of 300 bytes, its length\'s high byte in descriptor byte 17'], []),
    ("a fragment after the last record", {".dbf": table(tail=b"12345")}, 1,
     ["warning: a fragment of 5 bytes after the last record, neither a whole record nor the end-of-file marker"], []),
    ("no end-of-file marker", {".dbf": table(tail=b"")}, 0, ["note: no end-of-file marker 1Ah", "clean"], []),
    ("several end-of-file markers", {".dbf": table(tail=b"\x1a" * 7)}, 0,
     ["note: 7 end-of-file bytes 1Ah after the last record", "clean"], []),
    ("deletion flags", {".dbf": table(flags=[b" ", b"\0", b"X"])}, 1,
     ["warning: 2 records whose deletion flag is neither blank nor '*' (the first: record 2, 00h)"], []),
    ("dBASE 7", {".dbf": table(version=0x8C)}, 2, ["error: version byte 8Ch: a dBASE 7 table"], []),
    ("dBASE II", {".dbf": table(version=0x02)}, 2, ["error: version byte 02h: a FoxBASE / dBASE II table"], []),
    ("unknown version", {".dbf": table(version=0x77)}, 1, ["warning: version byte 77h names no dBASE-family"], []),
    ("no fields", {".dbf": table(fields=[], records=[])}, 2,
     ["error: the header describes no field", "error: the editor refuses it: Base Error : not Memory"], []),
    ("too short", {".dbf": b"\x03\x7e\x0c"}, 2, ["error: the file has 3 bytes, fewer than the 32 of a table header"],
     []),
    ("UTF-8 text, no code page named", {".dbf": table(byte29=0, records=[["Zoë".encode(), b"1"],
                                                                        ["Ünal".encode(), b"2"]])}, 1,
     ["warning: no code page is named (byte 29 not set, no .cpg), and the text is UTF-8: the editor shows it in the "
      "default code page; try --codepage utf-8"], []),
    ("West-European text, no code page named", {".dbf": table(byte29=0, records=[["Zoë".encode("cp1252"), b"1"],
                                                                                 ["Ünal".encode("cp1252"), b"2"]])},
     1, ["warning: no code page is named (byte 29 not set, no .cpg), and the text reads as letters only in code page "
         "1252 (West European): the editor shows it in the default code page; try --codepage 1252"], []),
    ("Cyrillic text of the default page", {".dbf": table(byte29=0, records=[["Иван".encode("cp866"), b"1"]])}, 0,
     ["clean"], ["no code page is named"]),
    ("bytes after a zero byte", {".dbf": table(records=[[b"ok\0\0\0", b"1"], [b"AB\0CD", b"2"],
                                                        [b"\0reak", b"3"]])}, 1,
     ['warning: 2 field values hold bytes after a zero byte (the first: record 2, field "NAME"); the editor shows '
      "the text up to the zero byte and refuses to edit it"], []),
    ("escape bytes in a name", {".dbf": table(raw_names=[b"\x1b[2J\x07", b"QTY"])}, 1,
     ['warning: field 1 "\\x1B[2J\\x07": its name has bytes outside ASCII'], ["\x1b", "\x07"]),
]


def check(dorvex, paths):
    result = subprocess.run([dorvex, "--check", *paths], capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
    return result.returncode, result.stdout.decode("utf-8", errors="replace"), result.stderr


def snapshot(directory):
    state = {}
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            with open(path, "rb") as file:
                state[name] = (file.read(), os.stat(path).st_mtime_ns)
    return state


def check_cases(dorvex):
    failures = []
    with scratch_folder("check") as directory:
        for number, (name, files, code, expected, forbidden) in enumerate(CASES):
            stem = os.path.join(directory, f"T{number:02d}")
            for suffix, data in files.items():
                with open(stem + suffix, "wb") as file:
                    file.write(data)
            path = stem + ".dbf"
            before = snapshot(directory)
            got, out, err = check(dorvex, [path])
            lines = out.splitlines()
            problems = []
            if got != code:
                problems.append(f"exit {got}, not {code}")
            for line in lines:
                if not line.startswith(path + ": "):
                    problems.append(f"a line without the file name: {line!r}")
            findings = [line[len(path) + 2:] for line in lines]
            for text in expected:
                if not any(finding.startswith(text) for finding in findings):
                    problems.append(f"no line {text!r}")
            for text in forbidden:
                if text in out:
                    problems.append(f"{text!r} in the output")
            if err:
                problems.append(f"stderr: {err!r}")
            if snapshot(directory) != before:
                problems.append("a file changed")
            if problems:
                failures.append(f"{name}: " + "; ".join(problems) + "\n  " + "\n  ".join(lines))
    assert not failures, "\n".join(failures)


def check_files_that_are_no_tables(dorvex):
    with scratch_folder("check") as directory:
        folder = os.path.join(directory, "FOLDER.DBF")
        os.mkdir(folder)
        fifo = os.path.join(directory, "PIPE.DBF")  # opening it to read must not wait for a writer
        os.mkfifo(fifo)
        for path, text in [(os.path.join(directory, "NOSUCH.DBF"), "error: no such file"),
                           (folder, "error: a directory, not a table file"),
                           ("/dev/null", "error: not a regular file"), (fifo, "error: not a regular file")]:
            got, out, _ = check(dorvex, [path])
            assert got == 2 and out.startswith(f"{path}: {text}\n"), f"{path}: exit {got}\n{out}"


INVISIBLE = ["\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069", "\u200b",
             "\u200c", "\u200d", "\u200e", "\u200f", "\u061c", "\u2028", "\u2029", "\ufeff", "\u00ad"]


def escaped(character):
    return "".join(f"\\x{byte:02X}" for byte in character.encode("utf-8"))


def check_invisible_characters(dorvex):
    """Bidirectional controls and invisible characters in the file name, a
    field name and the .cpg text are printed escaped, byte by byte, like
    control bytes; letters outside ASCII stay as they are."""
    with scratch_folder("check") as directory:
        for character in INVISIBLE:
            stem = os.path.join(directory, f"é{character}gpj")
            with open(stem + ".dbf", "wb") as file:
                file.write(table(raw_names=[("N" + character).encode("utf-8"), b"QTY"]))
            with open(stem + ".cpg", "wb") as file:
                file.write(("UTF-8" + character).encode("utf-8"))
            got, out, err = check(dorvex, [stem + ".dbf"])
            shown = os.path.join(directory, "é" + escaped(character) + "gpj")
            assert character not in out, f"U+{ord(character):04X} printed raw:\n{out}"
            assert all(line.startswith(shown + ".dbf: ") for line in out.splitlines()), out
            assert f'field 1 "N{escaped(character)}"' in out, out
            assert f'"UTF-8{escaped(character)}"' in out, out
            assert got == 1 and not err, (got, err)


def check_name_swapped_for_a_fifo(dorvex):
    """The table's name swapped for a named pipe after the check looked at
    it and before it opened it: the open does not wait for a writer, the
    check reports what opened (no regular file) and ends. strace holds the
    look (stat) at the name until the swap is made."""
    if shutil.which("strace") is None:
        print("  (strace is not installed: the swap cannot be timed)")
        return
    with scratch_folder("check") as directory:
        path = os.path.join(directory, "T.DBF")
        with open(path, "wb") as file:
            file.write(table())
        fifo = os.path.join(directory, "PIPE")
        os.mkfifo(fifo)
        log = os.path.join(directory, "trace")
        process = subprocess.Popen(tmux_harness.under_strace(
            ["-o", log, "-P", path, "-e", "trace=stat,newfstatat,statx",
             "-e", "inject=stat,newfstatat,statx:delay_exit=1000000:when=1", dorvex, "--check", path]),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, start_new_session=True)
        for _ in range(2000):  # until the first look at the name is under way
            if os.path.exists(log) and path in open(log).read():
                break
            process.poll()
            assert process.returncode is None, process.communicate()
            subprocess.run(["sleep", "0.01"])
        os.rename(fifo, path)
        try:
            out, _ = process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)  # strace and the program it runs
            process.communicate()
            raise AssertionError("--check waits on the named pipe")
        text = out.decode("utf-8", errors="replace")
        assert process.returncode == 2 and f"{path}: error: not a regular file" in text, (process.returncode, text)


def check_code_page_option(dorvex):
    """--codepage with --check: the code page the editor would take; an
    unknown name is a usage error."""
    with scratch_folder("check") as directory:
        path = os.path.join(directory, "T.DBF")
        with open(path, "wb") as file:
            file.write(table(byte29=0x26))
        result = subprocess.run([dorvex, "--codepage", "1251", "--check", path], capture_output=True, text=True)
        assert result.returncode == 0 and f"{path}: note: the editor shows the text in code page 1251 (option)\n" in \
            result.stdout, result.stdout
        result = subprocess.run([dorvex, "--codepage", "nosuch", "--check", path], capture_output=True, text=True)
        assert result.returncode == 4 and result.stdout == "" and "unknown code page 'nosuch'" in result.stderr, result


def check_several_tables(dorvex):
    """The worst finding sets the exit code, and a total line follows."""
    with scratch_folder("check") as directory:
        clean, warned, refused = (os.path.join(directory, name) for name in ("A.DBF", "B.DBF", "C.DBF"))
        for path, data in [(clean, table()), (warned, table(byte29=0xF0)), (refused, table(date=(126, 13, 1)))]:
            with open(path, "wb") as file:
                file.write(data)
        for paths, code in [([clean], 0), ([clean, warned], 1), ([warned, clean], 1), ([clean, refused, warned], 2)]:
            got, out, _ = check(dorvex, paths)
            assert got == code, f"{paths}: exit {got}, not {code}\n{out}"
        got, out, _ = check(dorvex, [clean, warned, refused])
        assert out.splitlines()[-1] == "3 tables checked: 1 clean, 1 with warnings, 1 with errors", out


def check_writes_nothing(dorvex):
    """Under strace: no file of the table's folder is opened for writing,
    created, renamed, removed, cut, locked or written to. (The sanitizers
    of a sanitizer build write to pipes of their own: only the folder's
    files count.)"""
    if shutil.which("strace") is None:
        print("  (strace is not installed: only the bytes and times are compared)")
        return
    with scratch_folder("check") as directory:
        path = os.path.join(directory, "MEMO.DBF")
        with open(path, "wb") as file:
            file.write(memo_table([b"1", b"7"]))
        with open(os.path.join(directory, "MEMO.DBT"), "wb") as file:
            file.write(bytes(1024))
        with open(os.path.join(directory, "MEMO.CPG"), "wb") as file:
            file.write(b"UTF-8")
        log = os.path.join(directory, "trace")
        subprocess.run(tmux_harness.under_strace(["-f", "-o", log, "-e",
                        "trace=open,openat,creat,write,pwrite64,writev,truncate,ftruncate,rename,renameat,"
                        "renameat2,unlink,unlinkat,flock,fcntl,close", dorvex, "--check", path]),
                       capture_output=True, stdin=subprocess.DEVNULL, timeout=60, check=False)
        ours = {}  # (pid, descriptor) -> a file of the folder
        opened = []
        with open(log) as file:
            for line in file:
                pid = line.split(None, 1)[0]
                call = re.search(r"\b(open|openat|creat)\((?:AT_FDCWD, )?\"([^\"]*)\", ([^)]*)\) = (\d+)", line)
                if call and call.group(2).startswith(directory):
                    assert call.group(1) != "creat" and not re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC",
                                                                     call.group(3)), "opened for writing: " + line
                    ours[(pid, call.group(4))] = call.group(2)
                    opened.append(call.group(2))
                    continue
                if re.search(r"\b(truncate|rename|renameat|renameat2|unlink|unlinkat)\(", line):
                    assert directory not in line, "a file of the folder changed: " + line
                used = re.search(r"\b(write|pwrite64|writev|ftruncate|flock|fcntl|close)\((\d+)", line)
                if not used or (pid, used.group(2)) not in ours:
                    continue
                if used.group(1) == "close":
                    del ours[(pid, used.group(2))]
                    continue
                assert used.group(1) == "fcntl" and not re.search(r"F_SETLK|F_OFD_SETLK|F_SETLKW|F_OFD_SETLKW", line), \
                    "written to, cut or locked: " + line
        assert path in opened, "the trace shows no open of the table"


def check_large_blocks(dorvex):
    """The records of a 20 MB table (sparse) are read in blocks of about
    1 MiB: a few dozen reads of the table, not one per record."""
    if shutil.which("strace") is None:
        print("  (strace is not installed: the reads are not counted)")
        return
    with scratch_folder("check") as directory:
        path = os.path.join(directory, "LARGE.DBF")
        records = 200_000
        with open(path, "wb") as file:
            file.write(dbf_bytes([("NAME", 99)], [], count=records, tail=b""))
            file.truncate(65 + 100 * records)
        log = os.path.join(directory, "trace")
        subprocess.run(tmux_harness.under_strace(["-o", log, "-e", "trace=openat,read,pread64", dorvex, "--check",
                                                  path]), capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
        descriptors = set()
        sizes = []
        with open(log) as file:
            for line in file:
                opened = re.search(r'openat\(AT_FDCWD, "' + re.escape(path) + r'", [^)]*\) = (\d+)', line)
                if opened:
                    descriptors.add(opened.group(1))
                read = re.search(r"\b(?:read|pread64)\((\d+), .*\) = (\d+)$", line.strip())
                if read and read.group(1) in descriptors:
                    sizes.append(int(read.group(2)))
        assert sum(sizes) >= 100 * records, f"the records were not all read: {sum(sizes)} bytes"
        assert len(sizes) <= 40, f"{len(sizes)} reads of the table for 20 MB"


# Fixture, exit code, a finding each must show (after "FILE: ").
FIXTURES = [
    ("made/db3_basic.dbf", 0, "clean"),
    ("made/db3_empty.dbf", 0, "note: 0 records of 72 bytes, as counted"),
    ("made/db3_memo.dbf", 0, "note: memo file "),
    ("made/db3_cp866.dbf", 0, "note: code page byte 29: 26h, code page 866"),
    ("made/db3_wide40.dbf", 0, "clean"),
    ("made/fp_memo.dbf", 0, "note: the 263 bytes after the field list hold a Visual FoxPro database container link"),
    ("made/vfp_plain.dbf", 0, "note: version byte 30h: Visual FoxPro table"),
    ("made/shapelib_basic.dbf", 0, "note: code page byte 29: 57h, code page 1252"),
    ("made/ogr_points.dbf", 0, "clean"),
    ("made/trunc_partial.dbf", 1, "warning: the header counts 5 records, but the file holds 3 whole records and a "
                                  "fragment of 10 bytes: the editor shows 3 records"),
    # Header byte 28 of these announces a structural index that is not
    # beside them: a warning.
    ("peers/infused-dbf/cp1251.dbf", 1, "note: code page byte 29: C9h, code page 1251"),
    ("peers/infused-dbf/cp1251.dbf", 1, "warning: header byte 28 announces a structural index, but no .cdx or .mdx"),
    ("peers/infused-dbf/dbase_02.dbf", 2, "error: version byte 02h: a FoxBASE / dBASE II table"),
    ("peers/infused-dbf/dbase_03_cyrillic.dbf", 1, "warning: code page byte 29: F0h names no known code page"),
    ("peers/infused-dbf/dbase_30.dbf", 1, "note: memo file "),
    ("peers/infused-dbf/dbase_31.dbf", 1, "note: no end-of-file marker 1Ah after the last record"),
    ("peers/infused-dbf/dbase_32.dbf", 0, "clean"),
    ("peers/infused-dbf/dbase_83.dbf", 0, "note: memo file "),
    ("peers/infused-dbf/dbase_8b.dbf", 0, "note: version byte 8Bh: dBASE IV table with memo"),
    ("peers/infused-dbf/dbase_8c.dbf", 2, "error: version byte 8Ch: a dBASE 7 table"),
    ("peers/infused-dbf/dbase_f5.dbf", 0, "note: 975 records of 969 bytes, as counted"),
    ("peers/infused-dbf/mazovia.dbf", 1, "warning: 2 records whose deletion flag is neither blank nor '*'"),
    ("peers/infused-dbf/polygon.dbf", 2, "error: the header describes no field"),
    ("peers/olemb-dbfread/invalid_value.dbf", 0, "clean"),
    ("peers/olemb-dbfread/memotest.dbf", 0, "note: memo file "),
    ("peers/pyshp/corrupt_too_long.dbf", 1, "warning: a fragment of 5 bytes after the last record"),
    ("peers/pyshp/latin1.dbf", 1, "warning: no code page is named (byte 29 not set, no .cpg), and the text reads as "
                                  "letters only in code page 1252 (West European)"),
    ("peers/yellowfeather-DbfDataReader/client.dbf", 1, "note: 95 end-of-file bytes 1Ah after the last record"),
    # The xsharp indexes: the empty candidate tags of two real files, a
    # Clipper index beside TEST10K.DBF that belongs to another build of it.
    ("peers/xsharp/vfp-northwind/customers.dbf", 1,
     "warning: index Customers.CDX tag CUSTOMERID (customerid) is stale: holds 0 entries for 91 records; "
     "91 records missing from the tag (1, 2, 3, 4, 5, ...)"),
    ("peers/xsharp/vfp-northwind/customers.dbf", 1,
     "note: index Customers.CDX (compound CDX, structural, 5 tags): header byte 28 announces it"),
    ("peers/xsharp/vfp-northwind/categories.dbf", 1,
     "warning: index Categories.CDX tag CATEGORYID (categoryid) is stale: holds 0 entries for 8 records"),
    ("peers/xsharp/rdd-10k/TEST10K.DBF", 1,
     "warning: index 10kState.ntx (NTX, found beside the table, keys disagree, 1 tag)"),
    ("peers/xsharp/rdd-10k/TEST10K.DBF", 1,
     "note: index TEST10K.CDX tag SALARY (SALARY) is current: holds 10000 entries for 10000 records"),
    ("peers/xsharp/byor/customer.dbf", 1,
     "note: index CUSTNUM.NTX (NTX, found beside the table, 1 tag): its expressions name only this table's fields"),
    ("peers/yellowfeather-DbfDataReader/dbase_03.dbf", 1, 'warning: field 31 "Point_ID": the same name as field 1'),
    ("peers/yellowfeather-DbfDataReader/dbase_03_nullchar.dbf", 1,
     'warning: 2 field values hold bytes after a zero byte (the first: record 2, field "TXTCOL")'),
]


def check_stale_index(dorvex, fixtures):
    """A copy of customers.dbf and its .cdx whose record 5 gets another CITY
    from python3-dbf: the check names the tag and the record, exit 1, and
    leaves every byte as it was; a --index naming a file that is not there
    is a warning."""
    source = os.path.join(fixtures, "peers/xsharp/vfp-northwind")
    with scratch_folder("stale-index") as folder:
        for name in ("customers.dbf", "Customers.CDX"):
            shutil.copyfile(os.path.join(source, name), os.path.join(folder, name))
        table = os.path.join(folder, "customers.dbf")
        code, out, _ = check(dorvex, [table])
        assert code == 1 and "tag CITY (UPPER(city)) is stale" not in out, out
        edit = ("import dbf, sys\n"
                "t = dbf.Table(sys.argv[1]); t.open(dbf.READ_WRITE)\n"
                "with t[4] as record: record.city = 'Zzyzx'\n"
                "t.close()\n")
        subprocess.run(["/usr/bin/python3", "-c", edit, table], check=True, timeout=60)
        before = snapshot(folder)
        code, out, _ = check(dorvex, [table])
        assert code == 1, out
        assert ("warning: index Customers.CDX tag CITY (UPPER(city)) is stale: holds 91 entries for 91 records; "
                "1 keys that differ from what the records' fields give, records (5)") in out, out
        assert snapshot(folder) == before
        code, out, _ = check(dorvex, ["--index", os.path.join(folder, "none.ntx"), table])
        assert code == 1 and "warning: the index " in out and "none.ntx cannot be opened for reading" in out, out


def check_fixtures(dorvex, fixtures):
    failures = []
    for relative, code, text in FIXTURES:
        path = os.path.join(fixtures, relative)
        got, out, _ = check(dorvex, [path])
        findings = [line[len(path) + 2:] for line in out.splitlines()]
        if got != code or not any(finding.startswith(text) for finding in findings):
            failures.append(f"{relative}: exit {got} (expected {code}), expected {text!r}:\n  " +
                            "\n  ".join(out.splitlines()))
    assert not failures, "\n".join(failures)


def main():
    dorvex = tmux_harness.argument("dorvex")
    tmux_harness.require_file(dorvex, "the dorvex program")
    if tmux_harness.argument("fixtures") is not None:
        # The fixture tables alone, a ctest entry of their own. A checkout
        # elsewhere (a second worktree) names the folder in DORVEX_FIXTURES.
        fixtures = os.environ.get("DORVEX_FIXTURES") or tmux_harness.argument("fixtures")
        if not os.path.isdir(fixtures):
            tmux_harness.skip_for_missing_fixture(f"{fixtures} is absent")
        tmux_harness.run_tests([
            ("the fixture tables", lambda: check_fixtures(dorvex, fixtures)),
            ("an index made stale on purpose", lambda: check_stale_index(dorvex, fixtures)),
        ])
    tests = [
        ("tables with one fault each", lambda: check_cases(dorvex)),
        ("files that are no tables", lambda: check_files_that_are_no_tables(dorvex)),
        ("invisible characters printed escaped", lambda: check_invisible_characters(dorvex)),
        ("a name swapped for a named pipe", lambda: check_name_swapped_for_a_fifo(dorvex)),
        ("several tables: the worst sets the exit code", lambda: check_several_tables(dorvex)),
        ("--codepage with --check", lambda: check_code_page_option(dorvex)),
        ("nothing written, created or locked", lambda: check_writes_nothing(dorvex)),
        ("the records read in large blocks", lambda: check_large_blocks(dorvex)),
    ]
    tmux_harness.run_tests(tests)


if __name__ == "__main__":
    main()
