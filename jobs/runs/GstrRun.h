#pragma once

#include "jobs/RunContext.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <string>

namespace corvath::jobs {

// What a month's role status says about the run's return.
struct ReturnStatus {
    bool found = false;      // a record of the return was met
    bool fillStatus = false; // it was filed
    // The portal names the PDF "IFF_..." instead of after the return.
    bool isSubType = false;
};

// What the GSTR-1 and GSTR-3B runs do their own way; the month's procedure
// and the run around it are the same for both.
struct GstrRun {
    // "GSTR1": the download folder "GSTR1_PDF", the file names and the log
    // line "GSTR1 Not found for <month>!".
    std::string returnType;
    // The status line while the run works, and once every month is dealt with.
    std::string runningText;
    std::string finishedText;
    // Logged right after the first status line, when there is one.
    std::string startedLine;
    // The months of a whole year, in the order the run works them.
    const std::array<std::string, 12>& monthOrder;
    std::function<ReturnStatus(const nlohmann::ordered_json& users)> readRoleStatus;
    // From the dashboard's result page to the return's PDF asked for.
    std::function<void(const RunContext& context, const std::string& month)> downloadMonth;
};

// The whole run: the status line, the login month and year checked, the
// download folder made ready, every pending month dealt with (its search on
// the dashboard, its role status, the download and the look for its file,
// back to the dashboard), then the downloads in flight waited for and the
// program closed.
void runGstr(const RunContext& context, const GstrRun& run);

} // namespace corvath::jobs
