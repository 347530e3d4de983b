#pragma once

#include "jobs/report/OverviewGrid.h"
#include "jobs/report/ReportRow.h"

#include <filesystem>
#include <vector>

namespace corvath::jobs {

// Writes the workbook of the report to `file`: first the sheet "Overview"
// (OverviewSheet), then a sheet "Periods" with a row per ReportRow in the
// order given and a sheet "Clients" with a row per client and its counts of
// each status. Text always goes in as text, never as a formula. Throws
// std::runtime_error naming `shownName` and the reason.
void writeReportWorkbook(const std::filesystem::path& file, const std::filesystem::path& shownName,
                         const OverviewGrid& overview, const std::vector<ReportRow>& rows,
                         const std::vector<ClientSummary>& clients);

} // namespace corvath::jobs
