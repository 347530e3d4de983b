#pragma once

#include <filesystem>
#include <optional>

namespace corvath::os {

// The folder that holds the user's own files: USERPROFILE on Windows. Linux
// has no such variable, so HOME stands in when USERPROFILE is unset.
// No value when neither is set to a non-empty text.
std::optional<std::filesystem::path> userProfileFolder();

} // namespace corvath::os
