#pragma once

#include "os/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvath::browser {

class LaunchGuard;

// A running ChromeDriver on a free loopback port, ready for sessions.
// Destroying it (or stop()) ends the driver and every browser it started.
class ChromeDriverService {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts the executable on a free port on 127.0.0.1 and waits until its
    // /status reports ready. Another program may take the port first; then
    // the start is repeated on a new port. DriverStartError when the file does
    // not start, exits, or is not ready in time; LaunchCancelled when the
    // guard is cancelled meanwhile. Nothing is left running after a failure.
    static ChromeDriverService
    start(const std::filesystem::path& executable, const Environment& environment,
          LaunchGuard& guard, std::chrono::milliseconds readyTimeout = std::chrono::seconds(20));

    // "http://127.0.0.1:PORT".
    const std::string& url() const { return url_; }
    const os::ChildProcess& process() const { return process_; }
    void stop() { process_.terminateTree(); }

  private:
    ChromeDriverService(os::ChildProcess process, std::string url)
        : process_(std::move(process)), url_(std::move(url)) {}
    os::ChildProcess process_;
    std::string url_;
};

} // namespace corvath::browser
