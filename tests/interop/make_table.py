"""Writes one small table with python3-dbf, the way another program's user
would: `make_table.py KIND DIR` leaves DIR/KIND.dbf (and its memo file).

Kinds: db3_basic, db3_empty, db3_memo, db3_cp866, fp_memo, vfp_plain,
db3_long_memo, vfp_memo, vfp_memo_cp1251, vfp_binary (Visual FoxPro's I, Y, B, T fields, every
field nullable, some values null).
"""
import datetime
import decimal
import os
import sys

import dbf

D = datetime.date
T = datetime.datetime
Y = decimal.Decimal

KINDS = {
    "db3_basic": dict(
        fields="NAME C(20); QTY N(5,0); PRICE N(10,2); BORN D; ACTIVE L",
        type="db3", codepage="cp437",
        rows=[("Anna", 3, 12.5, D(1961, 4, 12), True),
              ("Boris", 10, 0.75, D(1975, 12, 31), False),
              ("Clara", 7, 199.99, D(1980, 1, 1), True),
              ("Dmitri", 0, 5.0, D(1999, 9, 9), False),
              ("Eva", 42, 1234.56, D(2001, 2, 28), True)],
        delete=[2]),
    "db3_empty": dict(
        fields="CODE C(10); AMOUNT N(12,3); WHEN D; OK L; NOTE C(40)",
        type="db3", codepage="cp437", rows=[], delete=[]),
    "db3_memo": dict(
        fields="TITLE C(15); BODY M; N N(3,0)",
        type="db3", codepage="cp437",
        rows=[("First", "A memo of the first record", 1),
              ("Second", "Another memo, longer than the first one", 2),
              ("Third", "Short", 3)],
        delete=[]),
    "db3_cp866": dict(
        fields="FAM C(20); NAME C(15); CITY C(20); AGE N(3,0)",
        type="db3", codepage="cp866",
        rows=[("Иванов", "Иван", "Москва", 41),
              ("Петрова", "Мария", "Санкт-Петербург", 35),
              ("Сидоров", "Пётр", "Новосибирск", 29)],
        delete=[]),
    "fp_memo": dict(
        fields="NAME C(12); QTY N(6,2); WHEN D; OK L; NOTES M",
        type="fp", codepage="cp437",
        rows=[("Widget", 1.5, D(2020, 3, 14), True, "Fragile"),
              ("Gadget", 20.25, D(2021, 11, 30), False, "Keep dry")],
        delete=[]),
    "vfp_plain": dict(
        fields="NAME C(12); QTY N(6,2); WHEN D; OK L",
        type="vfp", codepage="cp1252",
        rows=[("Alpha", 2.5, D(2019, 6, 1), True),
              ("Beta", 7.75, D(2018, 8, 15), False)],
        delete=[1]),
    "db3_long_memo": dict(
        fields="TITLE C(10); BODY M",
        type="db3", codepage="cp437",
        rows=[("Lines", "\r\n".join("Line %d of the memo\tafter a tab" % n for n in range(1, 41))),
              ("Wide", "w" * 200 + " the end"),
              ("Empty", "")],
        delete=[]),
    "vfp_memo": dict(
        fields="NAME C(10); NOTES M",
        type="vfp", codepage="cp1252",
        rows=[("One", "Visual FoxPro memo\r\nsecond line\r\n"),
              ("Two", "\r\n".join("row %02d" % n for n in range(1, 31))),
              ("Three", "")],
        delete=[]),
    "vfp_memo_cp1251": dict(
        fields="NAME C(10); NOTES M",
        type="vfp", codepage="cp1251",
        rows=[("Один", "Привет, мир\r\nВторая строка")],
        delete=[]),
    "vfp_binary": dict(
        fields="NAME C(10) null; COUNT I null; PRICE Y null; RATE B null; WHEN T null; NOTES M null",
        type="vfp", codepage="cp1252",
        rows=[("Alpha", 42, Y("12.34"), 0.1, T(2020, 3, 14, 10, 20, 30), "memo one"),
              ("Beta", -2147483647, Y("-922337203685477.5807"), -1.5e300, T(1999, 12, 31, 23, 59, 59), ""),
              ("Gamma", 0, Y("0"), 0.0, None, None),
              ("Delta", 2147483646, Y("0.0001"), 1e-5, T(2021, 1, 2, 3, 4, 5, 678000), "x")],
        delete=[],
        nulls={2: ["name", "count", "price", "rate", "when", "notes"], 3: ["count", "notes"]}),
}


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    recipe = KINDS[kind]
    path = os.path.join(folder, kind + ".dbf")
    table = dbf.Table(path, recipe["fields"], dbf_type=recipe["type"],
                      codepage=recipe["codepage"])
    table.open(mode=dbf.READ_WRITE)
    for row in recipe["rows"]:
        table.append(row)
    for index in recipe["delete"]:
        dbf.delete(table[index])
    for index, names in recipe.get("nulls", {}).items():
        with table[index] as record:
            for name in names:
                setattr(record, name, dbf.Null)
    table.close()


if __name__ == "__main__":
    main()
