#pragma once

#include <nlohmann/json.hpp>

#include <vector>

namespace corvath::jobs {

// A month with many documents comes in parts: the first reply to
// getGSTR2B_data holds `fc`, the count of parts, and each part is asked for
// again with file_num 1 to fc.

// The count of parts the reply announces; 1 for a whole statement. Throws
// PortalError for the portal's error envelope, NotAStatement for a count
// that is no whole number from 1 up.
int gstr2bPartCount(const nlohmann::json& firstReply);

// One statement from the parts' replies, in file_num order, as if the portal
// had sent it whole: only the portal's own members (so the portal's offline
// tools still read it), each section's suppliers and documents in order, a
// supplier split between parts joined again, and no `fc`. An envelope when
// the first part came in one, else the bare statement.
//
// Throws NotAStatement for a part without `docdata` or for a count of parts
// other than the one announced, PortalError for an error envelope.
nlohmann::json mergeGstr2bParts(const std::vector<nlohmann::json>& parts);

} // namespace corvath::jobs
