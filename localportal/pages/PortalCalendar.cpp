/*
 * Holds the fixed tables of months and quarters and answers questions about the values the period
 * drop-downs send. Both questions go through monthNumber first, so a malformed month is turned
 * down before a table or a year is looked at.
 */
#include "localportal/pages/PortalCalendar.h"

#include <algorithm>
#include <cctype>

namespace localportal::pages {

namespace {

bool allDigits(const std::string& text) {
    // The empty check is needed because all_of is true for an empty range. Taking the character as
    // unsigned char keeps isdigit defined for bytes above 0x7f.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Demands the two-digit form, so "4" and "13" are both refused while "04" gives 4. The length
// check also keeps stoi within range.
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

} // namespace

const std::array<PortalMonth, 12>& financialYearMonths() {
    // Built once on the first call and kept for the rest of the program, so callers may hold on to
    // the reference.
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

std::optional<std::string> returnPeriodOf(const std::string& financialYear,
                                          const std::string& monthValue) {
    const auto month = monthNumber(monthValue);
    if (!month) {
        return std::nullopt;
    }
    const auto dash = financialYear.find('-');
    // A missing dash gives npos, which differs from 4 as well, so this one test also covers years
    // without a dash and makes the substr calls below valid.
    if (dash != 4) {
        return std::nullopt;
    }
    const std::string first = financialYear.substr(0, 4);
    const std::string second = financialYear.substr(5);
    if (!allDigits(first) || !allDigits(second) || (second.size() != 2 && second.size() != 4)) {
        return std::nullopt;
    }
    // April to December fall in the first year, January to March in the second, whose century is
    // borrowed from the first. For "2023-24", month "04" gives "042023" and "01" gives "20" +
    // "24", thus "012024"; "2023-2024" gives the same, as just its last two digits are used.
    const std::string year =
        *month >= 4 ? first : first.substr(0, 2) + second.substr(second.size() - 2);
    return monthValue + year;
}

bool quarterHoldsMonth(const std::string& quarterValue, const std::string& monthValue) {
    const auto month = monthNumber(monthValue);
    if (!month) {
        return false;
    }
    for (const auto& quarter : portalQuarters()) {
        if (quarterValue == quarter.value) {
            // Quarter values are unique, so the first match settles the answer: "Q4" with "02" is
            // true, "Q1" with "02" false. An unknown quarter value runs through the loop and ends
            // in false.
            return std::find(quarter.months.begin(), quarter.months.end(), *month) !=
                   quarter.months.end();
        }
    }
    return false;
}

} // namespace localportal::pages
