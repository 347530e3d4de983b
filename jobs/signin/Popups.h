#pragma once

#include "jobs/RunContext.h"

namespace corvath::jobs {

// The pop-ups the portal lays over the welcome page after sign-in, cleared in
// order: the core-table pop-up by Escape until it is hidden, then the two
// link pop-ups by their second link. A pop-up that is not there ends its step
// after one find.
void dismissPopups(const RunContext& context);

void dismissCoreTablePopup(const RunContext& context);
void dismissAadhaarPopup(const RunContext& context);
void dismissContactNumberPopup(const RunContext& context);

} // namespace corvath::jobs
