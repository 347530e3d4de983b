#pragma once

#include <array>
#include <optional>
#include <string>

namespace localportal::pages {

struct PortalMonth {
    int number;        // 1..12
    const char* name;  // "April"
    const char* value; // option value, "04"
};

struct PortalQuarter {
    const char* label; // "Quarter 1 (Apr - Jun)"
    const char* value; // "Q1"
    std::array<int, 3> months;
};

// The months as the portal's period drop-down lists them: April first.
const std::array<PortalMonth, 12>& financialYearMonths();
const std::array<PortalQuarter, 4>& portalQuarters();

// "MMYYYY" of a month of a financial year "2023-24" (or "2023-2024"); no
// value when the year or the month value is not of that form.
std::optional<std::string> returnPeriodOf(const std::string& financialYear,
                                          const std::string& monthValue);

// True when the quarter value ("Q1".."Q4") holds the month value ("01".."12").
bool quarterHoldsMonth(const std::string& quarterValue, const std::string& monthValue);

} // namespace localportal::pages
