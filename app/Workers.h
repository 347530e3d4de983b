#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace corvath {

// Starts the program's worker threads. They are never joined: shutdown ends
// the process at once while they may still wait on the portal or the browser.
// A failure that a worker's steps do not handle ends that worker with its text
// on standard error; the window stays as it was.
class Workers {
  public:
    // A worker whose step fails after shutdown has begun (the browser it was
    // using is gone) ends without a report.
    explicit Workers(const std::atomic<bool>& closing) : closing_(closing) {}

    void start(const std::string& name, std::function<void()> body);

    // Workers that have not finished yet (tests wait for this to reach 0).
    int running() const { return running_; }

  private:
    const std::atomic<bool>& closing_;
    std::atomic<int> running_{0};
};

} // namespace corvath
