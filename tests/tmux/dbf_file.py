"""Writes small dBASE III tables for the end-to-end tests (character fields
only), so that a test needs no fixture file."""

import struct


def dbf_bytes(fields, records):
    """fields: [(name, length)] of character fields; records: [[bytes, ...]]."""
    record_length = 1 + sum(length for _, length in fields)
    header_length = 32 + 32 * len(fields) + 1
    header = struct.pack("<BBBBIHH20x", 0x03, 124, 1, 1, len(records), header_length, record_length)
    descriptors = b""
    for name, length in fields:
        descriptors += struct.pack("<11sc4xBB14x", name.encode("ascii"), b"C", length, 0)
    body = b""
    for values in records:
        body += b" " + b"".join(value.ljust(length, b" ")[:length] for value, (_, length) in zip(values, fields))
    return header + descriptors + b"\r" + body + b"\x1a"


def write_dbf(path, fields, records):
    with open(path, "wb") as file:
        file.write(dbf_bytes(fields, records))
