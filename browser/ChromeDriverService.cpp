#include "browser/ChromeDriverService.h"

#include "browser/BrowserError.h"
#include "browser/DriverConnection.h"
#include "browser/LaunchGuard.h"
#include "os/LoopbackPort.h"

#include <thread>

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
        std::this_thread::sleep_for(20ms);
    }
    return Readiness::TimedOut;
}
} // namespace

ChromeDriverService ChromeDriverService::start(const std::filesystem::path& executable,
                                               const Environment& environment, LaunchGuard& guard,
                                               std::chrono::milliseconds readyTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + readyTimeout;
    for (int attempt = 1;; ++attempt) {
        guard.throwIfCancelled();
        const unsigned short port = os::findFreeLoopbackPort();
        os::ChildProcess process = [&] {
            try {
                return os::ChildProcess::spawn(executable, {"--port=" + std::to_string(port)},
                                               {environment});
            } catch (const os::ProcessStartError& e) {
                throw DriverStartError(e.what());
            }
        }();
        guard.track(process);
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        switch (waitUntilReady(process, url, guard, deadline)) {
        case Readiness::Ready:
            return ChromeDriverService(std::move(process), url);
        case Readiness::Exited:
            // Most likely the port was taken between the check and the bind.
            if (attempt < portAttempts)
                continue;
            guard.throwIfCancelled();
            throw DriverStartError(executable.string() + " exited without serving WebDriver");
        case Readiness::TimedOut:
            throw DriverStartError(executable.string() + " did not become ready in time");
        }
    }
}

} // namespace corvath::browser
