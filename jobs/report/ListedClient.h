#pragma once

#include <string>
#include <vector>

namespace corvath::jobs {

// A client as the report's overview lays it out: one line per client, in the
// list's order, with a cell for each period the client asked for.
struct ListedClient {
    std::string client;
    std::string year;
    // "gstr1", "gstr3b", "drc3" in the order of the client's jobs cell;
    // empty when they are not known (a row of the list that was refused),
    // which shows the client under every job of the report.
    std::vector<std::string> jobs;
    // The months asked for, English names in any letter case; empty for the
    // whole year.
    std::vector<std::string> months;
    // Known only from the report's rows (the one-client program): the
    // periods asked for are the ones that have rows.
    bool fromRows = false;
};

} // namespace corvath::jobs
