/*
 * Answers the run's policy questions for the one-client program, mostly with the longest duration
 * there is, so that its waits have no practical end.
 */
#include "jobs/SingleClientPolicy.h"

namespace corvath::jobs {

std::optional<std::string> SingleClientPolicy::monthMissed(int) const {
    return std::nullopt;
}

std::chrono::steady_clock::duration SingleClientPolicy::noProgressLimit() const {
    return std::chrono::steady_clock::duration::max();
}

std::chrono::steady_clock::duration SingleClientPolicy::folderWaitLimit() const {
    return std::chrono::steady_clock::duration::max();
}

// The operator sees "Invalid Final Year Value in config file." and decides.
std::chrono::steady_clock::duration SingleClientPolicy::yearNotOfferedLimit() const {
    return std::chrono::steady_clock::duration::max();
}

const SingleClientPolicy& singleClientPolicy() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const SingleClientPolicy policy;
    return policy;
}

} // namespace corvath::jobs
