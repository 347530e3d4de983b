#pragma once

#include "jobs/RunContext.h"

#include <string>

namespace corvath::jobs {

// What both GSTR runs make sure of before their first click.

// A year that lies wholly ahead (a typo such as 2032-33) would drop every
// month as not begun and end as if all were done. Says so in the status line,
// the log and an error box and closes, as a bad year of the DRC-03 run does;
// false then, and the run must not go on.
bool yearHasBegun(const RunContext& context);

// Waits, saying why, until the download folder of `returnType` can take the
// files, then clears what a browser that died mid-download left there: this
// run's browser has downloaded nothing yet, so no live download owns any of
// it. `runningText` is the run's status line, shown again after a wait.
void prepareDownloadFolder(const RunContext& context, const std::string& returnType,
                           const std::string& runningText);

} // namespace corvath::jobs
