#pragma once

#include <string>
#include <vector>

namespace corvath::jobs {

// One cell of a table as the spreadsheet shows it.
struct SheetCell {
    // The text the user sees: "12345678" for a whole number, "TRUE" for a
    // yes/no cell, a date in the words of its own format.
    std::string text;
    // A date whose shown text depends on the computer that shows it (the
    // system's short date, a time); `text` then holds it as 2023-04-01.
    bool dateWithoutFixedText = false;
};

// One row of a table, from a CSV text or a workbook's sheet.
struct SheetRow {
    // The row number the spreadsheet shows.
    int row = 0;
    // From the first column on; a cell the row skips is empty.
    std::vector<SheetCell> cells;
    // Why the row could not be read to its end, in words; empty when it was.
    std::string cutShort;
};

} // namespace corvath::jobs
