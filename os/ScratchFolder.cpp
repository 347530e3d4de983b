/*
 * Checks and prepares what starting a program needs: one function rejects a folder given as the
 * executable, the other creates a new, randomly named folder under the system's temporary one.
 * Both report failure as ProcessStartError.
 */
#include "os/ChildProcess.h"

#include <random>
#include <system_error>

#include "os/Utf8Path.h"

namespace corvath::os {

void throwIfFolder(const std::filesystem::path& executable) {
    // A path that cannot be examined counts as no folder here and passes without an exception.
    std::error_code ignored;
    if (std::filesystem::is_directory(executable, ignored))
        throw ProcessStartError("cannot start " + printablePath(executable) +
                                ": it is a folder, not a program file");
}

std::filesystem::path makeScratchFolder(const std::string& prefix) {
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path(error);
    if (error)
        throw ProcessStartError("no temporary folder: " + error.message());
    std::random_device random;
    // Short: Chrome's socket path inside it must stay within 107 bytes.
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // create_directory answers false without an error when the folder already exists; only then is
    // another name tried. A real error ends the loop at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string name = prefix + "-";
        // The array's size includes its closing NUL, so 37 - 1 leaves the indexes 0 to 35.
        for (int i = 0; i < 10; ++i)
            name += letters[random() % (sizeof letters - 1)];
        const auto folder = base / name;
        if (std::filesystem::create_directory(folder, error)) {
            // It will hold a browser profile with the portal's session cookies.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            return folder;
        }
        if (error)
            break;
    }
    throw ProcessStartError("cannot create a folder in " + base.string() +
                            (error ? ": " + error.message() : std::string()));
}

} // namespace corvath::os
