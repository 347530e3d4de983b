#pragma once

#include "jobs/statements/StatementRow.h"

#include <nlohmann/json.hpp>

namespace corvath::jobs {

// One month's GSTR-2B from the portal's reply to getGSTR2B_data: the
// envelope with the statement under `data`, or the statement itself. A row
// per rate line of every invoice and note, a row per ISD document and bill of
// entry, in the statement's order. A section that is absent is empty.
//
// Throws StatementNotGenerated or PortalError for the portal's error
// envelope, NotAStatement for a reply without `docdata` (a month that comes
// in parts is one: see Gstr2bParts.h), NotANumber for an amount that cannot
// be read.
StatementMonth readGstr2bMonth(const nlohmann::json& reply);

} // namespace corvath::jobs
