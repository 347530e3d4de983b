#pragma once

#include "jobs/RunContext.h"

#include <exception>
#include <string>

namespace corvath::jobs {

// The browser session is gone for good (its driver died, or the browser did
// and the driver forgot the session). Not a std::exception, like Cancelled:
// the page steps retry "on any failure", and this one must get past them to
// end the run instead of being retried for ever.
class BrowserSessionLost {
  public:
    explicit BrowserSessionLost(std::string detail) : detail_(std::move(detail)) {}
    // The browser layer's own words, for the log.
    const std::string& detail() const { return detail_; }

  private:
    std::string detail_;
};

// Where a retry handler starts: Cancelled once the window is closed (a
// closing browser fails everything), BrowserSessionLost when the failure
// being handled says the session cannot come back; otherwise nothing, and the
// handler goes on retrying. Outside a handler it only checks the close.
void stopIfCannotGoOn(const RunContext& context);

// Why a run ended on `failure`, in words for the status line after "The run
// stopped: " ("the portal could not be reached"), without the technical
// detail, which belongs in the log (detailOf).
std::string whyTheRunStopped(const std::exception_ptr& failure);

// The failure as the log should keep it: its type's family and its own text.
std::string detailOf(const std::exception_ptr& failure);

} // namespace corvath::jobs
