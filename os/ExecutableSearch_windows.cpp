#include "os/ExecutableSearch.h"

#include "os/Environment.h"
#include "os/Utf8Path.h"

#include <system_error>

namespace corvath::os {

namespace {

bool isFile(const std::filesystem::path& candidate) {
    std::error_code ec;
    return std::filesystem::is_regular_file(candidate, ec);
}

} // namespace

// Only the folders of PATH: SearchPathW would also look in the working
// folder and the program's own folder, where anyone may have put a file of
// that name.
std::optional<std::filesystem::path> findOnPath(const std::string& name) {
    const auto path = environmentVariable("PATH");
    if (!path || name.empty() || name.find_first_of("/\\:") != std::string::npos)
        return std::nullopt;
    const std::filesystem::path file = pathFromUtf8(name);
    const bool hasExtension = file.has_extension();
    std::size_t start = 0;
    while (start <= path->size()) {
        std::size_t end = path->find(';', start);
        if (end == std::string::npos)
            end = path->size();
        std::string folder = path->substr(start, end - start);
        // A folder with a ';' in its name is written in quotes.
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
            folder = folder.substr(1, folder.size() - 2);
        // An empty entry, like a relative one, would mean the working folder.
        if (!folder.empty() && pathFromUtf8(folder).is_absolute()) {
            const std::filesystem::path base = pathFromUtf8(folder) / file;
            std::filesystem::path candidate = base;
            if (!hasExtension)
                candidate += L".exe";
            if (isFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace corvath::os
