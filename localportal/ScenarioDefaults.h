#pragma once

#include "localportal/TaxpayerScenario.h"

#include <string>
#include <vector>

namespace localportal {

// What a scenario that leaves a member out gets. The API and the pages both
// read these members through here, so the two halves of the portal always
// agree on the taxpayer and the years.

// The scenario's "gstin" member when it is text, else the default taxpayer.
inline std::string gstinFrom(const nlohmann::json& gstin) {
    return gstin.is_string() ? gstin.get<std::string>() : "27AAPFU0939F1ZV";
}

// The texts of the scenario's "financial_years" member when it is a list,
// newest first as the portal lists them; else 2024-25 and 2023-24.
inline std::vector<std::string> financialYearsFrom(const nlohmann::json& years) {
    if (!years.is_array()) {
        return {"2024-25", "2023-24"};
    }
    std::vector<std::string> texts;
    for (const auto& year : years) {
        if (year.is_string()) {
            texts.push_back(year.get<std::string>());
        }
    }
    return texts;
}

inline std::string gstinOf(const TaxpayerScenario& scenario) {
    return gstinFrom(scenario.member("gstin"));
}

inline std::vector<std::string> financialYears(const TaxpayerScenario& scenario) {
    return financialYearsFrom(scenario.member("financial_years"));
}

} // namespace localportal
