#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <string>

namespace corvath {

// Starts the program's worker threads. They are never joined: shutdown ends
// the process at once while they may still wait on the portal or the browser.
// A failure that a worker's steps do not handle ends that worker with its text
// on standard error; the window stays as it was.
class Workers {
  public:
    // Told of a worker that ended on a failure, after its trace went to
    // standard error: the worker's name and the failure.
    using FailureHandler = std::function<void(const std::string& name, std::exception_ptr)>;

    // A worker whose step fails after shutdown has begun (the browser it was
    // using is gone) ends without a report. A run that a step ended on
    // purpose (RunEnded) reaches the handler too, with its status untouched
    // by the report on standard error.
    Workers(const std::atomic<bool>& closing, FailureHandler onFailure)
        : closing_(closing), onFailure_(std::move(onFailure)) {}

    void start(const std::string& name, std::function<void()> body);

    // Workers that have not finished yet (tests wait for this to reach 0).
    int running() const { return running_; }

  private:
    void report(const std::string& name, std::exception_ptr failure) const;

    const std::atomic<bool>& closing_;
    FailureHandler onFailure_;
    std::atomic<int> running_{0};
};

} // namespace corvath
