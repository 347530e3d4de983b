#pragma once

#include "os/CancelToken.h"
#include "os/ChildProcess.h"

#include <chrono>
#include <vector>

namespace corvath::browser {

// Lets the program's cancellation stop a browser launch that is still under
// way on another thread. The launch registers every process it starts on the
// token; cancelling the token ends them all at once and makes the launch,
// now or later, fail with LaunchCancelled.
class LaunchGuard {
  public:
    // `cancel` must outlive the guard.
    explicit LaunchGuard(const os::CancelToken& cancel) : cancel_(cancel) {}
    LaunchGuard(const LaunchGuard&) = delete;
    LaunchGuard& operator=(const LaunchGuard&) = delete;

    // Registers a process the launch just started. When the token is already
    // cancelled the process is ended at once and LaunchCancelled thrown.
    void track(const os::ChildProcess& process);

    // The launch is over and its processes now belong to the session, whose
    // quit ends them in order (Delete Session first). Forgets them, so a later
    // cancel no longer kills the driver under a session being quit; throws
    // LaunchCancelled when the cancel came first.
    void handOver();

    bool cancelled() const { return cancel_.cancelled(); }
    void throwIfCancelled() const;
    // A pause of the launch that a cancel cuts short with LaunchCancelled.
    void pause(std::chrono::milliseconds length) const;

    // What the launched session is to stop on.
    const os::CancelToken& token() const { return cancel_; }

  private:
    const os::CancelToken& cancel_;
    // Only the launching thread touches the list; the cancel runs the
    // terminators through the token.
    std::vector<os::CancelToken::Registration> terminators_;
};

} // namespace corvath::browser
