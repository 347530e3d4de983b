/*
 * Spells a limit in whole minutes when no seconds are left over, otherwise in seconds: 120 gives
 * "2 minutes", 90 gives "90 seconds".
 */
#include "jobs/DurationInWords.h"

namespace corvath::jobs {

std::string durationInWords(std::chrono::steady_clock::duration duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return seconds % 60 == 0 ? std::to_string(seconds / 60) + " minutes"
                             : std::to_string(seconds) + " seconds";
}

} // namespace corvath::jobs
