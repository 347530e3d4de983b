#pragma once

#include "jobs/statements/StatementRow.h"

#include <nlohmann/json.hpp>

#include <string>

namespace corvath::jobs {

// A month's GSTR-2A comes from three operations, one per section. Each reply
// is the portal's envelope (the section under `data`) or the section itself;
// null for a section not asked for.
struct Gstr2aReplies {
    nlohmann::json b2b;
    nlohmann::json b2ba;
    // Credit and debit notes; their rows are Cdnr rows.
    nlohmann::json cdn;
};

// One month's GSTR-2A as rows: a row per rate line, in the replies' order
// (b2b, b2ba, then notes). The replies carry no period, so it is given.
//
// Throws StatementNotGenerated or PortalError for an error envelope,
// NotAStatement for a section that is not a list, NotANumber for an amount
// that cannot be read.
StatementMonth readGstr2aMonth(const std::string& gstin, const std::string& period,
                               const Gstr2aReplies& replies);

} // namespace corvath::jobs
