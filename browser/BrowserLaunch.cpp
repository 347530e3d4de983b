#include "browser/BrowserLaunch.h"

#include "browser/BrowserError.h"
#include "browser/ChromeDriverService.h"
#include "browser/ChromeVersion.h"
#include "os/ExecutableSearch.h"

namespace corvath::browser {

using namespace std::chrono_literals;

std::filesystem::path fixedDriverFolder() {
#ifdef _WIN32
    return std::filesystem::path(L"C:\\Program Files (x86)\\Helmrick\\Bastrel");
#else
    return "/opt/corvath/chromedriver";
#endif
}

nlohmann::json chromeCapabilities(const LaunchOptions& options) {
    nlohmann::json args = nlohmann::json::array();
    if (options.headless)
        args.push_back("--headless");
    for (const auto& arg : options.extraArgs)
        args.push_back(arg);
    nlohmann::json chromeOptions = {
        {"args", std::move(args)},
        {"prefs", {{"download.default_directory", options.downloadFolder.string()}}}};
    if (!options.chromeBinary.empty())
        chromeOptions["binary"] = options.chromeBinary;
    return {{"alwaysMatch", {{"browserName", "chrome"}, {"goog:chromeOptions", chromeOptions}}}};
}

std::vector<std::filesystem::path> driverCandidates(const std::filesystem::path& chromeDriverPath,
                                                    const std::string& chromeVersion,
                                                    const std::filesystem::path& fixedFolder) {
    std::vector<std::filesystem::path> candidates{chromeDriverPath,
                                                  fixedFolder / driverFileName(chromeVersion)};
#ifndef _WIN32
    if (auto onPath = os::findOnPath("chromedriver"))
        candidates.push_back(*onPath);
#endif
    return candidates;
}

namespace {

std::shared_ptr<Session> startSession(const std::filesystem::path& driver,
                                      const LaunchOptions& options, LaunchGuard& guard) {
    auto service = ChromeDriverService::start(driver, options.driverEnvironment, guard,
                                              options.driverStartTimeout);
    return Session::create(std::move(service), chromeCapabilities(options));
}

// The browser-wide download behaviour, set through DevTools as well as by the
// preference: headless Chrome has, in some versions, ignored the preference
// and refused downloads. A driver without the DevTools endpoint keeps the
// preference alone.
void allowDownloads(Session& session, const std::filesystem::path& folder) {
    try {
        session.executeCdp("Browser.setDownloadBehavior",
                           {{"behavior", "allow"}, {"downloadPath", folder.string()}});
    } catch (const WebDriverError&) {
    }
}

} // namespace

std::shared_ptr<Session> launchBrowserFrom(const std::vector<std::filesystem::path>& candidates,
                                           const LaunchOptions& options, LaunchGuard& guard) {
    if (candidates.empty())
        throw DriverStartError("no ChromeDriver to start");
    if (!options.downloadFolder.empty()) {
        std::error_code ignored; // Chrome reports a folder it cannot use by itself.
        std::filesystem::create_directories(options.downloadFolder, ignored);
    }

    std::shared_ptr<Session> session;
    for (size_t i = 0; !session; ++i) {
        guard.throwIfCancelled();
        try {
            session = startSession(candidates[i], options, guard);
        } catch (const LaunchCancelled&) {
            throw;
        } catch (const BrowserError&) {
            // A cancel kills the driver, which shows here as a lost connection.
            guard.throwIfCancelled();
            if (i + 1 == candidates.size())
                throw;
        }
    }

    try {
        session->setImplicitWait(2s);
        if (!options.downloadFolder.empty())
            allowDownloads(*session, options.downloadFolder);
        guard.throwIfCancelled();
    } catch (const BrowserError&) {
        session->quit();
        guard.throwIfCancelled();
        throw;
    }
    return session;
}

std::shared_ptr<Session> launchBrowser(const std::filesystem::path& chromeDriverPath,
                                       const std::string& chromeVersion,
                                       const LaunchOptions& options, LaunchGuard& guard) {
    return launchBrowserFrom(driverCandidates(chromeDriverPath, chromeVersion, fixedDriverFolder()),
                             options, guard);
}

} // namespace corvath::browser
