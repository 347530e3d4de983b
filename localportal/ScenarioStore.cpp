/*
 * Checks a scenario, keeps it under one mutex and works out what each taxpayer sees of it. Both
 * ways in, the constructor and replace, pass through checked, so the lookups below rely on
 * "taxpayers", where present, being a list of objects with distinct user names. The public methods
 * take the lock and hand out copies. The helpers ending in Locked take no lock themselves and
 * return pointers into scenario_, which stay good only while the caller holds the mutex. nextReply
 * also moves the cursors, which belong to the running scenario and are dropped with it.
 */
#include "localportal/ScenarioStore.h"

#include <algorithm>
#include <set>
#include <utility>

namespace localportal {
namespace {

using nlohmann::json;

// Members that belong to the portal as a whole: a taxpayer entry cannot
// change them. A request refused for want of a session has no taxpayer yet.
bool serverWide(const std::string& key) {
    return key == "taxpayers" || key == "api_unauthorized";
}

// Gives no name, rather than an error, when "credentials" is absent or not an object, or its
// "username" is not text. The callers decide whether that matters: checked rejects it in an entry
// but lets the top level go without.
std::optional<std::string> usernameOf(const json& members) {
    const auto credentials = members.find("credentials");
    if (credentials == members.end() || !credentials->is_object()) {
        return std::nullopt;
    }
    const auto username = credentials->find("username");
    if (username == credentials->end() || !username->is_string()) {
        return std::nullopt;
    }
    return username->get<std::string>();
}

// The user name typed on the sign-in page picks the taxpayer, so each entry
// needs one of its own, and none may be the top level's.
json checked(json scenario) {
    if (!scenario.is_object()) {
        throw ScenarioError("a scenario is a JSON object");
    }
    const auto taxpayers = scenario.find("taxpayers");
    if (taxpayers == scenario.end()) {
        return scenario;
    }
    if (!taxpayers->is_array()) {
        throw ScenarioError("\"taxpayers\" is a list of taxpayer objects");
    }
    // Seeded with the top level's own name, so an entry that repeats it fails the same test as two
    // entries sharing a name.
    std::set<std::string> seen;
    if (const auto own = usernameOf(scenario)) {
        seen.insert(*own);
    }
    for (const auto& entry : *taxpayers) {
        if (!entry.is_object()) {
            throw ScenarioError("each of \"taxpayers\" is a JSON object: " + entry.dump());
        }
        const auto username = usernameOf(entry);
        if (!username || username->empty()) {
            throw ScenarioError("each of \"taxpayers\" needs credentials.username: " +
                                entry.dump());
        }
        if (!seen.insert(*username).second) {
            throw ScenarioError("two taxpayers of the scenario have the user name " + *username);
        }
    }
    return scenario;
}

} // namespace

ScenarioStore::ScenarioStore(json scenario) : scenario_(checked(std::move(scenario))) {}

json ScenarioStore::snapshot() const {
    std::lock_guard lock(mutex_);
    return scenario_;
}

// The check runs before the lock is taken, so a bad scenario throws with nothing changed, and
// readers do not wait for it. Scenario and cursors change under one lock; a cursor left at 2 would
// make a new list start at its third reply.
void ScenarioStore::replace(json scenario) {
    auto next = checked(std::move(scenario));
    std::lock_guard lock(mutex_);
    scenario_ = std::move(next);
    replyCursor_.clear();
}

json ScenarioStore::member(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = scenario_.find(key);
    return found == scenario_.end() ? json() : *found;
}

std::optional<TaxpayerId> ScenarioStore::taxpayerNamed(const std::string& username) const {
    std::lock_guard lock(mutex_);
    // An absent name compares unequal to any text, so a top level without credentials matches
    // nobody.
    if (usernameOf(scenario_) == username) {
        return TaxpayerId::topLevel();
    }
    const auto taxpayers = scenario_.find("taxpayers");
    if (taxpayers == scenario_.end()) {
        return std::nullopt;
    }
    for (const auto& entry : *taxpayers) {
        if (usernameOf(entry) == username) {
            return TaxpayerId::listed(username);
        }
    }
    return std::nullopt;
}

bool ScenarioStore::holds(const TaxpayerId& taxpayer) const {
    std::lock_guard lock(mutex_);
    return ownMembersLocked(taxpayer) != nullptr;
}

const json* ScenarioStore::ownMembersLocked(const TaxpayerId& taxpayer) const {
    if (taxpayer.isTopLevel()) {
        return &scenario_;
    }
    const auto taxpayers = scenario_.find("taxpayers");
    if (taxpayers == scenario_.end()) {
        return nullptr;
    }
    const auto entry = std::find_if(taxpayers->begin(), taxpayers->end(), [&](const json& e) {
        return usernameOf(e) == taxpayer.username();
    });
    return entry == taxpayers->end() ? nullptr : &*entry;
}

// Looks in the entry first, then at the top level. A member the entry sets to null counts as found
// and hides the top level's value. A server-wide key skips the entry.
const json* ScenarioStore::memberLocked(const TaxpayerId& taxpayer, const std::string& key) const {
    const json* own = ownMembersLocked(taxpayer);
    if (own == nullptr || key == "taxpayers") {
        return nullptr;
    }
    if (!serverWide(key)) {
        if (auto found = own->find(key); found != own->end()) {
            return &*found;
        }
    }
    auto found = scenario_.find(key);
    return found == scenario_.end() ? nullptr : &*found;
}

json ScenarioStore::snapshot(const TaxpayerId& taxpayer) const {
    std::lock_guard lock(mutex_);
    const json* own = ownMembersLocked(taxpayer);
    if (own == nullptr) {
        return {};
    }
    json view = scenario_;
    view.erase("taxpayers");
    // For the top level the view is already complete. An entry's member replaces the whole value
    // and is not merged: an entry whose "credentials" holds only a username does not get the top
    // level's password.
    if (own != &scenario_) {
        for (const auto& [key, value] : own->items()) {
            if (!serverWide(key)) {
                view[key] = value;
            }
        }
    }
    return view;
}

json ScenarioStore::member(const TaxpayerId& taxpayer, const std::string& key) const {
    std::lock_guard lock(mutex_);
    const json* found = memberLocked(taxpayer, key);
    return found == nullptr ? json() : *found;
}

json ScenarioStore::nextReply(const TaxpayerId& taxpayer, const std::string& path) {
    std::lock_guard lock(mutex_);
    const json* replies = memberLocked(taxpayer, "replies");
    if (replies == nullptr || !replies->is_object()) {
        return {};
    }
    auto script = replies->find(path);
    if (script == replies->end()) {
        return {};
    }
    // A single reply object is a list of one.
    if (script->is_object()) {
        return *script;
    }
    // Leaving on an empty list also keeps size() - 1 below from wrapping around.
    if (!script->is_array() || script->empty()) {
        return {};
    }
    // A path's first use creates its cursor at 0. The key includes the taxpayer, so two entries
    // that both fall back on the top level's "replies" still advance separately. With three
    // replies the cursor goes 0, 1, 2, 3 and stops, while the index goes 0, 1, 2, 2.
    auto& cursor = replyCursor_[{taxpayer, path}];
    const auto index = std::min(cursor, script->size() - 1);
    if (cursor < script->size()) {
        ++cursor;
    }
    return (*script)[index];
}

} // namespace localportal
