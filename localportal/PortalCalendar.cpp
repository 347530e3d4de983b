/*
 * Checks and converts the portal's dates, return periods (MMYYYY) and financial years that run
 * from April to March. Two fixed tables, of months and of quarters, supply the order and the
 * names, and the other functions search them or do arithmetic on the text. Malformed input mostly
 * comes back as nullopt, false or an empty list; financialYearOfPeriod is the exception and
 * expects a period that isReturnPeriod has accepted.
 */
#include "localportal/PortalCalendar.h"

#include <algorithm>
#include <cctype>

namespace localportal {

namespace {

// Refusing empty text matters to callers that go on to std::stoi, which throws when there are no
// digits. The unsigned char parameter keeps negative char values away from std::isdigit, where
// they are undefined.
bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Exactly two digits are needed: "04" gives 4, while "4", "00" and "13" give nullopt.
std::optional<int> monthNumber(const std::string& value) {
    if (value.size() != 2 || !allDigits(value)) {
        return std::nullopt;
    }
    const int number = std::stoi(value);
    if (number < 1 || number > 12) {
        return std::nullopt;
    }
    return number;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table unchecked.
int daysInMonth(int month, int year) {
    static constexpr int monthLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return monthLength[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

} // namespace

const std::array<PortalMonth, 12>& financialYearMonths() {
    static const std::array<PortalMonth, 12> months{{{4, "April", "04"},
                                                     {5, "May", "05"},
                                                     {6, "June", "06"},
                                                     {7, "July", "07"},
                                                     {8, "August", "08"},
                                                     {9, "September", "09"},
                                                     {10, "October", "10"},
                                                     {11, "November", "11"},
                                                     {12, "December", "12"},
                                                     {1, "January", "01"},
                                                     {2, "February", "02"},
                                                     {3, "March", "03"}}};
    return months;
}

const std::array<PortalQuarter, 4>& portalQuarters() {
    static const std::array<PortalQuarter, 4> quarters{
        {{"Quarter 1 (Apr - Jun)", "Q1", {4, 5, 6}},
         {"Quarter 2 (Jul - Sep)", "Q2", {7, 8, 9}},
         {"Quarter 3 (Oct - Dec)", "Q3", {10, 11, 12}},
         {"Quarter 4 (Jan - Mar)", "Q4", {1, 2, 3}}}};
    return quarters;
}

std::string monthValueOf(int month) {
    return (month < 10 ? "0" : "") + std::to_string(month);
}

std::optional<std::string> returnPeriodOf(const std::string& financialYear,
                                          const std::string& monthValue) {
    const auto month = monthNumber(monthValue);
    if (!month) {
        return std::nullopt;
    }
    const auto dash = financialYear.find('-');
    if (dash != 4) {
        return std::nullopt;
    }
    const std::string first = financialYear.substr(0, 4);
    const std::string second = financialYear.substr(5);
    if (!allDigits(first) || !allDigits(second) || (second.size() != 2 && second.size() != 4)) {
        return std::nullopt;
    }
    // April to December fall in the first year, January to March in the second. For "2024-25",
    // month "04" gives "042024" and "02" gives "022025"; "2024-2025" gives the same, as only the
    // last two digits of the second part are used.
    const std::string year =
        *month >= 4 ? first : first.substr(0, 2) + second.substr(second.size() - 2);
    return monthValue + year;
}

std::vector<PeriodMonth> monthsOfFinancialYear(const std::string& financialYear) {
    std::vector<PeriodMonth> months;
    for (const auto& month : financialYearMonths()) {
        const auto period = returnPeriodOf(financialYear, month.value);
        if (!period) {
            // The month values come from the table and are valid, so a failure means the financial
            // year is malformed, and the list is returned empty.
            return {};
        }
        months.push_back({month.name, *period});
    }
    return months;
}

bool isReturnPeriod(const std::string& text) {
    if (text.size() != 6 || !allDigits(text)) {
        return false;
    }
    return monthNumber(text.substr(0, 2)).has_value();
}

std::string financialYearOfPeriod(const std::string& period) {
    const int month = std::stoi(period.substr(0, 2));
    const int year = std::stoi(period.substr(2));
    // January to March belong to the year that began the April before: "022025" gives "2024-25".
    // monthValueOf serves below to pad the second year to two digits, so 2008 gives "2008-09".
    const int first = month >= 4 ? year : year - 1;
    return std::to_string(first) + "-" + monthValueOf((first + 1) % 100);
}

bool quarterHoldsMonth(const std::string& quarterValue, const std::string& monthValue) {
    const auto month = monthNumber(monthValue);
    if (!month) {
        return false;
    }
    for (const auto& quarter : portalQuarters()) {
        if (quarterValue == quarter.value) {
            return std::find(quarter.months.begin(), quarter.months.end(), *month) !=
                   quarter.months.end();
        }
    }
    return false;
}

std::optional<int> sortableDate(const std::string& text) {
    // The length is tested first, so the indexes and substr calls stay within the text.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/' || !allDigits(text.substr(0, 2)) ||
        !allDigits(text.substr(3, 2)) || !allDigits(text.substr(6, 4))) {
        return std::nullopt;
    }
    const int day = std::stoi(text.substr(0, 2));
    const int month = std::stoi(text.substr(3, 2));
    const int year = std::stoi(text.substr(6, 4));
    // The day is checked only against 31, so 30/02/2024 still gets a number, 20240230;
    // isCalendarDate is the stricter test.
    if (day < 1 || day > 31 || month < 1 || month > 12) {
        return std::nullopt;
    }
    return year * 10000 + month * 100 + day;
}

bool isCalendarDate(const std::string& text) {
    const auto sortable = sortableDate(text);
    if (!sortable) {
        return false;
    }
    // Takes the number apart again: 20240230 gives day 30, month 2 and year 2024, and is refused
    // because that February has 29 days.
    const int day = *sortable % 100;
    const int month = *sortable / 100 % 100;
    const int year = *sortable / 10000;
    return day <= daysInMonth(month, year);
}

// Both dates must lie in the same calendar year, which holds for every quarter, January to March
// included. 01/04/2024 to 30/06/2024 passes; a single month or a whole year does not. The year's
// own characters are only compared with each other, so callers check the dates with isCalendarDate
// first.
bool isQuarterSpan(const std::string& from, const std::string& to) {
    if (from.size() != 10 || to.size() != 10 || from.substr(6) != to.substr(6)) {
        return false;
    }
    return std::any_of(portalQuarters().begin(), portalQuarters().end(), [&](const auto& quarter) {
        const int firstMonth = quarter.months.front();
        const int lastMonth = quarter.months.back();
        // The quarters' last months are never February: their length is fixed.
        const std::string firstDay = "01/" + monthValueOf(firstMonth) + "/";
        const std::string lastDay =
            std::to_string(daysInMonth(lastMonth, 1)) + "/" + monthValueOf(lastMonth) + "/";
        return from.compare(0, 6, firstDay) == 0 && to.compare(0, 6, lastDay) == 0;
    });
}

} // namespace localportal
