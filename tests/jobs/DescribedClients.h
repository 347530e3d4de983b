#pragma once

#include "jobs/batch/ClientsFile.h"

#include <string>
#include <vector>

namespace corvath::jobs::batch {

// A client as one line, so a table of files can say what each must give.
inline std::string described(const ClientRow& client) {
    std::string jobs;
    for (const auto& job : client.jobs)
        jobs += (jobs.empty() ? "" : " ") + job;
    return "row " + std::to_string(client.row) + "|" + client.label + "|" + client.username + "|" +
           client.password + "|" + jobs + "|" + client.financialYear + "|" +
           client.month.value_or("(year)");
}

// The clients, then the rejected rows with their reasons.
inline std::vector<std::string> described(const ClientsList& list) {
    std::vector<std::string> lines;
    for (const auto& client : list.clients)
        lines.push_back(described(client));
    for (const auto& rejected : list.rejected)
        lines.push_back("rejected " + rejected.reason);
    return lines;
}

} // namespace corvath::jobs::batch
