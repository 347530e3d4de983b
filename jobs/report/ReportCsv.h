#pragma once

#include "jobs/report/ReportRow.h"

#include <string>
#include <vector>

namespace corvath::jobs {

// The period rows as a spreadsheet opens a CSV file: UTF-8 with a
// byte-order mark, CR LF, fields quoted when they hold a comma, a quote or a
// line break. A text that a spreadsheet would take for a formula gets a
// leading apostrophe.
std::string reportCsvText(const std::vector<ReportRow>& rows);

} // namespace corvath::jobs
