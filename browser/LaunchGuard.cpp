#include "browser/LaunchGuard.h"

#include "browser/BrowserError.h"

namespace corvath::browser {

void LaunchGuard::track(const os::ChildProcess& process) {
    auto terminator = process.treeTerminator();
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_) {
            terminators_.push_back(std::move(terminator));
            return;
        }
    }
    terminator();
    throw LaunchCancelled();
}

void LaunchGuard::cancel() {
    std::vector<std::function<void()>> terminators;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        terminators.swap(terminators_);
    }
    // Outside the lock: ending a tree waits until its processes are gone.
    for (auto& terminate : terminators)
        terminate();
}

void LaunchGuard::handOver() {
    std::lock_guard lock(mutex_);
    if (cancelled_)
        throw LaunchCancelled();
    terminators_.clear();
}

bool LaunchGuard::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void LaunchGuard::throwIfCancelled() const {
    if (cancelled())
        throw LaunchCancelled();
}

} // namespace corvath::browser
