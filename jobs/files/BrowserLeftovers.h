#pragma once

#include <filesystem>
#include <vector>

namespace corvath::jobs {

// Chromium reserves a download's final name with an empty file at once,
// writes the bytes to "<name>.crdownload" beside it and renames that over the
// empty file only when the last byte is in. So a final name with bytes in it
// is a whole download, whatever copy of it may still be in flight beside it,
// and an empty one is a download still on its way, or what a dead browser
// left of one.
bool isWholeDownload(const std::filesystem::path& file);

// Whether a file of the download folder is a download Chrome is still
// writing (or a dead browser's remains of one).
bool isDownloadInFlight(const std::filesystem::path& file);

// What a browser that died mid-download left in `folder`: every
// "*.crdownload", and the empty file under a final name whose ".crdownload"
// was beside it. Left in place, they would make the browser save the month's
// next copy as "<name> (1).pdf". Only for a folder no live download of ours
// writes into yet; everything else, a whole PDF of an earlier run above all,
// is the user's and stays. Answers what was removed.
std::vector<std::filesystem::path> clearDeadDownloads(const std::filesystem::path& folder);

} // namespace corvath::jobs
