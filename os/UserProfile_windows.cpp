#include "os/UserProfile.h"

#include "os/Environment.h"
#include "os/Utf8Path.h"

namespace corvath::os {

std::optional<std::filesystem::path> userProfileFolder() {
    // Through the wide environment, so a profile folder with letters outside
    // the ANSI code page stays intact.
    const auto value = environmentVariable("USERPROFILE");
    if (!value || value->empty())
        return std::nullopt;
    return pathFromUtf8(*value);
}

} // namespace corvath::os
