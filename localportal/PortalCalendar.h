#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace localportal {

// The portal's calendar, for the pages and the JSON API alike: financial
// years ("2023-24", April to March), return periods ("MMYYYY"), quarters and
// dates ("dd/mm/yyyy").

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

// The months as the portal lists them: April first.
const std::array<PortalMonth, 12>& financialYearMonths();
const std::array<PortalQuarter, 4>& portalQuarters();

// "04" for April.
std::string monthValueOf(int month);

// "MMYYYY" of a month of a financial year "2023-24" (or "2023-2024"):
// April to December in the first year, January to March in the one written
// second. No value when the year or the month value ("01".."12") is not of
// that form.
std::optional<std::string> returnPeriodOf(const std::string& financialYear,
                                          const std::string& monthValue);

struct PeriodMonth {
    std::string month; // "April"
    std::string value; // "042023"
};

// The twelve months of a financial year with their return periods, April
// first; empty for text that is not such a year.
std::vector<PeriodMonth> monthsOfFinancialYear(const std::string& financialYear);

// True for six digits MMYYYY with a month from 01 to 12.
bool isReturnPeriod(const std::string& text);

// "2023-24" for any return period from April 2023 to March 2024. Only for
// text that isReturnPeriod accepts.
std::string financialYearOfPeriod(const std::string& period);

// True when the quarter value ("Q1".."Q4") holds the month value ("01".."12").
bool quarterHoldsMonth(const std::string& quarterValue, const std::string& monthValue);

// A day as dd/mm/yyyy turned into yyyymmdd for comparing; none when the text
// is not such a date (the day only checked to be 01..31).
std::optional<int> sortableDate(const std::string& text);

// A date dd/mm/yyyy that exists on the calendar (31/06 does not).
bool isCalendarDate(const std::string& text);

// True when the two dates are the first and the last day of one quarter of
// one calendar year.
bool isQuarterSpan(const std::string& from, const std::string& to);

} // namespace localportal
