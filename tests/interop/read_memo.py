"""Prints the memo texts python3-dbfread reads in a table, for the memo
tests: `read_memo.py FILE`, one line per memo field of each record:
"RECORD FIELD HEX" (numbers from 1; HEX the memo's bytes, "-" for none).

dbfread reads a dBASE IV memo 8 bytes too far (the block's length counts
its own 8-byte header, dbfread reads that many bytes after the header) and
then cuts at the first 1Fh; what it read past the block's length is dropped
here.
"""
import struct
import sys

import dbfread


def dbase4_length(memo_path, block):
    """The text's length a dBASE IV block gives (512-byte blocks, as dbfread
    takes them)."""
    with open(memo_path, "rb") as memo:
        memo.seek(block * 512)
        start = memo.read(8)
    return max(0, struct.unpack("<L", start[4:8])[0] - 8) if len(start) == 8 else 0


def main():
    path = sys.argv[1]
    table = dbfread.DBF(path, load=False)
    header = table.header
    offsets, offset = [], 1
    for field in table.fields:
        offsets.append(offset)
        offset += field.length
    dbase4 = table.memofilename is not None and table.memofilename.lower().endswith(".dbt") \
        and header.dbversion != 0x83
    with open(path, "rb") as data, table._open_memofile() as memo:
        parser = table.parserclass(table, memo)
        for number in range(header.numrecords):
            data.seek(header.headerlen + number * header.recordlen)
            record = data.read(header.recordlen)
            for index, field in enumerate(table.fields):
                if field.type != "M":
                    continue
                piece = record[offsets[index]:offsets[index] + field.length]
                text = parser.get_memo(parser._parse_memo_index(piece))
                if text is not None and dbase4:
                    text = bytes(text)[:dbase4_length(table.memofilename, parser._parse_memo_index(piece))]
                shown = "-" if text is None else bytes(text).hex()
                print(number + 1, index + 1, shown)


if __name__ == "__main__":
    main()
