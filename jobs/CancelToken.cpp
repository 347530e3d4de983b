/*
 * Holds a flag under a mutex and wakes every sleeper once it is set, so that a pause ends early
 * with Cancelled.
 */
#include "jobs/CancelToken.h"

namespace corvath::jobs {

void CancelToken::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    woken_.notify_all();
}

bool CancelToken::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void CancelToken::throwIfCancelled() const {
    if (cancelled())
        throw Cancelled();
}

void CancelToken::sleep(std::chrono::milliseconds length) const {
    std::unique_lock lock(mutex_);
    // The predicate makes a token cancelled beforehand return at once and ignores spurious
    // wake-ups.
    woken_.wait_for(lock, length, [this] { return cancelled_; });
    if (cancelled_)
        throw Cancelled();
}

} // namespace corvath::jobs
