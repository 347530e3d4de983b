/*
 * Cancellation runs on two locks, one for the flag that sleepers wait on, one for the registered
 * actions. cancel() sets the flag before taking the second lock, and whenCancelled() tests the
 * flag while holding it. So an action is either found by cancel() or run at registration.
 */
#include "os/CancelToken.h"

namespace corvath::os {

void CancelToken::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    woken_.notify_all();
    std::lock_guard lock(actionsMutex_);
    for (auto& [id, action] : actions_) {
        action();
    }
    actions_.clear();
}

CancelToken::Registration CancelToken::whenCancelled(std::function<void()> action) const {
    std::lock_guard lock(actionsMutex_);
    if (cancelled()) {
        action();
        return {};
    }
    const auto id = nextAction_++;
    actions_.emplace(id, std::move(action));
    return {this, id};
}

void CancelToken::forget(std::uint64_t id) const {
    std::lock_guard lock(actionsMutex_);
    actions_.erase(id);
}

CancelToken::Registration::~Registration() {
    if (token_ != nullptr) {
        token_->forget(id_);
    }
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
    // The predicate keeps a spurious wake-up from ending the pause early.
    woken_.wait_for(lock, length, [this] { return cancelled_; });
    if (cancelled_)
        throw Cancelled();
}

} // namespace corvath::os
