#pragma once

#include "jobs/RunContext.h"

namespace corvath::jobs {

// The DRC-03 download run, on the download worker that start_task starts.
void startDRC3(const RunContext& context);

} // namespace corvath::jobs
