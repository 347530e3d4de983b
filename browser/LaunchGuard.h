#pragma once

#include "os/ChildProcess.h"

#include <functional>
#include <mutex>
#include <vector>

namespace corvath::browser {

// Lets the window stop a browser launch that is still under way on another
// thread. The launch registers every process it starts; cancel() ends them
// all at once and makes the launch, now or later, fail with LaunchCancelled.
class LaunchGuard {
  public:
    LaunchGuard() = default;
    LaunchGuard(const LaunchGuard&) = delete;
    LaunchGuard& operator=(const LaunchGuard&) = delete;

    // Registers a process the launch just started. When the guard is already
    // cancelled the process is ended at once and LaunchCancelled thrown.
    void track(const os::ChildProcess& process);

    // Ends every registered process; any thread, any time, repeatable.
    void cancel();

    // The launch is over and its processes now belong to the session, whose
    // quit ends them in order (Delete Session first). Forgets them, so a later
    // cancel() no longer kills the driver under a session being quit; throws
    // LaunchCancelled when cancel() came first.
    void handOver();

    bool cancelled() const;
    void throwIfCancelled() const;

  private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::vector<std::function<void()>> terminators_;
};

} // namespace corvath::browser
