/*
 * Keeps one launch's pair of report files, a workbook and a CSV, up to date. The constructor fixes
 * both paths, and each write then rebuilds the full contents from the rows it is given and
 * replaces the same two files. Nothing is carried over between writes, so the caller must pass all
 * rows so far each time.
 */
#include "jobs/report/ReportFiles.h"

#include "jobs/files/FileNotWritten.h"
#include "jobs/files/FileReplacement.h"
#include "jobs/report/OverviewGrid.h"
#include "jobs/report/ReportCsv.h"
#include "jobs/report/ReportOrder.h"
#include "jobs/report/ReportWorkbook.h"
#include "os/LocalTime.h"
#include "os/Utf8Path.h"

#include <stdexcept>
#include <system_error>

namespace corvath::jobs {

ReportFiles::ReportFiles(std::filesystem::path reportsFolder,
                         std::chrono::system_clock::time_point started) {
    // A folder that already exists is no error here; only a real failure sets the code and ends in
    // the exception.
    std::error_code error;
    std::filesystem::create_directories(reportsFolder, error);
    if (error)
        throw std::runtime_error("The reports folder " + os::printablePath(reportsFolder) +
                                 " cannot be made: " + error.message() + ".");
    const std::string stem = os::localTimeFileStem(started);
    workbook_ = reportsFolder / (stem + ".xlsx");
    csv_ = reportsFolder / (stem + ".csv");
}

void ReportFiles::write(const std::vector<ReportRow>& rows,
                        const std::vector<ClientSummary>& clients,
                        const std::vector<ListedClient>& list) const {
    // The order of these steps matters: the jobs are gathered from the completed client list, and
    // the sort needs both to place a row.
    const std::vector<ListedClient> shown = reportClients(list, rows);
    const std::vector<std::string> jobs = reportJobs(shown, rows);
    const std::vector<ReportRow> sorted = inReportOrder(rows, shown, jobs);
    const OverviewGrid overview =
        overviewGrid(shown, jobs, sorted, clients, std::chrono::system_clock::now());
    // Both are written whole before either replaces its older self, so a
    // failure leaves the pair as it was.
    FileReplacement workbook(workbook_);
    FileReplacement csv(csv_);
    // The bytes go to the temporary file, while workbook_ is passed along as the name that error
    // messages show.
    writeReportWorkbook(workbook.temporary(), workbook_, overview, sorted, clients);
    csv.write(reportCsvText(sorted));
    workbook.putInPlace();
    csv.putInPlace();
}

std::string ReportFiles::listFailureText(const std::exception& failure) const {
    // A FileNotWritten gives its bare reason, which fits into the sentence after the folder; any
    // other exception gives its what().
    const auto* notWritten = dynamic_cast<const FileNotWritten*>(&failure);
    const std::string reason = notWritten ? notWritten->reason() : failure.what();
    return "The report could not be written to " + os::printablePath(workbook_.parent_path()) +
           ": " + reason + "; nothing of the run is lost: the files are in the clients' folders.";
}

} // namespace corvath::jobs
