#!/usr/bin/env python3
"""Prints a report workbook as JSON, as openpyxl reads it: for each sheet its
frozen cell, its filter range, its merged ranges, its column widths and its
cells with their types and solid fill colours, so the tests check the
workbook with a reader other than the library that wrote it."""

import datetime
import json
import sys

import openpyxl


def cell_json(cell):
    out = value_json(cell)
    if cell.fill is not None and cell.fill.fill_type == "solid":
        out["fill"] = str(cell.fill.fgColor.rgb)[-6:]
    return out


def value_json(cell):
    value = cell.value
    if cell.data_type == "f":
        return {"type": "formula", "value": str(value)}
    if value is None:
        return {"type": "empty"}
    if isinstance(value, datetime.datetime):
        # The serial number's last microseconds are rounding noise.
        value = (value + datetime.timedelta(milliseconds=500)).replace(microsecond=0)
        return {"type": "datetime", "value": value.isoformat(sep=" "),
                "format": cell.number_format}
    if isinstance(value, bool):
        return {"type": "bool", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "text", "value": value}
    return {"type": type(value).__name__, "value": str(value)}


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    out = {"sheets": book.sheetnames}
    for sheet in book.worksheets:
        out[sheet.title] = {
            "frozen": sheet.freeze_panes,
            "autofilter": sheet.auto_filter.ref,
            "merged": sorted(str(cells) for cells in sheet.merged_cells.ranges),
            "widths": {letter: dimension.width
                       for letter, dimension in sheet.column_dimensions.items()},
            "rows": [[cell_json(cell) for cell in row] for row in sheet.iter_rows()],
        }
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
