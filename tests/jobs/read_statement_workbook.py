#!/usr/bin/env python3
"""Prints a statement workbook as JSON, as openpyxl reads it: its sheet names,
whether it has a shared strings part, and for each sheet its frozen cell, its
filter range and its cells, each with its type, value and number format, so
the tests check the workbook with a reader other than the library that wrote
it."""

import datetime
import json
import sys
import zipfile

import openpyxl


def cell_json(cell):
    value = cell.value
    if value is None:
        return {"type": "empty"}
    if isinstance(value, datetime.datetime):
        # A day is written as a whole serial number; anything after midnight
        # would be a time that does not belong there.
        shown = value.date().isoformat() if value.time() == datetime.time() else value.isoformat()
        return {"type": "date", "value": shown, "format": cell.number_format}
    if isinstance(value, bool):
        return {"type": "bool", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value, "format": cell.number_format}
    if isinstance(value, str):
        return {"type": "text", "value": value}
    return {"type": type(value).__name__, "value": str(value)}


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    # Rows streamed by libxlsxwriter carry their texts inline; a workbook
    # that kept its rows until the end shares them in one part instead.
    with zipfile.ZipFile(sys.argv[1]) as parts:
        shared = "xl/sharedStrings.xml" in parts.namelist()
    out = {"sheets": book.sheetnames, "sharedStrings": shared}
    for sheet in book.worksheets:
        out[sheet.title] = {
            "frozen": sheet.freeze_panes,
            "autofilter": sheet.auto_filter.ref,
            "rows": [[cell_json(cell) for cell in row] for row in sheet.iter_rows()],
        }
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
