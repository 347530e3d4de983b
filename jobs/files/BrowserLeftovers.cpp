/*
 * Tells finished downloads from partial ones and clears what a dead browser left. File system
 * errors arrive as codes, so a folder that cannot be opened gives an empty answer.
 */
#include "jobs/files/BrowserLeftovers.h"

namespace corvath::jobs {

namespace {
constexpr const char* kInFlightSuffix = ".crdownload";
}

bool isWholeDownload(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    const auto size = std::filesystem::file_size(file, error);
    // On failure file_size answers the largest value, which would pass for a full file without the
    // error check.
    return !error && size > 0;
}

bool isDownloadInFlight(const std::filesystem::path& file) {
    return file.extension() == kInFlightSuffix;
}

std::vector<std::filesystem::path> clearDeadDownloads(const std::filesystem::path& folder) {
    // Gathered first, as removing files during the walk could disturb it.
    std::vector<std::filesystem::path> inFlight;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (isDownloadInFlight(it->path()) && it->is_regular_file(error))
            inFlight.push_back(it->path());
    }
    std::vector<std::filesystem::path> removed;
    for (const auto& partial : inFlight) {
        // "<name>.pdf.crdownload" reserved "<name>.pdf"; "Unconfirmed
        // 123.crdownload" reserved nothing that can be told.
        auto reserved = partial;
        // Drops the last extension: "a.pdf.crdownload" gives "a.pdf", while "Unconfirmed 123" has
        // none left and is passed over below.
        reserved.replace_extension();
        std::error_code failure;
        if (reserved.has_extension() && std::filesystem::is_regular_file(reserved, failure) &&
            std::filesystem::file_size(reserved, failure) == 0 && !failure &&
            std::filesystem::remove(reserved, failure))
            removed.push_back(reserved);
        // The partial goes after the empty file, whose only mark as a leftover it is.
        if (std::filesystem::remove(partial, failure))
            removed.push_back(partial);
    }
    return removed;
}

} // namespace corvath::jobs
