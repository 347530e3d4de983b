#include "browser/BrowserLaunch.h"

#include "browser/BrowserError.h"
#include "browser/ChromeDriverService.h"
#include "browser/ChromeVersion.h"
#include "browser/DriverFetchError.h"
#include "os/ChromeVersionQuery.h"
#include "os/ExecutableSearch.h"
#include "os/Utf8Path.h"

#include <iostream>
#include <optional>

namespace corvath::browser {

using namespace std::chrono_literals;

std::filesystem::path fixedDriverFolder() {
#ifdef _WIN32
    return std::filesystem::path(L"C:\\Program Files (x86)\\Helmrick\\Bastrel");
#else
    return "/opt/corvath/chromedriver";
#endif
}

namespace {
bool namesAProfile(const std::vector<std::string>& args) {
    for (const auto& arg : args)
        if (arg.rfind("--user-data-dir=", 0) == 0)
            return true;
    return false;
}
} // namespace

nlohmann::json chromeCapabilities(const LaunchOptions& options,
                                  const std::filesystem::path& profileFolder) {
    nlohmann::json args = nlohmann::json::array();
    if (options.headless)
        args.push_back("--headless");
    for (const auto& arg : options.extraArgs)
        args.push_back(arg);
    if (!profileFolder.empty() && !namesAProfile(options.extraArgs))
        args.push_back("--user-data-dir=" + os::utf8Path(profileFolder));
    nlohmann::json chromeOptions = {
        {"args", std::move(args)},
        {"prefs", {{"download.default_directory", os::utf8Path(options.downloadFolder)}}}};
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
    LaunchOptions::DriverLimits limits{options.driverStartTimeout, options.newSessionTimeout};
    if (const auto own = options.limitsOf.find(driver); own != options.limitsOf.end())
        limits = own->second;
    auto service =
        ChromeDriverService::start(driver, options.driverEnvironment, guard, limits.start);
    auto capabilities = chromeCapabilities(options, service.profileFolder());
    auto session = Session::create(std::move(service), capabilities, limits.newSession);
    session->cancelWith(guard.token());
    return session;
}

void report(const LaunchOptions& options, const std::string& line) {
    if (options.diagnostics)
        options.diagnostics(line);
    else
        std::cout << line << std::endl;
}

// The browser-wide download behaviour, set through DevTools as well as by the
// preference: headless Chrome has, in some versions, ignored the preference
// and refused downloads. A driver without the DevTools endpoint keeps the
// preference alone.
void allowDownloads(Session& session, const std::filesystem::path& folder) {
    try {
        session.executeCdp("Browser.setDownloadBehavior",
                           {{"behavior", "allow"}, {"downloadPath", os::utf8Path(folder)}});
    } catch (const WebDriverError&) {
    }
}

// The driver's own version from its New Session reply
// ("chrome": {"chromedriverVersion": "131.0.6778.204 (…)"}); empty when it
// does not say.
std::string reportedDriverVersion(const Session& session) {
    const auto& capabilities = session.capabilities();
    const auto chrome = capabilities.find("chrome");
    if (chrome == capabilities.end() || !chrome->is_object())
        return {};
    const auto version = chrome->find("chromedriverVersion");
    if (version == chrome->end() || !version->is_string())
        return {};
    return parseVersionOutput(version->get<std::string>());
}

// What the user can do once no driver worked: the fetch's failure says which
// advice fits.
std::string adviceFor(const DriverFetchSettings& fetch, const std::string& chromeVersion,
                      DriverFetchFailure failure) {
    return driverFetchAdvice(failure, majorOf(chromeVersion),
                             os::printablePath(cachedDriverFile(fetch.cacheFolder, chromeVersion)));
}

// The driver from the cache or the fetch, started. A cached one that passes
// its check and still does not start Chrome is moved aside and fetched again,
// once: a second failure is the driver's or Chrome's to explain, not the
// cache's.
std::shared_ptr<Session> startFetchedDriver(const std::string& chromeVersion,
                                            const LaunchOptions& options, LaunchGuard& guard,
                                            const DriverFetchSettings& fetch, ReadyDriver& ready) {
    ready = driverForChrome(chromeVersion, fetch, guard.token());
    try {
        return startSession(ready.file, options, guard);
    } catch (const BrowserError& failure) {
        guard.throwIfCancelled();
        if (ready.fetched)
            throw DriverFetchError(DriverFetchFailure::chromeDidNotStart,
                                   os::printablePath(ready.file) + ": " + failure.what());
        setCachedDriverAside(ready, failure.what(), fetch, guard.token());
    }
    ready = driverForChrome(chromeVersion, fetch, guard.token());
    try {
        return startSession(ready.file, options, guard);
    } catch (const BrowserError& failure) {
        guard.throwIfCancelled();
        throw DriverFetchError(DriverFetchFailure::chromeDidNotStart,
                               os::printablePath(ready.file) + ": " + failure.what());
    }
}

} // namespace

std::shared_ptr<Session> launchBrowserFrom(const std::vector<std::filesystem::path>& candidates,
                                           const LaunchOptions& options, LaunchGuard& guard,
                                           const std::string& searchNote,
                                           const std::string& chromeVersion) {
    // Checked before any driver starts: it is not the driver's fault, and no
    // other candidate would fare better.
    os::utf8Path(options.downloadFolder);
    if (!options.downloadFolder.empty()) {
        // The one place the folder is made. A folder that cannot be made is
        // Chrome's to report: it refuses the downloads.
        std::error_code ignored;
        std::filesystem::create_directories(options.downloadFolder, ignored);
    }
    const bool fetchSet = !options.driverFetch.cacheFolder.empty() && !chromeVersion.empty();

    std::shared_ptr<Session> session;
    std::string started;
    std::string failures;
    const auto failed = [&](const std::string& line) {
        report(options, "ChromeDriver failed: " + line);
        failures += (failures.empty() ? "" : "; ") + line;
    };
    for (const auto& candidate : candidates) {
        guard.throwIfCancelled();
        try {
            session = startSession(candidate, options, guard);
        } catch (const LaunchCancelled&) {
            throw;
        } catch (const BrowserError& failure) {
            // A cancel kills the driver, which shows here as a lost connection.
            guard.throwIfCancelled();
            failed(os::printablePath(candidate) + ": " + failure.what());
            continue;
        }
        const std::string driverVersion = reportedDriverVersion(*session);
        if (!fetchSet || driverVersion.empty() ||
            majorOf(driverVersion) == majorOf(chromeVersion)) {
            started = os::printablePath(candidate) + ", version " +
                      (driverVersion.empty() ? std::string("unknown") : driverVersion) +
                      ", as configured or found";
            break;
        }
        // It answers, but Chrome's next update would part them anyway: a
        // matching driver from the cache or the fetch is the surer start.
        session->quit();
        session.reset();
        guard.throwIfCancelled();
        failed(os::printablePath(candidate) + ": it is ChromeDriver " + driverVersion +
               ", not one for Chrome " + chromeVersion);
    }
    std::optional<DriverFetchFailure> fetchFailure;
    if (!session && fetchSet) {
        DriverFetchSettings fetch = options.driverFetch;
        if (!fetch.log)
            fetch.log = [&options](const std::string& line) { report(options, line); };
        ReadyDriver ready;
        try {
            session = startFetchedDriver(chromeVersion, options, guard, fetch, ready);
            started = os::printablePath(ready.file) + ", version " + ready.version +
                      (ready.fetched ? ", fetched now" : ", from the driver cache");
        } catch (const os::Cancelled&) {
            throw LaunchCancelled();
        } catch (const DriverFetchError& failure) {
            guard.throwIfCancelled();
            fetchFailure = failure.kind();
            failed(failure.what());
        }
    }
    if (!session) {
        // What to do comes before the details, where a reader still is.
        std::string message = "Chrome could not be started through ChromeDriver.";
        if (fetchFailure)
            message += " " + adviceFor(options.driverFetch, chromeVersion, *fetchFailure);
        message += " Tried ";
        message += failures.empty() ? std::string("no driver") : failures;
        if (message.back() != '.')
            message += ".";
        if (!searchNote.empty())
            message += " " + searchNote;
        throw NoDriverStarted(message);
    }

    report(options, "ChromeDriver started: " + started);
    try {
        session->setImplicitWait(2s);
        if (!options.downloadFolder.empty())
            allowDownloads(*session, options.downloadFolder);
        guard.handOver();
    } catch (const BrowserError&) {
        session->quit();
        guard.throwIfCancelled();
        throw;
    } catch (const os::Cancelled&) {
        // The session's commands stop on the same token.
        session->quit();
        throw LaunchCancelled();
    }
    return session;
}

std::shared_ptr<Session> launchBrowser(const std::filesystem::path& chromeDriverPath,
                                       const std::string& chromeVersion,
                                       const LaunchOptions& options, LaunchGuard& guard) {
    const std::string note =
        "Chrome version found: " + (chromeVersion.empty() ? std::string("none") : chromeVersion) +
        "; driver file looked for: " + driverFileName(chromeVersion) + " in " +
        os::printablePath(fixedDriverFolder()) + ".";
    try {
        return launchBrowserFrom(
            driverCandidates(chromeDriverPath, chromeVersion, fixedDriverFolder()), options, guard,
            note, chromeVersion);
    } catch (const NoDriverStarted& failure) {
        if (!chromeVersion.empty())
            throw;
        // Said first: no driver can help before Chrome is there.
        throw NoDriverStarted("Chrome was not found (looked for: " +
                              os::chromeSearchPlaces(os::pathFromUtf8(options.chromeBinary)) +
                              "). Install Google Chrome, then start the program again. " +
                              failure.what());
    }
}

} // namespace corvath::browser
