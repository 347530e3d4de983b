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
//
// Each driver gets a scratch folder of its own, which holds Chrome's profile
// and serves the driver and Chrome as their temporary folder; it goes with the
// driver, also when this program dies first, so no profile (with the portal's
// session cookies) and no temporary file of theirs is left behind.
class ChromeDriverService {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts the executable on a free port on 127.0.0.1 and waits until its
    // /status reports ready. Another program may take the port first; then
    // the start is repeated on a new port. DriverStartError when the file does
    // not start, exits, or is not ready in time; LaunchCancelled when the
    // guard's token is cancelled meanwhile. Nothing is left running after a failure.
    static ChromeDriverService
    start(const std::filesystem::path& executable, const Environment& environment,
          LaunchGuard& guard, std::chrono::milliseconds readyTimeout = std::chrono::seconds(20));

    // "http://127.0.0.1:PORT".
    const std::string& url() const { return url_; }
    const os::ChildProcess& process() const { return process_; }
    // Where Chrome is to keep its profile (--user-data-dir).
    const std::filesystem::path& profileFolder() const { return profileFolder_; }

    // Asks the driver to shut down, gives it `grace` to exit by itself (it
    // tidies up its browsers then), and ends whatever is left of the tree.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

  private:
    ChromeDriverService(os::ChildProcess process, std::string url,
                        std::filesystem::path profileFolder)
        : process_(std::move(process)), url_(std::move(url)),
          profileFolder_(std::move(profileFolder)) {}
    os::ChildProcess process_;
    std::string url_;
    std::filesystem::path profileFolder_;
};

} // namespace corvath::browser
