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


def _descriptor(field):
    """field: (name, length) for a character field, or (name, type, length,
    decimals). A length past 255 puts its high byte where the decimals stand,
    as Clipper and FoxPro write it."""
    name, kind, length, decimals = (field[0], "C", field[1], 0) if len(field) == 2 else field
    last = length >> 8 if length > 255 else decimals
    return struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), length & 0xFF, last), length


def dbf_bytes(fields, records, times=1):
    """The whole file: records ([bytes per field]) each fitted to its fields,
    the whole list repeated `times` times (a long table without a long
    list)."""
    layouts = [_descriptor(field) for field in fields]
    lengths = [length for _, length in layouts]
    header_length = 32 + 32 * len(fields) + 1
    header = struct.pack("<BBBBIHH20x", 0x03, 124, 1, 1, len(records) * times, header_length, 1 + sum(lengths))
    body = b"".join(b" " + b"".join(value.ljust(length, b" ")[:length] for value, length in zip(values, lengths))
                    for values in records)
    return header + b"".join(descriptor for descriptor, _ in layouts) + b"\r" + body * times + b"\x1a"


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
