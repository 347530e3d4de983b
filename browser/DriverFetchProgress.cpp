/*
 * Turns a fetch's progress into the line the user reads: the stage picks the sentence, and while
 * fetching, a known percentage is preferred to the byte count.
 */
#include "browser/DriverFetchProgress.h"

#include "browser/DriverIndex.h"

#include <cstdio>

namespace corvath::browser {

namespace {

// Counts decimal megabytes, so 3200000 bytes read "3.2 MB"; even the largest 64-bit count takes 18
// characters and fits the buffer.
std::string megabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

} // namespace

std::string statusText(const DriverFetchProgress& progress) {
    using Stage = DriverFetchProgress::Stage;
    switch (progress.stage) {
    case Stage::waitingForOtherFetch:
        return "Another Corvath is fetching ChromeDriver " + majorOf(progress.version) +
               " \u2026 this one takes it when it is done.";
    case Stage::replacingDamaged:
        return "The cached ChromeDriver " + progress.version + " does not work (" + progress.why +
               "); fetching it again \u2026";
    case Stage::ready:
        return "Starting Chrome\u2026";
    case Stage::fetching:
        break;
    }
    std::string text = "Fetching ChromeDriver " + progress.version + " \u2026";
    // A percentage of 0 is shown too, as a negative one marks it unknown; with no bytes yet
    // either, the text ends at the ellipsis.
    if (progress.percent >= 0)
        text += " " + std::to_string(progress.percent) + "%";
    else if (progress.bytes > 0)
        text += " " + megabytes(progress.bytes);
    return text;
}

} // namespace corvath::browser
