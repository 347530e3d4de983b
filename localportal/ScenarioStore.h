#pragma once

#include "localportal/TaxpayerId.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace localportal {

// A scenario the portal cannot run: not an object, or a "taxpayers" list
// whose entries cannot be told apart by their user names.
class ScenarioError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The running scenario. Handlers run on httplib's worker threads, so every
// read is a copy taken under the lock; a test may replace the scenario
// through the control endpoint at any moment.
//
// A scenario serves several taxpayers: its own (the top-level members) and
// each entry of "taxpayers", whose members stand in for the top-level ones
// they name; what an entry leaves out it takes from the top level.
class ScenarioStore {
  public:
    // Throws ScenarioError.
    explicit ScenarioStore(nlohmann::json scenario);

    // The scenario as given, "taxpayers" and all.
    nlohmann::json snapshot() const;
    // Throws ScenarioError and keeps the running scenario then.
    void replace(nlohmann::json scenario);

    // A copy of one top-level member, null when the scenario has none; cheaper
    // than a snapshot of the whole scenario for a handler that needs one part.
    nlohmann::json member(const std::string& key) const;

    // The taxpayer whose user name this is: an entry of "taxpayers", or the
    // top level when it is the top level's own; none for a name neither has.
    std::optional<TaxpayerId> taxpayerNamed(const std::string& username) const;

    // False for an entry that a replaced scenario no longer holds.
    bool holds(const TaxpayerId& taxpayer) const;

    // The scenario as that taxpayer sees it: the top level with the entry's
    // members in place of its own and no "taxpayers" list. Null for a
    // taxpayer the scenario does not hold.
    nlohmann::json snapshot(const TaxpayerId& taxpayer) const;

    // One member as that taxpayer sees it; null when neither the entry nor
    // the top level has it, or the scenario does not hold the taxpayer.
    nlohmann::json member(const TaxpayerId& taxpayer, const std::string& key) const;

    // Takes the taxpayer's next scripted reply for a path ("replies" as the
    // taxpayer sees them): each call moves one step along the list, the last
    // entry sticks, and each taxpayer walks its lists on its own. No value
    // (null) when nothing is scripted for the path.
    nlohmann::json nextReply(const TaxpayerId& taxpayer, const std::string& path);

  private:
    // The object whose members the taxpayer sees first (the entry, or the
    // scenario itself for the top level); null when there is none.
    const nlohmann::json* ownMembersLocked(const TaxpayerId& taxpayer) const;
    // The member the taxpayer sees, in place; null when there is none.
    const nlohmann::json* memberLocked(const TaxpayerId& taxpayer, const std::string& key) const;

    mutable std::mutex mutex_;
    nlohmann::json scenario_;
    std::map<std::pair<TaxpayerId, std::string>, std::size_t> replyCursor_;
};

} // namespace localportal
