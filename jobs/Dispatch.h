#pragma once

#include "jobs/RunContext.h"

namespace corvath::jobs {

// Opens the dashboard the job starts from and starts its download run on a new
// worker, or reports an invalid job type and closes the program.
void start_task(const RunContext& context);

} // namespace corvath::jobs
