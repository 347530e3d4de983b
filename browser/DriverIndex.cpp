/*
 * Picks the ChromeDriver download for a Chrome version out of the two parsed Chrome for Testing
 * indexes. driverForVersion scans a list for the exact version, driverForBuild looks up the first
 * three version parts in a table, and both hand the entry they find to downloadIn, which chooses
 * the platform and copies out the address. A version that is not listed comes back as
 * std::nullopt, so a caller can tell it from an entry that is there but unusable, which throws.
 * Nothing is kept between calls.
 */
#include "browser/DriverIndex.h"

#include "browser/DriverFetchError.h"

namespace corvath::browser {

// _WIN64 has to be tested first, since _WIN32 is defined for 64-bit Windows builds as well.
std::vector<std::string> driverPlatforms() {
#if defined(_WIN64)
    return {"win64", "win32"};
#elif defined(_WIN32)
    return {"win32"};
#else
    return {"linux64"};
#endif
}

std::string buildOf(const std::string& version) {
    std::size_t dots = 0;
    // Cuts before the third dot: in "131.0.6778.204" that is index 10, which leaves "131.0.6778".
    for (std::size_t i = 0; i < version.size(); ++i)
        if (version[i] == '.' && ++dots == 3)
            return version.substr(0, i);
    return version;
}

std::string majorOf(const std::string& version) {
    // Without a dot, find gives npos and substr returns the whole text.
    return version.substr(0, version.find('.'));
}

namespace {

std::string textOf(const nlohmann::json& entry, const char* key, const std::string& source) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        throw DriverFetchError(DriverFetchFailure::badAnswer,
                               source + " lists a version without a \"" + key + "\" text");
    return found->get<std::string>();
}

DriverDownload downloadIn(const nlohmann::json& entry, const std::vector<std::string>& platforms,
                          const std::string& source) {
    if (!entry.is_object())
        throw DriverFetchError(DriverFetchFailure::badAnswer,
                               source + " is not a Chrome for Testing index");
    DriverDownload download;
    download.version = textOf(entry, "version", source);
    const auto downloads = entry.find("downloads");
    const nlohmann::json* drivers = nullptr;
    if (downloads != entry.end() && downloads->is_object()) {
        const auto found = downloads->find("chromedriver");
        if (found != downloads->end() && found->is_array())
            drivers = &*found;
    }
    // The platforms form the outer loop so that their order decides, not the index's: with win64
    // before win32, a win32 entry is taken only when no win64 one is listed.
    for (const auto& platform : platforms) {
        // Without a driver list the loop runs over an empty array, and the call ends in the
        // noDriverForChrome error below.
        for (const auto& driver : drivers ? *drivers : nlohmann::json::array()) {
            if (driver.is_object() && driver.value("platform", std::string()) == platform) {
                download.platform = platform;
                download.url = textOf(driver, "url", source);
                return download;
            }
        }
    }
    std::string names;
    for (const auto& platform : platforms)
        names += (names.empty() ? "" : " or ") + platform;
    throw DriverFetchError(DriverFetchFailure::noDriverForChrome,
                           source + " has no ChromeDriver " + download.version + " for " + names);
}

} // namespace

std::optional<DriverDownload> driverForVersion(const nlohmann::json& index,
                                               const std::string& version,
                                               const std::vector<std::string>& platforms,
                                               const std::string& source) {
    const auto versions = index.is_object() ? index.find("versions") : index.end();
    if (!index.is_object() || versions == index.end() || !versions->is_array())
        throw DriverFetchError(DriverFetchFailure::badAnswer,
                               source +
                                   " is not a Chrome for Testing index (no \"versions\" list)");
    for (const auto& entry : *versions) {
        // value() throws on anything but an object, hence the test before it.
        if (entry.is_object() && entry.value("version", std::string()) == version)
            return downloadIn(entry, platforms, source);
    }
    return std::nullopt;
}

std::optional<DriverDownload> driverForBuild(const nlohmann::json& index,
                                             const std::string& version,
                                             const std::vector<std::string>& platforms,
                                             const std::string& source) {
    const auto builds = index.is_object() ? index.find("builds") : index.end();
    if (!index.is_object() || builds == index.end() || !builds->is_object())
        throw DriverFetchError(DriverFetchFailure::badAnswer,
                               source + " is not a Chrome for Testing index (no \"builds\" table)");
    // The result carries the entry's own version, so Chrome 131.0.6778.86 may get driver
    // 131.0.6778.204.
    const auto entry = builds->find(buildOf(version));
    if (entry == builds->end())
        return std::nullopt;
    return downloadIn(*entry, platforms, source);
}

} // namespace corvath::browser
