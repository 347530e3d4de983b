/*
 * Takes the first non-empty one of two environment variables as the folder, so an empty
 * USERPROFILE still falls through to HOME.
 */
#include "os/UserProfile.h"

#include <cstdlib>
#include <string>

namespace corvath::os {

namespace {
std::optional<std::string> nonEmptyVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    // Copied, because a later change to the environment may invalidate the pointer from getenv.
    return std::string(value);
}
} // namespace

std::optional<std::filesystem::path> userProfileFolder() {
    if (auto profile = nonEmptyVariable("USERPROFILE"))
        return std::filesystem::path(*profile);
    if (auto home = nonEmptyVariable("HOME"))
        return std::filesystem::path(*home);
    return std::nullopt;
}

} // namespace corvath::os
