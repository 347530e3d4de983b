#pragma once

#include "jobs/RunContext.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace corvath::jobs {

// The ten looks for a month's PDF, a second apart, the tenth miss waiting its
// second too. On a hit `onFound` runs (the month's points and its removal)
// before "found file!" is logged. True when the file was there.
bool pollForFile(const RunContext& context, const std::function<bool()>& lookForFile,
                 const std::function<void()>& onFound);

// A GSTIN goes into a file name; anything but letters and digits would let the
// portal's answer choose another path. Throws std::runtime_error otherwise.
std::string gstinOf(const nlohmann::ordered_json& profile);

// Chrome writes a download under a ".crdownload" name and renames it once the
// last byte is in. Quitting the browser before then leaves the partial file
// behind, so the run waits, a bounded while, until the folder has been free
// of such files for a moment.
void waitForDownloadsInFlight(const RunContext& context, const std::filesystem::path& folder);

} // namespace corvath::jobs
