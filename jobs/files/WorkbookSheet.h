#pragma once

#include "jobs/files/SheetRow.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvath::jobs {

// Whether the file is to be read as an Excel workbook rather than as CSV
// text: its content is a zip archive or an old Excel's compound file, or its
// name ends like a workbook's (a text under such a name is a bad workbook,
// not a list to guess at).
bool isWorkbookFile(const std::string& bytes, const std::filesystem::path& file);

// The rows of a workbook's first sheet (the first in its tab order, found
// through the workbook's relationships), each cell as Excel shows it; blank
// rows are left out, and row numbers are the sheet's. `fileName` is the
// name the messages give the file. Throws WorkbookError for a file that is
// not a workbook this program reads: not a zip, cut short, without a sheet,
// protected with a password, an old Excel's .xls.
std::vector<SheetRow> readFirstSheet(std::string bytes, const std::string& fileName);

} // namespace corvath::jobs
