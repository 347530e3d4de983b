#include "browser/LaunchGuard.h"

#include "browser/BrowserError.h"

namespace corvath::browser {

void LaunchGuard::track(const os::ChildProcess& process) {
    // Ending a tree waits until its processes are gone; the token runs it on
    // the cancelling thread, or here and now when the cancel came first.
    terminators_.push_back(cancel_.whenCancelled(process.treeTerminator()));
    throwIfCancelled();
}

void LaunchGuard::handOver() {
    // A cancel from now on leaves the processes to the session's quit.
    terminators_.clear();
    throwIfCancelled();
}

void LaunchGuard::throwIfCancelled() const {
    if (cancelled())
        throw LaunchCancelled();
}

void LaunchGuard::pause(std::chrono::milliseconds length) const {
    try {
        cancel_.sleep(length);
    } catch (const os::Cancelled&) {
        throw LaunchCancelled();
    }
}

} // namespace corvath::browser
