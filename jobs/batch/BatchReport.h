#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvath::jobs::batch {

// What became of one period (a month of a GSTR run, a case document of the
// DRC-03 run) or of a client that never ran.
enum class PeriodStatus {
    Downloaded,
    AlreadyThere,
    NotFiled,
    NotBegun,
    NoReturn,
    NotArrived,
    RefusedByPortal,
    Failed,
    NotRun,
};

// "downloaded", "already there", "not filed", "not begun", "no return for
// the period", "not arrived", "refused by the portal", "failed", "not run".
const char* statusWords(PeriodStatus status);

struct ReportRow {
    std::string client;
    std::string gstin;
    // "gstr1", "gstr3b", "drc3"; empty for a client that never ran.
    std::string job;
    std::string year;
    // A month name ("April"), a case document's id, or empty.
    std::string period;
    PeriodStatus status = PeriodStatus::Failed;
    // The file's name in the client's folder, when there is one.
    std::string file;
    std::optional<std::uintmax_t> size;
    // Local time the row was decided.
    std::chrono::system_clock::time_point time;
    std::string reason;
};

// One line of the summary sheet: how the client's sitting ended as a whole.
struct ClientSummary {
    std::string client;
    std::string gstin;
    // "complete", "credentials refused", "password expired", "portal error",
    // "failed", "not run", "stopped" (a close in the middle), ...
    std::string outcome;
    std::string reason;
};

// The report of one launch: "reports/<date>_<time>.xlsx" in the data folder
// (a sheet "Periods" with a row per client, job and period, and a sheet
// "Clients" with a row per client), and the same period rows as a CSV file
// beside it. Each write replaces both files whole: a reader, a crash or a
// close never sees half a report.
class ReportFiles {
  public:
    // Names the files after `started` (local time, "2026-12-17_203105");
    // makes the folder when it is missing.
    ReportFiles(std::filesystem::path reportsFolder, std::chrono::system_clock::time_point started);

    const std::filesystem::path& workbook() const { return workbook_; }
    const std::filesystem::path& csv() const { return csv_; }

    // Writes everything known so far. Throws std::runtime_error with the
    // reason in words when a file cannot be written; what was there stays.
    void write(const std::vector<ReportRow>& rows, const std::vector<ClientSummary>& clients) const;

  private:
    std::filesystem::path workbook_;
    std::filesystem::path csv_;
};

} // namespace corvath::jobs::batch
