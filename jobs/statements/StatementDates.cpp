/*
 * Turns the date and period texts of a statement into calendar days, or into nothing when they
 * name no real day. Both public functions only cut the text into year, month and day; digitsValue
 * reads each piece, and checkedDay alone decides whether they make a day. A piece that cannot be
 * read travels on as an empty optional, so neither function has to check for it.
 */
#include "jobs/statements/StatementDates.h"

#include "os/AsciiText.h"

#include <charconv>

namespace corvath::jobs {

namespace {

// The whole text as a number of 1 to `digits` digits.
std::optional<int> digitsValue(std::string_view text, std::size_t digits) {
    if (text.empty() || text.size() > digits)
        return std::nullopt;
    int number = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
    // Reading must end at the text's end: "4a" stops after the 4 and is refused. from_chars
    // accepts a minus sign, hence the test for negatives.
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || number < 0)
        return std::nullopt;
    return number;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, as it indexes the table.
int daysIn(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::optional<CalendarDay> checkedDay(std::optional<int> year, std::optional<int> month,
                                      std::optional<int> day) {
    // The order matters: the optionals are tested before they are read, and the month's range
    // before daysIn uses it.
    if (!year || !month || !day || *year < 1900 || *year > 9999 || *month < 1 || *month > 12 ||
        *day < 1 || *day > daysIn(*year, *month))
        return std::nullopt;
    return CalendarDay{*year, *month, *day};
}

} // namespace

std::optional<CalendarDay> calendarDay(std::string_view text) {
    text = os::asciiTrimmed(text);
    const std::size_t first = text.find_first_of("-/");
    if (first == std::string_view::npos)
        return std::nullopt;
    // Looks for the same separator again, so "05-04/2023" is refused.
    const std::size_t second = text.find(text[first], first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::string_view a = text.substr(0, first);
    const std::string_view b = text.substr(first + 1, second - first - 1);
    const std::string_view c = text.substr(second + 1);
    // A first part of four characters means the year leads, as in "2023-04-05"; otherwise the day
    // does.
    if (a.size() == 4)
        return checkedDay(digitsValue(a, 4), digitsValue(b, 2), digitsValue(c, 2));
    return checkedDay(digitsValue(c, 4), digitsValue(b, 2), digitsValue(a, 2));
}

std::optional<CalendarDay> firstDayOfPeriod(std::string_view period) {
    // The length is checked first because substr(2) throws on a text shorter than two characters.
    if (period.size() != 6)
        return std::nullopt;
    return checkedDay(digitsValue(period.substr(2), 4), digitsValue(period.substr(0, 2), 2), 1);
}

} // namespace corvath::jobs
