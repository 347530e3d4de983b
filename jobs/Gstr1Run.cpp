#include "jobs/Gstr1Run.h"

namespace corvath::jobs {

// Until this run exists the job must say so plainly, never pretend to have
// downloaded anything.
void startGSTR1(const RunContext& context) {
    const std::string text = "The GSTR-1 download is not available yet.";
    context.status->processing(text);
    context.status->debug(text);
}

} // namespace corvath::jobs
