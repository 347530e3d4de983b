/*
 * Walks the colon-separated entries of PATH from left to right and returns the first regular file
 * this process may execute.
 */
#include "os/ExecutableSearch.h"

#include <cstdlib>

#include <unistd.h>

namespace corvath::os {

std::optional<std::filesystem::path> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty() || name.find('/') != std::string::npos)
        return std::nullopt;
    const std::string folders(path);
    size_t start = 0;
    // With "/a:/b" the entries start at 0 and 3; the last one ends at 5, so start becomes 6 and
    // the loop stops.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // An empty entry would mean the working folder; never search there.
        if (!folder.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            // With an error code, a folder that cannot be read counts as no match instead of
            // throwing.
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace corvath::os
