#pragma once

#include "jobs/statements/StatementFiles.h"
#include "jobs/statements/StatementRow.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::jobs {

// A month handed to a year's workbook that does not belong in it: another
// financial year, another GSTIN, or a month given twice.
class MonthOutsideWorkbook : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// A financial year of one GSTIN's GSTR-2B (or GSTR-2A) as one Excel
// workbook, GSTR2B_<GSTIN>_<YYYY-YY>.xlsx in `folder`:
// - "Summary": per month and section, the credit by tax head, available and
//   not available (GSTR-2A: all of it), summed exactly from the rows, a
//   credit note counting against it;
// - a sheet per section that holds rows, headed as in the portal's own Excel
//   download, a Month column first, a row per rate line, amounts as numbers
//   with two decimals, dates as dates;
// - "Suppliers": per supplier GSTIN its documents and totals.
// Rows are streamed (constant memory), so a year of any size costs the
// memory of its statements alone.
class StatementWorkbook {
  public:
    // Throws PeriodError for a GSTIN or year that gives no file name.
    StatementWorkbook(const std::filesystem::path& folder, StatementKind kind, std::string gstin,
                      const std::string& financialYear);

    const std::filesystem::path& file() const { return file_; }

    // Writes the months (in any order; the workbook runs April to March)
    // under a temporary name and only then replaces the file: whole or not
    // at all. Throws MonthOutsideWorkbook before anything is written, or
    // std::runtime_error naming the file when it cannot be written.
    void write(const std::vector<StatementMonth>& months) const;

  private:
    std::vector<const StatementMonth*> yearOrder(const std::vector<StatementMonth>& months) const;

    StatementKind kind_;
    std::string gstin_;
    std::string financialYear_;
    std::filesystem::path file_;
};

} // namespace corvath::jobs
