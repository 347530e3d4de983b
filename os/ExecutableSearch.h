#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvath::os {

// The first executable file of that name in the folders of PATH.
std::optional<std::filesystem::path> findOnPath(const std::string& name);

} // namespace corvath::os
