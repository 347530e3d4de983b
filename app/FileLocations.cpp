/*
 * Builds the program's paths by joining names onto one base folder. The module type is text from
 * the login file, so downloadFolder has checkModuleType look at it before it becomes part of a
 * path.
 */
#include "app/FileLocations.h"

#include "app/InputError.h"
#include "os/AsciiText.h"
#include "os/UserProfile.h"
#include "os/Utf8Path.h"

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
    checkModuleType(moduleType);
    return dataFolder_ / (os::asciiUpper(moduleType) + "_PDF");
}

std::filesystem::path FileLocations::drc03DocumentFolder() const {
    return dataFolder_ / "DRC03_PDF";
}

namespace {
// Returns the words that finish checkModuleType's sentence, or null when the name passes. The
// first fault found wins: "../x" is reported as a path separator, not as "..". An empty name
// passes.
const char* moduleTypeFault(const std::string& moduleType) {
    if (moduleType.find_first_of("/\\") != std::string::npos)
        return "a path separator";
    if (moduleType.find("..") != std::string::npos)
        return "\"..\"";
    if (moduleType.find(':') != std::string::npos)
        return "a colon";
    for (char c : moduleType) {
        // Without the cast, a signed char would make the bytes of a non-ASCII UTF-8 letter
        // negative, and they would count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return "a control character";
    }
    return nullptr;
}
} // namespace

void checkModuleType(const std::string& moduleType) {
    if (const char* fault = moduleTypeFault(moduleType))
        throw UnsafeModuleType("The module type \"" + os::printablePath(moduleType) + "\"" +
                               " in the login file is not a job name: it holds " + fault + ".");
}

} // namespace corvath
