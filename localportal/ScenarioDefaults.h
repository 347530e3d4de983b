#pragma once

#include "localportal/ScenarioStore.h"

#include <string>

namespace localportal {

// What a scenario that leaves a member out gets.
inline std::string gstinOf(const ScenarioStore& scenario) {
    const auto gstin = scenario.member("gstin");
    return gstin.is_string() ? gstin.get<std::string>() : "27AAPFU0939F1ZV";
}

inline nlohmann::json financialYears(const ScenarioStore& scenario) {
    auto years = scenario.member("financial_years");
    return years.is_array() ? years : nlohmann::json::array({"2024-25", "2023-24"});
}

} // namespace localportal
