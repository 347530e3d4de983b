#pragma once

#include "jobs/RunContext.h"

namespace corvath::jobs {

// The DRC-03 download run, on the download worker that start_task starts:
// the year's voluntary-payment cases quarter by quarter, each case's
// documents into the API's document folder, then the final label and
// on_close. A document the portal refuses, or whose id cannot be a file
// name, is reported and passed over; other failures end the run by the
// failure policy. Closing the window removes the document being written.
void startDRC3(const RunContext& context);

} // namespace corvath::jobs
