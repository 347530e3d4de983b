/*
 * Times one loop from the construction of its watch: the loop's handlers call noteFailure, and
 * checkBeforeNextRound throws once the limit is reached.
 */
#include "jobs/StallWatch.h"

#include "jobs/DurationInWords.h"
#include "jobs/RunStopped.h"

#include <utility>

namespace corvath::jobs {

StallWatch::StallWatch(const RunPolicy& policy, std::string whatStalled)
    : limit_(policy.noProgressLimit()), whatStalled_(std::move(whatStalled)),
      started_(std::chrono::steady_clock::now()) {}

void StallWatch::noteFailure(const std::exception& failure) {
    // Outside a catch block there is no current exception, and the failure's raw text is kept
    // instead. Each call replaces the failure noted before.
    const auto handled = std::current_exception();
    lastFailure_ = handled ? whyTheRunStopped(handled) : failure.what();
}

void StallWatch::checkBeforeNextRound() const {
    // Compared as an elapsed time, so that a limit of duration::max() (the
    // one-client program's) cannot overflow.
    if (std::chrono::steady_clock::now() - started_ < limit_)
        return;
    std::string words =
        whatStalled_.empty() ? "no progress for " + durationInWords(limit_) : whatStalled_;
    words += lastFailure_.empty() ? "; the page never reached the state the step waits for"
                                  : "; the last failure: " + lastFailure_;
    throw StepStalled(words);
}

} // namespace corvath::jobs
