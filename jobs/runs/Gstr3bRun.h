#pragma once

#include "jobs/RunContext.h"

namespace corvath::jobs {

// The GSTR-3B download run, on the download worker that start_task starts.
// Ends with on_close once every month is dealt with; throws RunEnded, leaving
// the window and the browser as they are, when a result page has no GSTR-3B
// tile to click.
void startGSTR3B(const RunContext& context);

// Clicks the button of the return page's status-table pop-up when the pop-up
// is displayed. A failed find is printed and ends the check; later failures
// go to the caller.
void checkForSummaryPopup(const RunContext& context);

} // namespace corvath::jobs
