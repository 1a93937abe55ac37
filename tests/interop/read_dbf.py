"""What python3-dbfread sees in a table, for the interop tests:
`read_dbf.py FILE [ENCODING]` prints it as lines, one fact a line, that the
C++ tests read without a JSON parser; the Python tests call describe().

Lines: a word, then its arguments, separated by one blank. Every text is
written as the hex digits of its UTF-8 bytes (raw field bytes as their own
hex digits), "-" for an empty one, so that no argument holds a blank:
  error TEXT                        dbfread cannot open the table at all
  count N / header_length N / record_length N
  field NAME TYPE LENGTH DECIMALS OFFSET   one a field, in table order
  record FLAG                       one a record, by number, 1 to count
  raw BYTES                         one a field of the record above
  value TEXT | null | refused TEXT  one a field of the record above
  live N / deleted N                dbfread's own lists of records
  own_error TEXT                    instead of live and deleted, when it refused them

Records are read by number, 1 to the header's count, each field parsed with
dbfread's own field parser; values become texts: booleans "T"/"F", dates
"YYYYMMDD", numbers as Python prints them, bytes as hex. In describe()'s
dictionary a value is None for no value and {"refused": message} where the
parser refuses it; a table dbfread cannot open is {"error": message}.
"""
import datetime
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


def text(value):
    return value.encode("utf-8", "backslashreplace").hex() or "-"


def lines(view):
    if "error" in view:
        yield "error " + text(view["error"])
        return
    for key in ("count", "header_length", "record_length"):
        yield f"{key} {view[key]}"
    for field in view["fields"]:
        yield (f"field {text(field['name'])} {text(field['type'])} {field['length']} {field['decimals']} "
               f"{field['offset']}")
    for record in view["records"]:
        yield "record " + text(record["flag"])
        for raw in record["raw"]:
            yield "raw " + (raw or "-")
        for value in record["values"]:
            if value is None:
                yield "value null"
            elif isinstance(value, dict):
                yield "refused " + text(value["refused"])
            else:
                yield "value " + text(value)
    if "own_error" in view:
        yield "own_error " + text(view["own_error"])
    else:
        yield f"live {view['live']}"
        yield f"deleted {view['deleted']}"


def main():
    path = sys.argv[1]
    encoding = sys.argv[2] if len(sys.argv) > 2 else None
    try:
        view = describe(path, encoding)
    except Exception as refusal:
        view = {"error": "%s: %s" % (type(refusal).__name__, refusal)}
    for line in lines(view):
        print(line)


if __name__ == "__main__":
    main()
