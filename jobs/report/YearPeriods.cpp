/*
 * Translates between period names and places in a financial year that runs from April to March. A
 * place counts from 0: months go from 0 (April) to 11 (March), and the job "drc3" uses quarters 0
 * to 3 instead. periodPlace reads a row's period, askedPlace a month name, and periodStart turns a
 * place back into a point in time. Text or places they cannot interpret give nullopt, not an
 * exception.
 */
#include "jobs/report/YearPeriods.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>

namespace corvath::jobs {

namespace {

// In the financial year's order.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "april",   "may",      "june",     "july",    "august",   "september",
    "october", "november", "december", "january", "february", "march",
};
// Must keep the same order as kMonthNames, since a place found there picks the heading here.
constexpr std::array<std::string_view, 12> kMonthHeadings = {
    "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec", "Jan", "Feb", "Mar",
};
constexpr std::size_t kMonthsInQuarter = 3;

bool byQuarter(std::string_view job) {
    return job == "drc3";
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Case does not matter, but the whole name must match: "APRIL" gives 0, "Apr" gives nullopt.
std::optional<std::size_t> monthOfYear(std::string_view name) {
    const auto found = std::find(kMonthNames.begin(), kMonthNames.end(), lowered(name));
    if (found == kMonthNames.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - kMonthNames.begin());
}

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// "01/10/2023 - 31/12/2023": the month of the first day.
std::optional<std::size_t> monthOfDates(std::string_view text) {
    // Checks only the first date's slashes and month digits; the day, the year and what follows
    // are not looked at.
    if (text.size() < 10 || text[2] != '/' || text[5] != '/' || !isDigit(text[3]) ||
        !isDigit(text[4]))
        return std::nullopt;
    const int month = (text[3] - '0') * 10 + (text[4] - '0');
    if (month < 1 || month > 12)
        return std::nullopt;
    // Shifts the calendar month so that April is 0: April gives (4 + 8) % 12 = 0, January 9 and
    // March 11.
    return static_cast<std::size_t>((month + 8) % 12);
}

} // namespace

// The position of a heading equals the place periodPlace gives for the same job.
std::vector<std::string> periodHeadings(std::string_view job) {
    if (byQuarter(job))
        return {"Q1", "Q2", "Q3", "Q4"};
    return {kMonthHeadings.begin(), kMonthHeadings.end()};
}

std::optional<std::size_t> periodPlace(std::string_view job, std::string_view period) {
    if (byQuarter(job)) {
        // "Q3 2023-24" gives '3' - '1' = 2. After the digit only the end or a space is accepted,
        // so "Q10" is no quarter.
        if (period.size() >= 2 && (period[0] == 'Q' || period[0] == 'q') && period[1] >= '1' &&
            period[1] <= '4' && (period.size() == 2 || period[2] == ' '))
            return static_cast<std::size_t>(period[1] - '1');
        // "01/10/2023 - 31/12/2023" starts in October, place 6, and 6 / 3 gives quarter 2, the
        // same as "Q3".
        if (const auto month = monthOfDates(period))
            return *month / kMonthsInQuarter;
        return std::nullopt;
    }
    // Only what follows the last " - " is read as the month; without a dash the whole text is.
    if (const auto dash = period.rfind(" - "); dash != std::string_view::npos)
        period.remove_prefix(dash + 3);
    return monthOfYear(period);
}

std::optional<std::size_t> askedPlace(std::string_view job, std::string_view month) {
    const auto place = monthOfYear(month);
    // For a quarterly job a month stands for the quarter it falls in: May is place 1, and 1 / 3
    // gives quarter 0.
    if (place && byQuarter(job))
        return *place / kMonthsInQuarter;
    return place;
}

std::optional<std::chrono::system_clock::time_point>
periodStart(std::string_view job, const std::string& year, std::size_t place) {
    // Only the first four characters must be digits, so "2023-24" counts as 2023; the check also
    // keeps std::stoi from throwing.
    if (year.size() < 4 || !std::all_of(year.begin(), year.begin() + 4, isDigit))
        return std::nullopt;
    // A quarter starts at its first month. Quarter 4 or higher gives 12 or more and is turned away
    // just below.
    const std::size_t monthPlace = byQuarter(job) ? place * kMonthsInQuarter : place;
    if (monthPlace >= kMonthNames.size())
        return std::nullopt;
    std::tm first{};
    // Places 9 to 11 are January to March and fall in the next calendar year: "2023-24" with month
    // place 9 becomes January 2024.
    first.tm_year = std::stoi(year.substr(0, 4)) + (monthPlace >= 9 ? 1 : 0) - 1900;
    first.tm_mon = static_cast<int>((monthPlace + 3) % 12);
    first.tm_mday = 1;
    // Lets mktime work out whether daylight saving time applies on that day; the result is local
    // midnight.
    first.tm_isdst = -1;
    const std::time_t start = std::mktime(&first);
    if (start == static_cast<std::time_t>(-1))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(start);
}

} // namespace corvath::jobs
