/*
 * Turns a financial year and a month name into the six-digit period that the rest builds on.
 * getPeriodInfo checks both texts and throws PeriodError on a bad one; verify_date reads the
 * period back into a local date to compare with the clock, and returnFilePath puts it into the
 * file name that findFile then looks for. isFinancialYear stands apart: it alone tests that the
 * two years follow each other.
 */
#include "jobs/Periods.h"

#include "jobs/files/BrowserLeftovers.h"
#include "os/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace corvath::jobs {

const std::array<std::string, 12> financialYearMonths{
    "April",   "May",      "June",     "July",    "August",   "September",
    "October", "November", "December", "January", "February", "March"};

const std::array<std::string, 12> calendarMonths{"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

namespace {

// An empty text is refused separately, as all_of holds for an empty range. The unsigned char
// parameter keeps isdigit defined for bytes above 127.
bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

int monthNumberOrThrow(const std::string& month) {
    const auto number = monthNumber(month);
    if (!number)
        throw PeriodError("\"" + month + "\" is not a month name");
    return *number;
}

// The calendar year the month falls in. Both ends of the year are checked
// whatever the month, so a malformed year fails for every month alike rather
// than only for January to March.
std::string calendarYearOf(const std::string& financial_year, int month) {
    // Six characters are the least that keep the first four and the last two from overlapping, and
    // the length test runs first so that neither substr can go out of range.
    const bool wellFormed = financial_year.size() >= 6 && allDigits(financial_year.substr(0, 4)) &&
                            allDigits(financial_year.substr(financial_year.size() - 2));
    if (!wellFormed)
        throw PeriodError("\"" + financial_year + "\" is not a financial year such as 2023-24");
    if (month >= 4)
        return financial_year.substr(0, 4);
    // March of "2023-24" gives "20" + "24", so 2024; "2023-2024" gives the same.
    return financial_year.substr(0, 2) + financial_year.substr(financial_year.size() - 2);
}

} // namespace

bool isFinancialYear(const std::string& year) {
    const auto digits = [&](std::size_t from, std::size_t count) {
        return std::all_of(year.begin() + static_cast<std::ptrdiff_t>(from),
                           year.begin() + static_cast<std::ptrdiff_t>(from + count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    // The length test must come first: digits reads by position and does not check bounds itself.
    if (year.size() != 7 || year[4] != '-' || !digits(0, 4) || !digits(5, 2))
        return false;
    const int first = std::stoi(year.substr(0, 4));
    const int second = std::stoi(year.substr(5, 2));
    // The remainder covers the turn of a century: 1999 gives 2000 % 100 = 0, which matches "00".
    return (first + 1) % 100 == second;
}

std::optional<int> monthNumber(const std::string& month) {
    const std::string wanted = os::asciiLower(month);
    for (size_t i = 0; i < calendarMonths.size(); ++i) {
        if (os::asciiLower(calendarMonths[i]) == wanted)
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

std::string getPeriodInfo(const std::string& financial_year, const std::string& month) {
    // The month is checked before the year, so when both are bad the error names the month.
    const int number = monthNumberOrThrow(month);
    const std::string twoDigits = (number < 10 ? "0" : "") + std::to_string(number);
    return twoDigits + calendarYearOf(financial_year, number);
}

bool verify_date(const std::string& financial_year, const std::string& month,
                 std::chrono::system_clock::time_point now) {
    const std::string period = getPeriodInfo(financial_year, month);
    std::tm firstMidnight{};
    // std::tm counts years from 1900 and months from 0: April of "2023-24" is "042023", so tm_year
    // becomes 123 and tm_mon 3.
    firstMidnight.tm_year = std::stoi(period.substr(2)) - 1900;
    firstMidnight.tm_mon = std::stoi(period.substr(0, 2)) - 1;
    firstMidnight.tm_mday = 1;
    // Let the C library decide whether summer time applies on that day.
    firstMidnight.tm_isdst = -1;
    const std::time_t start = std::mktime(&firstMidnight);
    if (start == static_cast<std::time_t>(-1))
        throw PeriodError("the start of " + month + " " + financial_year +
                          " is outside the clock's range");
    return std::chrono::system_clock::from_time_t(start) < now;
}

std::filesystem::path returnFilePath(const RunContext& context, const std::string& gstr_type,
                                     const std::string& gstin, const std::string& month,
                                     bool is_sub) {
    // The GSTIN comes from the portal's reply and becomes part of a path: only
    // the letters and digits a GSTIN is made of may go there.
    const bool plainGstin =
        !gstin.empty() && std::all_of(gstin.begin(), gstin.end(),
                                      [](unsigned char c) { return std::isalnum(c) != 0; });
    if (!plainGstin)
        throw PeriodError("\"" + gstin + "\" is no GSTIN to name the " + gstr_type + " file of " +
                          month + " by");
    // is_sub changes the prefix alone: the IFF file still belongs in the folder of gstr_type.
    const std::string fileType = is_sub ? "IFF" : gstr_type;
    const std::string fileName = fileType + "_" + gstin + "_" +
                                 getPeriodInfo(context.request.financial_year.value_or(""), month) +
                                 ".pdf";
    // A gstr_type other than GSTR1 or GSTR3B leaves here as std::invalid_argument, not as
    // PeriodError.
    return context.folders.downloadFolderOf(gstr_type) / fileName;
}

bool findFile(const RunContext& context, const std::string& gstr_type, const std::string& gstin,
              const std::string& month, bool is_sub) {
    // The path is built before the log line, so a bad GSTIN or period throws with nothing logged.
    const auto path = returnFilePath(context, gstr_type, gstin, month, is_sub);
    context.status->debug("searching for file " + path.string());

    return isWholeDownload(path);
}

} // namespace corvath::jobs
