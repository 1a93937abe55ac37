"""Prints what python3-dbfread sees in a table, as JSON, for the interop
tests: `read_dbf.py FILE [ENCODING]`.

{"count": header record count, "header_length": ..., "record_length": ...,
 "fields": [{"name", "type", "length", "decimals", "offset"}],
 "records": [{"flag": "*", "raw": [hex per field], "values": [...]}],
 "live": records dbfread lists, "deleted": deleted records it lists}

Records are read by number, 1 to the header's count, each field parsed with
dbfread's own field parser; values become texts: None -> null, booleans
"T"/"F", dates "YYYYMMDD", numbers as Python prints them, bytes as hex. A
value the parser refuses becomes {"refused": message}; a table dbfread
cannot open at all prints {"error": message}.
"""
import datetime
import json
import sys

import dbfread


def as_text(value):
    if value is None:
        return None
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.datetime):
        return value.isoformat()
    if isinstance(value, datetime.date):
        return value.strftime("%Y%m%d")
    if isinstance(value, (bytes, bytearray)):
        return bytes(value).hex()
    return str(value)


def describe(path, encoding):
    table = dbfread.DBF(path, encoding=encoding, load=False)
    fields = []
    offset = 1
    for field in table.fields:
        fields.append({"name": field.name, "type": field.type,
                       "length": field.length,
                       "decimals": field.decimal_count, "offset": offset})
        offset += field.length
    header = table.header
    records = []
    with open(path, "rb") as data, table._open_memofile() as memo:
        parser = table.parserclass(table, memo)
        for number in range(header.numrecords):
            data.seek(header.headerlen + number * header.recordlen)
            record = data.read(header.recordlen)
            if len(record) < header.recordlen:
                break
            raw, values = [], []
            for field, layout in zip(table.fields, fields):
                piece = record[layout["offset"]:layout["offset"] + field.length]
                raw.append(piece.hex())
                try:
                    values.append(as_text(parser.parse(field, piece)))
                except Exception as refusal:  # dbfread's own refusals
                    values.append({"refused": str(refusal)})
            records.append({"flag": record[:1].decode("latin-1"),
                            "raw": raw, "values": values})
    view = {"count": header.numrecords, "header_length": header.headerlen,
            "record_length": header.recordlen, "fields": fields,
            "records": records}
    try:
        view["live"] = sum(1 for _ in table.records)
        view["deleted"] = sum(1 for _ in table.deleted)
    except Exception as refusal:
        view["own_error"] = str(refusal)
    return view


def main():
    path = sys.argv[1]
    encoding = sys.argv[2] if len(sys.argv) > 2 else None
    try:
        view = describe(path, encoding)
    except Exception as refusal:
        view = {"error": "%s: %s" % (type(refusal).__name__, refusal)}
    json.dump(view, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
