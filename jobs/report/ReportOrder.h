#pragma once

#include "jobs/report/ListedClient.h"
#include "jobs/report/ReportRow.h"

#include <string>
#include <vector>

namespace corvath::jobs {

// The clients the report shows, in order: the list's, then any client that
// only the rows name (the one-client program's, whose rows say all there is).
std::vector<ListedClient> reportClients(const std::vector<ListedClient>& list,
                                        const std::vector<ReportRow>& rows);

// The jobs in the order they first come among the clients' jobs, then among
// the rows.
std::vector<std::string> reportJobs(const std::vector<ListedClient>& clients,
                                    const std::vector<ReportRow>& rows);

// The rows as a reader looks for them: by client in the list's order, by job
// in the report's order (a row of the client as a whole before its jobs), by
// period in the financial year's order (a whole job's row after its
// periods), and otherwise in the order they were decided.
std::vector<ReportRow> inReportOrder(std::vector<ReportRow> rows,
                                     const std::vector<ListedClient>& clients,
                                     const std::vector<std::string>& jobs);

} // namespace corvath::jobs
