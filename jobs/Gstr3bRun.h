#pragma once

#include "jobs/RunContext.h"

namespace corvath::jobs {

// The GSTR-3B download run, on the download worker that start_task starts.
void startGSTR3B(const RunContext& context);

} // namespace corvath::jobs
