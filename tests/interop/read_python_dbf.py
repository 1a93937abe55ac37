"""Prints what python3-dbf reads in a table, for the FoxPro value tests:
`read_python_dbf.py FILE`, one line per field of each record:
"RECORD FIELD VALUE" (numbers from 1), VALUE as Python prints it, with
"(null)" for a null value, date-times in ISO form.
"""
import datetime
import sys

import dbf


def main():
    table = dbf.Table(sys.argv[1])
    table.open(dbf.READ_ONLY)
    for number, record in enumerate(table, 1):
        for index, value in enumerate(record, 1):
            if value is dbf.Null:
                shown = "(null)"
            elif isinstance(value, datetime.datetime):
                shown = value.isoformat()
            elif isinstance(value, str):
                shown = value.rstrip()
            else:
                shown = str(value)
            print(number, index, shown)
    table.close()


if __name__ == "__main__":
    main()
