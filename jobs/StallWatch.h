#pragma once

#include "jobs/RunPolicy.h"
#include "jobs/StepStalled.h"

#include <chrono>
#include <exception>
#include <string>

namespace corvath::jobs {

// Watches one loop of a step from its start, and ends it with StepStalled
// once it has gone round without getting anywhere for longer than the
// policy's noProgressLimit. The words say what the loop last met, in the
// user's words, naming the part of the page when the program knows it.
class StallWatch {
  public:
    // `whatStalled` opens the words ("no captcha picture came"); none says
    // "no progress for <the limit>".
    explicit StallWatch(const RunPolicy& policy, std::string whatStalled = {});

    // Keeps what the failure means for the run (whyTheRunStopped) when it is
    // the one being handled, for the words; its raw text is the log's.
    void noteFailure(const std::exception& failure);
    // Throws StepStalled once the limit has passed.
    void checkBeforeNextRound() const;

  private:
    std::chrono::steady_clock::duration limit_;
    std::string whatStalled_;
    std::chrono::steady_clock::time_point started_;
    std::string lastFailure_;
};

} // namespace corvath::jobs
