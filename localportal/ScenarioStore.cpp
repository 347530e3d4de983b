#include "localportal/ScenarioStore.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace localportal {
namespace {

nlohmann::json checked(nlohmann::json scenario) {
    if (!scenario.is_object()) {
        throw std::invalid_argument("a scenario is a JSON object");
    }
    return scenario;
}

} // namespace

ScenarioStore::ScenarioStore(nlohmann::json scenario) : scenario_(checked(std::move(scenario))) {}

nlohmann::json ScenarioStore::snapshot() const {
    std::lock_guard lock(mutex_);
    return scenario_;
}

void ScenarioStore::replace(nlohmann::json scenario) {
    auto next = checked(std::move(scenario));
    std::lock_guard lock(mutex_);
    scenario_ = std::move(next);
    replyCursor_.clear();
}

nlohmann::json ScenarioStore::member(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = scenario_.find(key);
    return found == scenario_.end() ? nlohmann::json() : *found;
}

nlohmann::json ScenarioStore::nextReply(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto replies = scenario_.find("replies");
    if (replies == scenario_.end() || !replies->is_object()) {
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
    if (!script->is_array() || script->empty()) {
        return {};
    }
    auto& cursor = replyCursor_[path];
    const auto index = std::min(cursor, script->size() - 1);
    if (cursor < script->size()) {
        ++cursor;
    }
    return (*script)[index];
}

} // namespace localportal
