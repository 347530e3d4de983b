#!/usr/bin/env python3
"""Writes a workbook with openpyxl from a JSON description, so the clients
list's tests read a workbook that a writer other than Excel's own made:

    {"sheets": [{"title": "Clients",
                 "rows": {"1": ["client", "username", ...], "4": [...]}}]}

A cell is a text, a number, a boolean, null for a cell left out, or
{"date": "2023-04-01", "format": "mmmm"} for a date shown in that format."""

import datetime
import json
import sys

import openpyxl


def main():
    with open(sys.argv[1], encoding="utf-8") as description_file:
        description = json.load(description_file)
    book = openpyxl.Workbook()
    book.remove(book.active)
    for sheet_description in description["sheets"]:
        sheet = book.create_sheet(sheet_description["title"])
        for row, values in sheet_description["rows"].items():
            for column, value in enumerate(values, 1):
                if value is None:
                    continue
                cell = sheet.cell(row=int(row), column=column)
                if isinstance(value, dict):
                    cell.value = datetime.date.fromisoformat(value["date"])
                    cell.number_format = value["format"]
                else:
                    cell.value = value
    book.save(sys.argv[2])


if __name__ == "__main__":
    main()
