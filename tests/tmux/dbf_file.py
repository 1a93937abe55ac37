"""Small dBASE III tables and scratch folders for the end-to-end tests
(tests/tmux, tests/interop, tests/cli), so that a test needs no fixture file,
and tables made by python3-dbf (tests/interop/make_table.py). Standard library
only."""

import os
import shutil
import struct
import subprocess
import tempfile

# The python that sees Debian's python3-dbf and python3-dbfread.
DEBIAN_PYTHON = "/usr/bin/python3"
_MAKE_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "interop", "make_table.py")


def dbf_bytes(fields, records, times=1, version=0x03, date=(124, 1, 1), count=None, header_size=None,
              record_size=None, terminator=b"\r", code_page_byte=0, tail=b"\x1a", flags=None, raw_names=None):
    """A table's bytes; every argument left out gives a clean dBASE III table.

    fields: (name, length) for a character field, or (name, type, length
    byte, decimals byte) as the descriptor holds them (a character field's
    decimals byte being the high byte of a length past 255). records: [bytes
    per field], each fitted to its field, the whole list written `times`
    times (a long table without a long list). The rest make the file odd in
    one way: the header's version byte, date bytes (year - 1900, month, day),
    record count, header size, record size and code page byte 29; the byte
    after the descriptors; what follows the last record; each record's flag
    byte; each field's name bytes as stored."""
    fields = [(field[0], "C", field[1], 0) if len(field) == 2 else field for field in fields]
    length = 1 + sum(field[2] + (256 * field[3] if field[1] == "C" and field[2] + 256 * field[3] > 255 else 0)
                     for field in fields)
    record_size = length if record_size is None else record_size
    descriptors = b""
    for index, (name, kind, size, decimals) in enumerate(fields):
        raw = raw_names[index] if raw_names else name.encode("ascii")
        descriptors += struct.pack("<11sc4xBB14x", raw, kind.encode("latin-1"), size, decimals)
    header_size = 32 + len(descriptors) + 1 if header_size is None else header_size
    header = struct.pack("<BBBBIHH17xB2x", version, *date, len(records) * times if count is None else count,
                         header_size, record_size, code_page_byte)
    body = b""
    for number, values in enumerate(records):
        record = flags[number] if flags else b" "
        for value, (_, _, size, decimals) in zip(values, fields):
            # A long character field holds its whole length only where it
            # fills the whole record.
            width = size + 256 * decimals if size + 256 * decimals == record_size - 1 else size
            record += value.ljust(width, b" ")[:width]
        body += record.ljust(record_size, b" ")
    head = header + descriptors + terminator
    return head.ljust(header_size, b"\0") + body * times + tail


def write_dbf(path, fields, records, **options):
    """Writes dbf_bytes(fields, records, **options) to path."""
    with open(path, "wb") as file:
        file.write(dbf_bytes(fields, records, **options))
    return path


def header_facts(data):
    """(record count, header size, record size) from a file's bytes."""
    return struct.unpack_from("<IHH", data, 4)


def scratch_folder(what):
    """A folder removed afterwards: `with scratch_folder("e2e") as folder:`."""
    return tempfile.TemporaryDirectory(prefix=f"dorvex-{what}-", ignore_cleanup_errors=True)


class ScratchTable:
    """A table in its own scratch folder, removed afterwards, with the bytes
    it started with: `with ScratchTable("search", data) as table:` (or
    source=PATH for a copy of a file); table.directory, table.path,
    table.original, table.read(), table.unchanged()."""

    def __init__(self, what, data=None, source=None, name="TABLE.DBF"):
        self._folder = scratch_folder(what)
        self.directory = self._folder.name
        self.path = os.path.join(self.directory, name)
        if source:
            shutil.copyfile(source, self.path)
        else:
            with open(self.path, "wb") as file:
                file.write(data)
        self.original = self.read()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._folder.cleanup()
        return False

    def read(self):
        with open(self.path, "rb") as file:
            return file.read()

    def unchanged(self):
        return self.read() == self.original


def python_dbf_missing():
    """Why tables cannot be made and read with python3-dbf and python3-dbfread,
    or None when they can."""
    found = subprocess.run([DEBIAN_PYTHON, "-c", "import dbf, dbfread"], capture_output=True).returncode == 0
    return None if found else "python3-dbf or python3-dbfread is not installed"


def make_python_dbf_table(kind, directory):
    """directory/KIND.dbf (and its memo file) as make_table.py writes it."""
    subprocess.run([DEBIAN_PYTHON, _MAKE_TABLE, kind, directory], check=True, capture_output=True)
    return os.path.join(directory, kind + ".dbf")
