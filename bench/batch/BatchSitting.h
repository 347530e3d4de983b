#pragma once

#include "bench/batch/ProcessTreeSampler.h"
#include "jobs/batch/BatchRun.h"

#include <nlohmann/json.hpp>

#include <string>

namespace corvath::bench {

struct SittingResult {
    // From BatchRun::run() called to its return.
    double seconds = 0;
    std::string summary;
    int pdfs = 0;
    TreeUsage usage;
};

// One list in this process against a fresh local portal serving `scenario`,
// in headless Chromium (the users' default) with a fresh profile home: an
// operator answers each captcha the moment it comes to the front. The
// process tree (this process, its ChromeDrivers and browsers; not the
// portal) is sampled throughout.
SittingResult runSitting(const nlohmann::json& scenario, const std::string& clientsText,
                         const jobs::batch::BatchSettings& settings);

// Makes this process the reaper of its orphaned descendants, so the
// sampling finds all of them; once, before the first sitting.
void adoptOrphans();

} // namespace corvath::bench
