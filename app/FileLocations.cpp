#include "app/FileLocations.h"

#include "app/TextRules.h"
#include "os/UserProfile.h"

namespace corvath {

FileLocations::FileLocations(std::filesystem::path profileFolder)
    : dataFolder_(std::move(profileFolder) / "Torvane") {}

std::optional<FileLocations> FileLocations::fromEnvironment() {
    auto profile = os::userProfileFolder();
    if (!profile)
        return std::nullopt;
    return FileLocations(*profile);
}

std::filesystem::path FileLocations::settingsFile() const {
    return dataFolder_ / "config.env";
}

std::filesystem::path FileLocations::loginFile() const {
    return dataFolder_ / "Login2.txt";
}

std::filesystem::path FileLocations::downloadFolder(const std::string& moduleType) const {
    return dataFolder_ / (toUpper(moduleType) + "_PDF");
}

} // namespace corvath
