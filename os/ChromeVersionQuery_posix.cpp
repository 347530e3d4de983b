/*
 * Finds a Chrome executable and returns what it prints for --version, or names the places
 * searched. Both functions put a configured path first and otherwise share one list of names, so
 * the message matches the search.
 */
#include "os/ChromeVersionQuery.h"

#include "os/ChildProcess.h"
#include "os/ExecutableSearch.h"
#include "os/ProgramOutput.h"
#include "os/Utf8Path.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace corvath::os {

namespace {

constexpr const char* browserNames[] = {"chromium", "google-chrome", "google-chrome-stable",
                                        "chromium-browser"};

std::optional<std::filesystem::path> chromeExecutable(const std::filesystem::path& configured) {
    // Taken without a check, and with no fall back to PATH.
    if (!configured.empty())
        return configured;
    // Order decides: with chromium and google-chrome both on PATH, chromium is used.
    for (const char* name : browserNames)
        if (auto found = findOnPath(name))
            return found;
    return std::nullopt;
}

} // namespace

std::string chromeVersionQueryOutput(const std::filesystem::path& chromeBinary) {
    const auto executable = chromeExecutable(chromeBinary);
    if (!executable)
        return {};
    try {
        return programOutput(*executable, {"--version"}, std::chrono::seconds(10));
    } catch (const ProcessStartError&) {
        // Only a failed start becomes empty text here; other exceptions pass to the caller.
        return {};
    }
}

std::string chromeSearchPlaces(const std::filesystem::path& chromeBinary) {
    if (!chromeBinary.empty())
        return printablePath(chromeBinary);
    std::string names;
    for (const char* name : browserNames)
        names += (names.empty() ? "" : ", ") + std::string(name);
    return names + " on PATH";
}

} // namespace corvath::os
