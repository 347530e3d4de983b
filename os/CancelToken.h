#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace corvath::os {

// Thrown into whatever waits when the operator has closed the window. It is
// not a std::exception on purpose: the page steps retry "on any failure", and
// a catch-all of theirs must never swallow the end of the program.
class Cancelled {};

// The one cancellation of the program: closing the window cancels it, and
// every pause that waits on it wakes at once and throws Cancelled.
class CancelToken {
  public:
    void cancel();
    bool cancelled() const;
    // Throws Cancelled once cancelled. Every retry handler calls it first, so
    // a failure caused by the closing (the browser is gone) ends the loop
    // instead of being retried.
    void throwIfCancelled() const;
    // Waits `length`, or less when cancelled, then throws Cancelled.
    void sleep(std::chrono::milliseconds length) const;
    void sleepSeconds(double seconds) const {
        sleep(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    }

    // Ends what whenCancelled() registered when it goes.
    class Registration {
      public:
        Registration() = default;
        Registration(const CancelToken* token, std::uint64_t id) : token_(token), id_(id) {}
        ~Registration();
        Registration(Registration&& other) noexcept
            : token_(std::exchange(other.token_, nullptr)), id_(other.id_) {}
        Registration& operator=(Registration&&) = delete;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

      private:
        const CancelToken* token_ = nullptr;
        std::uint64_t id_ = 0;
    };

    // Runs `action` once, on the thread that cancels and before cancel()
    // returns (at once when the token is already cancelled), as long as the
    // registration lives. For work the closing must still get done although
    // the program then ends without unwinding, such as removing a
    // half-written file. The action must not throw, nor register anything.
    [[nodiscard]] Registration whenCancelled(std::function<void()> action) const;

  private:
    void forget(std::uint64_t id) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable woken_;
    bool cancelled_ = false;
    // Taken while actions run, so ending a registration waits for its
    // action to be done.
    mutable std::mutex actionsMutex_;
    mutable std::map<std::uint64_t, std::function<void()>> actions_;
    mutable std::uint64_t nextAction_ = 1;
};

} // namespace corvath::os
