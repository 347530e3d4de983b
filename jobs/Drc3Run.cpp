#include "jobs/Drc3Run.h"

namespace corvath::jobs {

// Until this run exists the job must say so plainly, never pretend to have
// downloaded anything.
void startDRC3(const RunContext& context) {
    const std::string text = "The DRC-03 download is not available yet.";
    context.status->processing(text);
    context.status->debug(text);
}

} // namespace corvath::jobs
