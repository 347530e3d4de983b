/*
 * Turns a month's visit count into a verdict: with the default bound of 3, visit 2 yields none and
 * visit 3 the words.
 */
#include "jobs/ListPolicy.h"

namespace corvath::jobs {

std::optional<std::string> ListPolicy::monthMissed(int visits) const {
    if (visits < bounds_.visitsPerMonth)
        return std::nullopt;
    return "no file after " + std::to_string(bounds_.visitsPerMonth) + " visits of the return page";
}

} // namespace corvath::jobs
