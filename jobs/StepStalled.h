#pragma once

#include <string>
#include <utility>

namespace corvath::jobs {

// A step of a list's client got nowhere for longer than the list allows
// (RunPolicy::noProgressLimit). Not a std::exception: the steps retry "on any
// failure", and this must get past them to end the client.
class StepStalled {
  public:
    explicit StepStalled(std::string words) : words_(std::move(words)) {}
    // "no progress for 2 minutes; the last failure: no such element ...".
    const std::string& words() const { return words_; }

  private:
    std::string words_;
};

} // namespace corvath::jobs
