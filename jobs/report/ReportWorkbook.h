#pragma once

#include "jobs/report/ReportRow.h"

#include <filesystem>
#include <vector>

namespace corvath::jobs {

// Writes the workbook of the report to `file`: a sheet "Periods" with a row
// per ReportRow and a sheet "Clients" with a row per client and its counts
// of each status. Text always goes in as text, never as a formula. Throws
// std::runtime_error naming `shownName` and the reason.
void writeReportWorkbook(const std::filesystem::path& file, const std::filesystem::path& shownName,
                         const std::vector<ReportRow>& rows,
                         const std::vector<ClientSummary>& clients);

} // namespace corvath::jobs
