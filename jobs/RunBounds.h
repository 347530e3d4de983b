#pragma once

#include <chrono>
#include <string>
#include <utility>

namespace corvath::jobs {

// The limits a run keeps when many clients wait behind it. The program that
// serves one client retries without end, as the operator watching it
// expects; a list of clients must go on to the next one instead.
struct RunBounds {
    // A month whose file has not arrived after this many visits of its
    // return page is recorded "not arrived" and passed over.
    int visitsPerMonth = 3;
    // A step that has not got anywhere for this long ends the client.
    std::chrono::steady_clock::duration noProgressLimit = std::chrono::minutes(2);
    // Whole files from an earlier sitting count as done, and the browser's
    // second copy of a file is removed once it proves to be the same.
    bool resume = true;
};

// A step made no progress within RunBounds::noProgressLimit. Not a
// std::exception: the steps retry "on any failure", and this must get past
// them to end the client.
class StepStalled {
  public:
    explicit StepStalled(std::string words) : words_(std::move(words)) {}
    // "no progress for 2 minutes; the last failure: no such element ...".
    const std::string& words() const { return words_; }

  private:
    std::string words_;
};

} // namespace corvath::jobs
