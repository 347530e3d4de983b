#pragma once

#include "jobs/RunContext.h"

namespace corvath::jobs {

// The GSTR-1 download run, on the download worker that start_task starts.
// Ends with on_close once every month is dealt with.
void startGSTR1(const RunContext& context);

} // namespace corvath::jobs
