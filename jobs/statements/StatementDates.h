#pragma once

#include <optional>
#include <string_view>

namespace corvath::jobs {

struct CalendarDay {
    int year;
    int month;
    int day;
};

// A statement's date as a day: "05-04-2023" (the portal's DD-MM-YYYY),
// "05/04/2023" or "2023-04-05". None for anything else, a day the calendar
// lacks, or a year a spreadsheet cannot show (before 1900).
std::optional<CalendarDay> calendarDay(std::string_view text);

// The first day of a period MMYYYY; none when it is no period.
std::optional<CalendarDay> firstDayOfPeriod(std::string_view period);

} // namespace corvath::jobs
