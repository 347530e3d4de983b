#pragma once

#include "os/CancelToken.h"

namespace corvath::jobs {

// The program's one cancellation lives below the browser and the portal, so
// that their waits end with the jobs'; the jobs keep their names for it.
using CancelToken = os::CancelToken;
using Cancelled = os::Cancelled;

// Ends a download run quietly, with no message and no trace, where the steps
// say the run just stops (a quarter the dashboard does not offer). Not a
// std::exception for the same reason as Cancelled.
class RunEnded {};

} // namespace corvath::jobs
