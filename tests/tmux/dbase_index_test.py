"""dBASE indexes kept current by the real dorvex binary: a table of 30
records made here with a dBASE III .ndx on NAME (two leaves under a root)
and a dBASE IV .mdx with tags on NAME, BORN (a date) and NAME descending,
each written from the documented layout with the records' keys. An edit of
NAME (the key to the first place), F9 (a new record with blank keys) and
the undo of the edit each leave every tag as XBase::Index reads it holding
the records' keys, in order, and dorvex --check finding every tag current.

Usage: dbase_index_test.py --dorvex PATH
"""

import datetime
import os
import shutil
import struct
import subprocess

import tmux_harness
from dbf_file import scratch_folder, write_dbf

READ_INDEX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "interop", "read_index.pl")
RECORDS = 30
NAME_LENGTH = 10


def name_of(n):
    return f"N{100 + n}"


def born_of(n):
    return datetime.date(1960, 1, 1) + datetime.timedelta(days=97 * n)


def name_key(name):
    return name.encode("latin-1").ljust(NAME_LENGTH)[:NAME_LENGTH]


def date_key(day):
    """A date as dBASE keeps it in an index: its day number, a double."""
    return struct.pack("<d", float(day.toordinal() + 1721425)) if day else struct.pack("<d", 0.0)


def ndx_file(entries, per_leaf):
    """A dBASE III .ndx on NAME: leaves of per_leaf entries, then one root."""
    item = (NAME_LENGTH + 8 + 3) // 4 * 4
    leaves, greatest = [], []
    for start in range(0, len(entries), per_leaf):
        chunk = entries[start:start + per_leaf]
        block = bytearray(512)
        struct.pack_into("<I", block, 0, len(chunk))
        for i, (key, record) in enumerate(chunk):
            struct.pack_into(f"<II{NAME_LENGTH}s", block, 4 + i * item, 0, record, key)
        leaves.append(bytes(block))
        greatest.append(chunk[-1][0])
    root = bytearray(512)
    struct.pack_into("<I", root, 0, len(leaves) - 1)
    for i in range(len(leaves)):
        struct.pack_into("<I", root, 4 + i * item, 1 + i)
        if i + 1 < len(leaves):
            struct.pack_into(f"{NAME_LENGTH}s", root, 4 + i * item + 8, greatest[i])
    header = bytearray(512)
    root_block = len(leaves) + 1
    struct.pack_into("<IIIHHHH", header, 0, root_block, root_block + 1, 0, NAME_LENGTH, (512 - 4) // item, 0, item)
    header[24:28] = b"NAME"
    return bytes(header) + b"".join(leaves) + bytes(root)


def mdx_file(tags):
    """A dBASE IV .mdx of 1024-byte blocks: tags of (name, key expression,
    type, key length, descending, entries in the tag's order), each tag's
    entries in one leaf, its root."""
    pages = 6 + len(tags)
    pages += pages % 2
    head = bytearray(pages * 512)
    head[0] = 2
    head[4:9] = b"TABLE"
    struct.pack_into("<HHBBBxH", head, 20, 2, 1024, 0, 48, 32, len(tags))
    blocks = b""
    for i, (name, expression, kind, length, descending, entries) in enumerate(tags):
        item = (length + 4 + 3) // 4 * 4
        block = bytearray(1024)
        struct.pack_into("<I", block, 0, len(entries))
        for j, (key, record) in enumerate(entries):
            struct.pack_into(f"<I{length}s", block, 8 + j * item, record, key)
        root = pages + len(blocks) // 512
        blocks += bytes(block)
        entry = 544 + 32 * i
        struct.pack_into("<I11sB", head, entry, 6 + i, name.encode(), 0x10)
        head[entry + 20] = ord(kind)
        at = (6 + i) * 512
        fmt = 0x10 | (0x08 if descending else 0)
        struct.pack_into("<IIBB2xHHHH", head, at, root, 0, fmt, ord(kind), length, (1024 - 8) // item, 0, item)
        head[at + 24:at + 24 + len(expression)] = expression.encode()
    struct.pack_into("<I", head, 32, pages + len(blocks) // 512)
    for i in range(len(tags)):
        struct.pack_into("<I", head, (6 + i) * 512 + 4, pages + len(blocks) // 512)
    return bytes(head) + blocks


def entries(path, tag=None):
    """[(record, key hex)] of a tag as XBase::Index reads it, in its order."""
    command = ["perl", READ_INDEX, path] + ([tag] if tag else [])
    run = subprocess.run(command, capture_output=True, text=True, check=True)
    return [(int(line.split(" ")[0]), line.split(" ")[1]) for line in run.stdout.split("\n") if line.strip()]


def expected(records, key_of, order=lambda key: key):
    """[(record, key hex)] the records give, by order of the key, then record."""
    keyed = sorted(((key_of(fields), number) for number, fields in records.items()),
                   key=lambda pair: (order(pair[0]), pair[1]))
    return [(number, key.hex()) for key, number in keyed]


def day_order(key):
    return struct.unpack("<d", key)[0]


def descending_text(records):
    keyed = sorted(((name_key(fields[0]), number) for number, fields in records.items()),
                   key=lambda pair: pair[1])
    keyed.sort(key=lambda pair: pair[0], reverse=True)
    return [(number, key.hex()) for key, number in keyed]


def expect_tags(dorvex, table, ndx, mdx, records):
    name = lambda fields: name_key(fields[0])
    born = lambda fields: date_key(fields[1])
    assert entries(ndx) == expected(records, name), "names.ndx"
    assert entries(mdx, "NAME") == expected(records, name), "the NAME tag"
    assert entries(mdx, "BORN") == expected(records, born, day_order), "the BORN tag"
    assert entries(mdx, "DOWN") == descending_text(records), "the DOWN tag"
    run = subprocess.run([dorvex, "--check", "--index", ndx, "--index", mdx, table], capture_output=True, text=True)
    current = [line for line in run.stdout.split("\n") if " is current: holds " in line]
    assert len(current) == 4, run.stdout
    assert "stale" not in run.stdout and "error:" not in run.stdout, run.stdout


def edit_append_and_undo_keep_every_tag_current(dorvex):
    if shutil.which("perl") is None or subprocess.run(["perl", "-MXBase::Index", "-e", "1"]).returncode != 0:
        tmux_harness.skip("XBase::Index (libdbd-xbase-perl) is not installed")
    with scratch_folder("dbaseindex") as folder:
        records = {n: (name_of(n), born_of(n)) for n in range(1, RECORDS + 1)}
        table = write_dbf(os.path.join(folder, "TABLE.DBF"), [("NAME", NAME_LENGTH), ("BORN", "D", 8, 0)],
                          [[name.encode(), day.strftime("%Y%m%d").encode()] for name, day in records.values()])
        ndx, mdx = os.path.join(folder, "names.ndx"), os.path.join(folder, "table.mdx")
        with open(ndx, "wb") as file:
            file.write(ndx_file([(name_key(name), n) for n, (name, _) in sorted(records.items())], 20))
        by_name = expected(records, lambda fields: name_key(fields[0]))
        by_born = expected(records, lambda fields: date_key(fields[1]), day_order)
        down = descending_text(records)
        with open(mdx, "wb") as file:
            file.write(mdx_file([("NAME", "NAME", "C", NAME_LENGTH, False, [(bytes.fromhex(k), r) for r, k in by_name]),
                                 ("BORN", "BORN", "D", 8, False, [(bytes.fromhex(k), r) for r, k in by_born]),
                                 ("DOWN", "NAME", "C", NAME_LENGTH, True, [(bytes.fromhex(k), r) for r, k in down])]))
        expect_tags(dorvex, table, ndx, mdx, records)
        env = dict(os.environ, XDG_STATE_HOME=tmux_harness.scratch_state_home())
        with tmux_harness.Tmux() as tmux:
            tmux.start([dorvex, "--index", ndx, "--index", mdx, table], env=env)
            tmux.wait_for_text(f"1/{RECORDS}")
            for _ in range(4):
                tmux.send("Down")
            tmux_harness.wait_counter(tmux, f"5/{RECORDS}")
            tmux.send("Enter")
            tmux.wait_for_text(" Edit String ")
            tmux.send_literal("A")  # record 5's NAME: AN105, first by name, last in DOWN
            tmux.send("Enter")
            tmux.wait_until(lambda rows: "AN105" in "\n".join(rows), what="the new name")
            records[5] = ("AN105", records[5][1])
            expect_tags(dorvex, table, ndx, mdx, records)
            tmux.send("F9")
            tmux_harness.wait_counter(tmux, f"{RECORDS + 1}/{RECORDS + 1}")
            records[RECORDS + 1] = ("", None)
            expect_tags(dorvex, table, ndx, mdx, records)
            tmux.send("C-u")  # the append undone
            tmux_harness.wait_counter(tmux, f"{RECORDS}/{RECORDS}")
            del records[RECORDS + 1]
            tmux.send("C-u")  # the edit undone
            tmux.wait_until(lambda rows: "AN105" not in "\n".join(rows), what="the undo")
            records[5] = (name_of(5), records[5][1])
            expect_tags(dorvex, table, ndx, mdx, records)
            tmux.send("F10")
            assert tmux.wait_exit() == 0


def main():
    dorvex = tmux_harness.program_argument("dorvex")
    tmux_harness.run_tests([
        ("an edit, F9 and their undo keep the .ndx and every .mdx tag current",
         lambda: edit_append_and_undo_keep_every_tag_current(dorvex)),
    ])


if __name__ == "__main__":
    main()
