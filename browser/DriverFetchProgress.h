#pragma once

#include <cstdint>
#include <string>

namespace corvath::browser {

// How getting a driver goes, for the status line.
struct DriverFetchProgress {
    enum class Stage {
        // Another program, or window, holds the cache's lock: most likely
        // fetching the same driver, which this one then takes.
        waitingForOtherFetch,
        // A cached driver failed its check and was moved aside; `why` says
        // how it failed. The fetch of a new one comes next.
        replacingDamaged,
        fetching,
        // The driver is in place; Chrome starts next.
        ready,
    };
    Stage stage = Stage::fetching;
    // The driver's version; while waiting, Chrome's.
    std::string version;
    int percent = -1;       // 0 to 100; -1 while the size is not known
    std::int64_t bytes = 0; // received so far
    std::string why;
};

// The status line's words for it: "Fetching ChromeDriver 131.0.6778.204 … 43%",
// or "… 3.2 MB" while the size is not known, "Starting Chrome…" once the
// driver is in place.
std::string statusText(const DriverFetchProgress& progress);

} // namespace corvath::browser
