/*
 * Checks and converts the portal's texts for financial years, return periods and dates. Length and
 * digits are tested through allDigits before std::stoi is called, which would throw on other text,
 * so malformed input gives an empty list, false or no value.
 */
#include "localportal/ReturnPeriods.h"

#include <array>
#include <cctype>

namespace localportal {
namespace {

constexpr std::array<const char*, 12> monthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

bool allDigits(const std::string& text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) {
        return false;
    }
    for (std::size_t i = from; i < from + count; ++i) {
        // isdigit is undefined for negative values, which a plain char can hold for bytes above
        // 127; hence the cast.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

std::string twoDigits(int number) {
    return (number < 10 ? "0" : "") + std::to_string(number);
}

} // namespace

std::vector<PeriodMonth> monthsOfFinancialYear(const std::string& financialYear) {
    if (financialYear.size() != 7 || financialYear[4] != '-' || !allDigits(financialYear, 0, 4) ||
        !allDigits(financialYear, 5, 2)) {
        return {};
    }
    const int first = std::stoi(financialYear.substr(0, 4));
    std::vector<PeriodMonth> months;
    for (int i = 0; i < 12; ++i) {
        // For "2023-24", i = 0 gives month 4 and "042023"; i = 9 gives 12 % 12 + 1 = 1, which
        // belongs to the next year: "012024".
        const int month = (3 + i) % 12 + 1; // April first
        const int year = month >= 4 ? first : first + 1;
        months.push_back({monthNames[month - 1], twoDigits(month) + std::to_string(year)});
    }
    return months;
}

bool isReturnPeriod(const std::string& text) {
    if (text.size() != 6 || !allDigits(text, 0, 6)) {
        return false;
    }
    const int month = std::stoi(text.substr(0, 2));
    return month >= 1 && month <= 12;
}

std::optional<int> sortableDate(const std::string& text) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/' || !allDigits(text, 0, 2) ||
        !allDigits(text, 3, 2) || !allDigits(text, 6, 4)) {
        return std::nullopt;
    }
    const int day = std::stoi(text.substr(0, 2));
    const int month = std::stoi(text.substr(3, 2));
    const int year = std::stoi(text.substr(6, 4));
    if (day < 1 || day > 31 || month < 1 || month > 12) {
        return std::nullopt;
    }
    // "05/04/2023" becomes 20230405, so comparing numbers compares days. The largest result,
    // 99991231, fits a 32-bit int.
    return year * 10000 + month * 100 + day;
}

} // namespace localportal
