/*
 * Names the two files of a launch's report, a workbook and a CSV, and writes them. The constructor
 * makes the folder and fixes both paths, so each later write goes to the same pair. Each write
 * prepares both files under temporary names before putting them in place.
 */
#include "jobs/batch/BatchReport.h"

#include "jobs/batch/FileReplacement.h"
#include "jobs/batch/LocalTime.h"
#include "jobs/batch/ReportCsv.h"
#include "jobs/batch/ReportWorkbook.h"
#include "os/Utf8Path.h"

#include <stdexcept>
#include <system_error>

namespace corvath::jobs::batch {

const char* statusWords(PeriodStatus status) {
    switch (status) {
    case PeriodStatus::Downloaded:
        return "downloaded";
    case PeriodStatus::AlreadyThere:
        return "already there";
    case PeriodStatus::NotFiled:
        return "not filed";
    case PeriodStatus::NotBegun:
        return "not begun";
    case PeriodStatus::NoReturn:
        return "no return for the period";
    case PeriodStatus::NotArrived:
        return "not arrived";
    case PeriodStatus::RefusedByPortal:
        return "refused by the portal";
    case PeriodStatus::Failed:
        return "failed";
    case PeriodStatus::NotRun:
        return "not run";
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets a
    // compiler warn about a status added without words.
    return "failed";
}

ReportFiles::ReportFiles(std::filesystem::path reportsFolder,
                         std::chrono::system_clock::time_point started) {
    // With an error_code the call does not throw for a file system error, so the message can name
    // the folder. A folder that already exists is no error.
    std::error_code error;
    std::filesystem::create_directories(reportsFolder, error);
    if (error)
        throw std::runtime_error("The reports folder " + os::printablePath(reportsFolder) +
                                 " cannot be made: " + error.message() + ".");
    const std::string stem = localTimeFileStem(started);
    workbook_ = reportsFolder / (stem + ".xlsx");
    csv_ = reportsFolder / (stem + ".csv");
}

void ReportFiles::write(const std::vector<ReportRow>& rows,
                        const std::vector<ClientSummary>& clients) const {
    // Both are written whole before either replaces its older self, so a
    // failure leaves the pair as it was.
    FileReplacement workbook(workbook_);
    FileReplacement csv(csv_);
    writeReportWorkbook(workbook.temporary(), workbook_, rows, clients);
    csv.write(reportCsvText(rows));
    workbook.putInPlace();
    csv.putInPlace();
}

} // namespace corvath::jobs::batch
