"""Tables that spreadsheets and other programs write, and numpy's reading of
them, for the tests of --table.

  tool_tables.py sheet FODS VALUES
    writes a LibreOffice sheet (flat XML) with the header row left,right over
    the stereo values of VALUES (blank-separated reals, one frame a line).
  tool_tables.py expect TABLE SEP DECIMAL SKIP FIRST OUT
    numpy's reading of the table TABLE: values separated by SEP (',' or ';'),
    DECIMAL '.' or ',', SKIP header rows, FIRST 1 when the first column is
    set aside; OUT gets each value rounded to the nearest integer, ties to
    even, as float-to-wav rounds it: one frame a line.
  tool_tables.py cells FODS TABLE SEP DECIMAL
    holds LibreOffice's cells of TABLE, converted to flat XML, against numpy's
    reading of TABLE (a header row, then rows of numbers): every row as many
    cells as the header, every value a number cell of the same double. Exit
    status 0 when they agree; else the first difference is printed and the
    status is 1.
"""
import sys
import xml.etree.ElementTree as ET

import numpy as np

TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"


def sheet(fods, values_path):
    values = np.loadtxt(values_path, ndmin=2)

    def row(cells):
        return "<table:table-row>%s</table:table-row>\n" % "".join(cells)

    def number(value):
        return '<table:table-cell office:value-type="float" office:value="%r"/>' % float(value)

    def word(text):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % text

    rows = [row([word("left"), word("right")])] + [row([number(v) for v in frame]) for frame in values]
    with open(fods, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<office:document xmlns:office="%s" xmlns:table="%s" xmlns:text="%s" office:version="1.2" '
                'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">\n'
                '<office:body><office:spreadsheet><table:table table:name="Sheet1">\n%s'
                '</table:table></office:spreadsheet></office:body></office:document>\n'
                % (OFFICE, TABLE, TEXT, "".join(rows)))


def numpy_reading(table, sep, decimal, skip):
    def real(cell):
        return float(cell.replace(decimal, "."))
    return np.loadtxt(table, delimiter=sep, skiprows=skip, quotechar='"', converters=real, ndmin=2,
                      encoding="utf-8")


def expect(table, sep, decimal, skip, first, out):
    values = numpy_reading(table, sep, decimal, int(skip))
    if first == "1":
        values = values[:, 1:]
    np.savetxt(out, np.rint(values).astype(np.int64), fmt="%d")
    return 0


def cells(fods, table, sep, decimal):
    expected = numpy_reading(table, sep, decimal, 1)
    rows = ET.parse(fods).findall(".//{%s}table-row" % TABLE)
    read = []
    for row in rows:
        found = []
        for cell in row.findall("{%s}table-cell" % TABLE):
            repeat = int(cell.get("{%s}number-columns-repeated" % TABLE, "1"))
            kind = cell.get("{%s}value-type" % OFFICE)
            value = cell.get("{%s}value" % OFFICE)
            found += [(kind, value)] * repeat
        while found and found[-1][0] is None:  # the empty cells after a row
            found.pop()
        read.append(found)
    while read and not read[-1]:
        read.pop()
    if len(read) != len(expected) + 1:
        print("%d rows in LibreOffice, %d in the table" % (len(read), len(expected) + 1))
        return 1
    width = expected.shape[1]
    if len(read[0]) != width or any(kind != "string" for kind, _ in read[0]):
        print("the header row is %r" % (read[0],))
        return 1
    for line, (found, want) in enumerate(zip(read[1:], expected), start=2):
        if len(found) != width:
            print("line %d has %d cells, not %d: %r" % (line, len(found), width, found))
            return 1
        for kind, value in found:
            if kind != "float":
                print("line %d has a cell of %s: %r" % (line, kind, found))
                return 1
        got = np.array([float(value) for _, value in found])
        if not np.array_equal(got, want):
            print("line %d is %r in LibreOffice, %r in numpy" % (line, list(got), list(want)))
            return 1
    return 0


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    sys.exit({"sheet": sheet, "expect": expect, "cells": cells}[command](*args) or 0)
