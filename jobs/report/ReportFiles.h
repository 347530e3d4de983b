#pragma once

#include "jobs/report/ListedClient.h"
#include "jobs/report/ReportRow.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace corvath::jobs {

// The report of one launch: "reports/<date>_<time>.xlsx" in the data folder
// (a sheet "Overview" with a line per client and a coloured cell per period
// of each job, a sheet "Periods" with a row per client, job and period, and
// a sheet "Clients" with a row per client), and the same period rows as a
// CSV file beside it. The rows go in the list's order of clients and the
// financial year's order of periods, whatever order they were decided in.
// Each write replaces both files whole: a reader, a crash or a close never
// sees half a report.
class ReportFiles {
  public:
    // Names the files after `started` (local time, "2026-12-17_203105");
    // makes the folder when it is missing.
    ReportFiles(std::filesystem::path reportsFolder, std::chrono::system_clock::time_point started);

    const std::filesystem::path& workbook() const { return workbook_; }
    const std::filesystem::path& csv() const { return csv_; }

    // Writes everything known so far: `clients` are those that have ended,
    // `list` the list's clients in its order (none: the clients as the rows
    // name them). Throws FileNotWritten when a file cannot be written; what
    // was there stays.
    void write(const std::vector<ReportRow>& rows, const std::vector<ClientSummary>& clients,
               const std::vector<ListedClient>& list = {}) const;

    // What a failed write means for a list's user, in one sentence: "The
    // report could not be written to <folder>: <why>; nothing of the run is
    // lost: the files are in the clients' folders."
    std::string listFailureText(const std::exception& failure) const;

  private:
    std::filesystem::path workbook_;
    std::filesystem::path csv_;
};

} // namespace corvath::jobs
