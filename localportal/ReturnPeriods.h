#pragma once

#include <optional>
#include <string>
#include <vector>

namespace localportal {

struct PeriodMonth {
    std::string month; // "April"
    std::string value; // "042023"
};

// The twelve months of a financial year such as "2023-24", April to March,
// with their MMYYYY codes; empty for text that is not such a year.
std::vector<PeriodMonth> monthsOfFinancialYear(const std::string& financialYear);

// True for six digits MMYYYY with a month from 01 to 12.
bool isReturnPeriod(const std::string& text);

// A day as dd/mm/yyyy turned into yyyymmdd for comparing; none when the text
// is not such a date.
std::optional<int> sortableDate(const std::string& text);

} // namespace localportal
