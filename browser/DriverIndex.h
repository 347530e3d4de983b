#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace corvath::browser {

// One ChromeDriver download listed by Chrome for Testing.
struct DriverDownload {
    std::string version;  // the driver's full version, "131.0.6778.204"
    std::string platform; // "linux64", "win64", "win32"
    std::string url;
};

// Chrome for Testing's names of the platforms this build's drivers can run
// on, the best first: win64 then win32 for a 64-bit Windows build (a 32-bit
// driver runs there too), win32 for a 32-bit one, linux64 on Linux.
std::vector<std::string> driverPlatforms();

// The two indexes of Chrome for Testing (its JSON endpoints), read.
//
// Each throws DriverFetchError, naming `source`, for a reply whose shape is
// not the index's (not an object, a listed version without its fields), and
// for a listed version that has no ChromeDriver for any of `platforms`
// (drivers are listed from Chrome 115 on). Neither throws for a version the
// index does not list: that is std::nullopt.

// known-good-versions-with-downloads.json: {"versions": [{"version": ...,
// "downloads": {"chromedriver": [{"platform": ..., "url": ...}]}}]}, for
// exactly `version`.
std::optional<DriverDownload> driverForVersion(const nlohmann::json& index,
                                               const std::string& version,
                                               const std::vector<std::string>& platforms,
                                               const std::string& source);

// latest-patch-versions-per-build-with-downloads.json: {"builds": {"131.0.6778":
// {"version": ..., "downloads": ...}}}, for the build of `version`
// (MAJOR.MINOR.BUILD).
std::optional<DriverDownload> driverForBuild(const nlohmann::json& index,
                                             const std::string& version,
                                             const std::vector<std::string>& platforms,
                                             const std::string& source);

// "131.0.6778" of "131.0.6778.204"; the text itself when it has fewer parts.
std::string buildOf(const std::string& version);
// "131" of "131.0.6778.204".
std::string majorOf(const std::string& version);

} // namespace corvath::browser
