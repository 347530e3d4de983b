#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace localportal {

// The running scenario. Handlers run on httplib's worker threads, so every
// read is a snapshot taken under the lock; a test may replace the scenario
// through the control endpoint at any moment.
class ScenarioStore {
  public:
    explicit ScenarioStore(nlohmann::json scenario);

    nlohmann::json snapshot() const;
    void replace(nlohmann::json scenario);

    // A copy of one top-level member, null when the scenario has none; cheaper
    // than a snapshot of the whole scenario for a handler that needs one part.
    nlohmann::json member(const std::string& key) const;

    // Takes the next scripted reply for a path ("replies" of the scenario):
    // each call moves one step along the list, the last entry sticks. No value
    // (null) when the scenario scripts nothing for the path.
    nlohmann::json nextReply(const std::string& path);

  private:
    mutable std::mutex mutex_;
    nlohmann::json scenario_;
    std::map<std::string, std::size_t> replyCursor_;
};

} // namespace localportal
