#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace corvath::jobs {

// Thrown into a job when the operator has closed the window. It is not a
// std::exception on purpose: the page steps retry "on any failure", and a
// catch-all of theirs must never swallow the end of the program.
class Cancelled {};

// Ends a download run quietly, with no message and no trace, where the steps
// say the run just stops (a quarter the dashboard does not offer). Not a
// std::exception for the same reason as Cancelled.
class RunEnded {};

// The one cancellation of the program: closing the window cancels it, and
// every pause of a job wakes at once and throws Cancelled.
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

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable woken_;
    bool cancelled_ = false;
};

} // namespace corvath::jobs
