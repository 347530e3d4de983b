#include "browser/BrowserLaunch.h"

#include "browser/BrowserError.h"
#include "browser/ChromeDriverService.h"
#include "browser/ChromeVersion.h"
#include "os/ExecutableSearch.h"
#include "os/Utf8Path.h"

#include <iostream>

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
    auto service = ChromeDriverService::start(driver, options.driverEnvironment, guard,
                                              options.driverStartTimeout);
    auto capabilities = chromeCapabilities(options, service.profileFolder());
    auto session = Session::create(std::move(service), capabilities, options.newSessionTimeout);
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

} // namespace

std::shared_ptr<Session> launchBrowserFrom(const std::vector<std::filesystem::path>& candidates,
                                           const LaunchOptions& options, LaunchGuard& guard,
                                           const std::string& searchNote) {
    // Checked before any driver starts: it is not the driver's fault, and no
    // other candidate would fare better.
    os::utf8Path(options.downloadFolder);
    if (!options.downloadFolder.empty()) {
        // The one place the folder is made. A folder that cannot be made is
        // Chrome's to report: it refuses the downloads.
        std::error_code ignored;
        std::filesystem::create_directories(options.downloadFolder, ignored);
    }

    std::shared_ptr<Session> session;
    std::string failures;
    for (const auto& candidate : candidates) {
        guard.throwIfCancelled();
        try {
            session = startSession(candidate, options, guard);
            break;
        } catch (const LaunchCancelled&) {
            throw;
        } catch (const BrowserError& failure) {
            // A cancel kills the driver, which shows here as a lost connection.
            guard.throwIfCancelled();
            const std::string line = os::printablePath(candidate) + ": " + failure.what();
            report(options, "ChromeDriver failed: " + line);
            failures += (failures.empty() ? "" : "; ") + line;
        }
    }
    if (!session) {
        std::string message = "Chrome could not be started through ChromeDriver. Tried ";
        message += failures.empty() ? std::string("no driver") : failures;
        if (message.back() != '.')
            message += ".";
        if (!searchNote.empty())
            message += " " + searchNote;
        throw NoDriverStarted(message);
    }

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
    return launchBrowserFrom(driverCandidates(chromeDriverPath, chromeVersion, fixedDriverFolder()),
                             options, guard, note);
}

} // namespace corvath::browser
