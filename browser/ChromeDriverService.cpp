#include "browser/ChromeDriverService.h"

#include "browser/BrowserError.h"
#include "browser/DriverConnection.h"
#include "browser/LaunchGuard.h"
#include "os/LoopbackPort.h"
#include "os/Utf8Path.h"

namespace corvath::browser {

namespace {
constexpr int portAttempts = 3;

enum class Readiness { Ready, Exited, TimedOut };

Readiness waitUntilReady(const os::ChildProcess& process, const std::string& url,
                         LaunchGuard& guard, std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono_literals;
    DriverConnection status(url, {200ms, 2000ms});
    while (std::chrono::steady_clock::now() < deadline) {
        guard.throwIfCancelled();
        if (!process.isRunning())
            return Readiness::Exited;
        try {
            const auto value = status.get("/status");
            if (value.is_object() && value.value("ready", false))
                return Readiness::Ready;
        } catch (const BrowserError&) {
            // Not listening yet, or another program on the port: keep asking
            // until the driver either answers or exits.
        }
        guard.pause(20ms);
    }
    return Readiness::TimedOut;
}

// The driver's and Chrome's temporary files (the driver's scoped folders,
// Chrome's singleton socket folder) go inside the scratch folder. Chrome puts
// a Unix socket in a folder it makes there, and a socket path may not exceed
// 107 bytes: for a temporary folder too deep for that, they keep the system's.
ChromeDriverService::Environment withTemporaryFolder(ChromeDriverService::Environment environment,
                                                     const std::filesystem::path& scratch) {
    constexpr std::size_t socketPathRoom =
        107 - sizeof("/.org.chromium.Chromium.XXXXXX/SingletonSocket");
    const auto temporary = scratch / "t";
    if (temporary.native().size() > socketPathRoom)
        return environment;
    std::error_code failed; // without it they fall back to the system's folder
    if (!std::filesystem::create_directory(temporary, failed))
        return environment;
#ifdef _WIN32
    const std::string text = os::utf8Path(temporary); // the environment block is widened from UTF-8
#else
    const std::string text = temporary.native();
#endif
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        environment.emplace_back(name, text);
    return environment;
}
} // namespace

void ChromeDriverService::stop(std::chrono::milliseconds grace) {
    using namespace std::chrono_literals;
    if (process_.isRunning()) {
        try {
            DriverConnection connection(url_, {500ms, 2000ms});
            connection.get("/shutdown");
        } catch (const BrowserError&) {
            // Already going, or stuck: the tree is ended below either way.
        }
        process_.waitForExit(grace);
    }
    process_.terminateTree();
}

ChromeDriverService ChromeDriverService::start(const std::filesystem::path& executable,
                                               const Environment& environment, LaunchGuard& guard,
                                               std::chrono::milliseconds readyTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + readyTimeout;
    for (int attempt = 1;; ++attempt) {
        guard.throwIfCancelled();
        const unsigned short port = os::findFreeLoopbackPort();
        std::filesystem::path profileFolder;
        os::ChildProcess process = [&] {
            try {
                const auto scratch = os::makeScratchFolder("corvath-browser");
                profileFolder = scratch / "profile";
                auto options =
                    os::ChildProcess::Options{withTemporaryFolder(environment, scratch), scratch};
                return os::ChildProcess::spawn(executable, {"--port=" + std::to_string(port)},
                                               options);
            } catch (const os::ProcessStartError& e) {
                throw DriverStartError(e.what());
            }
        }();
        guard.track(process);
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        switch (waitUntilReady(process, url, guard, deadline)) {
        case Readiness::Ready:
            return ChromeDriverService(std::move(process), url, profileFolder);
        case Readiness::Exited:
            // Most likely the port was taken between the check and the bind.
            if (attempt < portAttempts)
                continue;
            guard.throwIfCancelled();
            throw DriverStartError(os::printablePath(executable) +
                                   " exited without serving WebDriver");
        case Readiness::TimedOut:
            throw DriverStartError(os::printablePath(executable) + " did not become ready in time");
        }
    }
}

} // namespace corvath::browser
