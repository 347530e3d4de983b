/*
 * Builds the file names of monthly statements and yearly workbooks, and does the arithmetic
 * between return periods and April-to-March financial years. Every GSTIN, period or year is
 * checked before it becomes part of a name, and a bad one throws PeriodError. monthOf is the
 * single check of a period, and shortFinancialYear the single check of a year.
 */
#include "jobs/statements/StatementFiles.h"

#include "jobs/Periods.h"

#include <algorithm>

namespace corvath::jobs {

namespace {

// True for an empty text as well, so callers also check the length.
bool allDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A GSTIN goes into a file name as it is: nothing that could leave the
// folder or upset Windows.
const std::string& checkedGstin(const std::string& gstin) {
    // The test for empty is needed because all_of accepts an empty text.
    if (gstin.empty() || !std::all_of(gstin.begin(), gstin.end(), isAsciiLetterOrDigit))
        throw PeriodError("\"" + gstin + "\" is not a GSTIN of letters and digits");
    return gstin;
}

struct MonthOfYear {
    int month;
    int year;
};

MonthOfYear monthOf(const std::string& period) {
    // Six digits are assured here, so the stoi calls below cannot throw: "042023" gives month 4
    // and year 2023.
    if (period.size() != 6 || !allDigits(period))
        throw PeriodError("\"" + period + "\" is not a return period such as 042023");
    const int month = std::stoi(period.substr(0, 2));
    if (month < 1 || month > 12)
        throw PeriodError("\"" + period + "\" is not a return period such as 042023");
    return {month, std::stoi(period.substr(2))};
}

// Keeps the last two digits with a leading zero: 2024 gives "24" and 2100 gives "00".
std::string twoDigits(int number) {
    return (number % 100 < 10 ? "0" : "") + std::to_string(number % 100);
}

} // namespace

const char* statementPrefix(StatementKind kind) {
    return kind == StatementKind::Gstr2b ? "GSTR2B" : "GSTR2A";
}

std::string statementMonthFileName(StatementKind kind, const std::string& gstin,
                                   const std::string& period) {
    // Called only for its check; the result is dropped and the period goes into the name as given.
    monthOf(period);
    return std::string(statementPrefix(kind)) + "_" + checkedGstin(gstin) + "_" + period + ".json";
}

std::string statementYearFileName(StatementKind kind, const std::string& gstin,
                                  const std::string& financialYear) {
    return std::string(statementPrefix(kind)) + "_" + checkedGstin(gstin) + "_" +
           shortFinancialYear(financialYear) + ".xlsx";
}

std::string shortFinancialYear(const std::string& financialYear) {
    const auto refuse = [&]() -> PeriodError {
        return PeriodError("\"" + financialYear + "\" is not a financial year such as 2023-24");
    };
    const std::size_t dash = financialYear.find('-');
    // A missing dash gives npos, which is not 4 either, so this one test covers both cases.
    if (dash != 4)
        throw refuse();
    const std::string first = financialYear.substr(0, 4);
    const std::string second = financialYear.substr(5);
    if (!allDigits(first) || !allDigits(second) || (second.size() != 2 && second.size() != 4))
        throw refuse();
    const int start = std::stoi(first);
    const int end = std::stoi(second);
    // A short second half is compared modulo 100, so "1999-00" passes: (1999 + 1) % 100 is 0.
    const bool follows = second.size() == 4 ? end == start + 1 : end == (start + 1) % 100;
    if (!follows)
        throw refuse();
    return first + "-" + twoDigits(start + 1);
}

std::string financialYearOfPeriod(const std::string& period) {
    const MonthOfYear month = monthOf(period);
    // January to March belong to the year that began the April before: "012024" starts in 2023 and
    // gives "2023-24".
    const int start = month.month >= 4 ? month.year : month.year - 1;
    return std::to_string(start) + "-" + twoDigits(start + 1);
}

int placeInFinancialYear(const std::string& period) {
    // April gives (4 + 8) % 12 = 0, January 9 and March 11.
    return (monthOf(period).month + 8) % 12;
}

} // namespace corvath::jobs
