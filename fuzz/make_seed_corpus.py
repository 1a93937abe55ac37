#!/usr/bin/env python3
"""Writes the generated seeds of both fuzz targets into two folders.

usage: make_seed_corpus.py TABLES_DIR KEYS_DIR

TABLES_DIR gets small dBASE III tables, each odd in one way, for
fuzz_open_and_draw (the real tables of ../shared/fixtures are read in place
as a second corpus folder). KEYS_DIR gets key sequences for
fuzz_key_session that reach each dialog: bytes below 0x20 are the command
keys of the target's table, the others typed characters; the first byte
chooses the table (even: with records, odd: empty).
"""
import os
import struct
import sys

ENTER, ESC, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10 = range(12)
UP, DOWN, LEFT, RIGHT, HOME, END, PGUP, PGDN, CTRL_HOME, CTRL_END = range(12, 22)
INS, DEL, BACKSPACE = 22, 23, 24


def table(fields, records, count=None, header_size=None, record_size=None, month=5, day=7, end_marker=True):
    natural_header = 32 + 32 * len(fields) + 1
    natural_record = 1 + sum(length for _, _, length, _ in fields)
    header = struct.pack('<BBBBIHH20x', 3, 93, month, day, len(records) if count is None else count,
                         natural_header if header_size is None else header_size,
                         natural_record if record_size is None else record_size)
    for name, kind, length, decimals in fields:
        header += struct.pack('<11sc4xBB14x', name.encode('latin-1'), kind.encode('latin-1'), length, decimals)
    body = b''.join(flag + b''.join(value.encode('latin-1').ljust(length, b' ')[:length]
                                    for value, (_, _, length, _) in zip(values, fields))
                    for flag, values in records)
    return header + b'\r' + body + (b'\x1a' if end_marker else b'')


def table_seeds():
    every_type = [('NAME', 'C', 10, 0), ('PRICE', 'N', 8, 2), ('WHEN', 'D', 8, 0), ('OK', 'L', 1, 0),
                  ('BODY', 'M', 10, 0), ('PIC', 'P', 10, 0)]
    rows = [(b' ', ['R%d' % n, '%8.2f' % n, '199312%02d' % n, 'T', '1', '2']) for n in range(1, 31)]
    rows[2] = (b'*', rows[2][1])
    yield 'every_type', table(every_type, rows)
    yield 'empty', table(every_type, [])
    yield 'no_marker', table(every_type, rows[:3], end_marker=False)
    yield 'count_beyond_file', table(every_type, rows[:2], count=0x7FFFFFFF)
    yield 'offset_wraps', table([('A', 'C', 255, 0)], [(b' ', ['x'])], count=(1 << 24) + 1,
                                record_size=256, header_size=65)
    yield 'record_size_short', table(every_type, rows[:3], record_size=5)
    yield 'record_size_huge', table(every_type, rows[:3], record_size=0xFFFF)
    yield 'header_huge', table(every_type, rows[:3], header_size=0xFFFF)
    yield 'many_fields', table([('F%d' % i, 'CNDLMP'[i % 6], 1 + i % 20, 0) for i in range(255)],
                               [(b' ', ['x'] * 255)])
    yield 'wide_field', table([('WIDE', 'C', 255, 0), ('N', 'N', 255, 3)], [(b' ', ['w' * 255, '1'])])


def key_seeds():
    typed = lambda text: list(text.encode('latin-1'))
    yield 'edit_text', [0, ENTER] + typed('abc') + [ENTER, F10]
    yield 'edit_number', [0, RIGHT, ENTER, BACKSPACE] + typed('-12.5') + [ENTER, F10]
    yield 'edit_date', [0, RIGHT, RIGHT, ENTER] + typed('12x31x99') + [ENTER, F10]
    yield 'edit_logical', [0, END, HOME, RIGHT, RIGHT, RIGHT, ENTER] + typed('t') + [ENTER, F10]
    yield 'memo_picture', [0, RIGHT, RIGHT, RIGHT, RIGHT, ENTER, ENTER, RIGHT, ENTER, ENTER, F10]
    yield 'long_note', [0, END, LEFT, LEFT, ENTER, ENTER, F10]
    yield 'help_info_fields', [0, F1, ESC, F3, ESC, F2, DOWN, END, UP, HOME, ESC, F10]
    yield 'go_to', [0, F5] + typed('20') + [ENTER, F5] + typed('$A') + [ENTER, F5] + typed('-1') + [ENTER, F10]
    yield 'search', [0, F7] + typed('R2') + [ENTER, F7, ENTER, F7] + typed('zz') + [ENTER, ENTER, F10]
    yield 'delete_append', [0, F8, DOWN, F8, F8, F9, F9, ENTER] + typed('new') + [ENTER, F10]
    yield 'browse_record', [0, F4, PGDN, DOWN, END, F4, CTRL_END, PGUP, CTRL_HOME, F10]
    yield 'empty_table', [1, ENTER, ESC, F8, ESC, F5, ESC, F7, ESC, CTRL_END, F9, ENTER] + typed('x') + [ENTER, F10]


def main():
    tables_dir, keys_dir = sys.argv[1:3]
    os.makedirs(tables_dir, exist_ok=True)
    os.makedirs(keys_dir, exist_ok=True)
    for name, data in table_seeds():
        with open(os.path.join(tables_dir, 'seed_' + name + '.dbf'), 'wb') as out:
            out.write(data)
    for name, keys in key_seeds():
        with open(os.path.join(keys_dir, 'seed_' + name), 'wb') as out:
            out.write(bytes(keys))


if __name__ == '__main__':
    main()
