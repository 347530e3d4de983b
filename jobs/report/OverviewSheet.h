#pragma once

#include "jobs/report/OverviewGrid.h"
#include "jobs/report/WorkbookWriter.h"

namespace corvath::jobs {

// The sheet "Overview": a heading row of job names over their blocks, a row
// of period headings, a line per client whose cells are coloured by status,
// and the colours' legend below.
void writeOverviewSheet(WorkbookWriter& writer, const OverviewGrid& grid);

} // namespace corvath::jobs
