/*
 * Turns a cell's stored number into text, either as a plain number or as a calendar day. shownDate
 * walks a format code letter by letter and gives up with none at the first thing it does not write
 * out, while isoDate writes one fixed layout. Both first test the serial's range, then floor it to
 * a whole day, shift that to days since 1970 and split it into year, month, day and weekday.
 * isDateFormat reads the same kind of code but only answers yes or no. Nothing is kept between
 * calls.
 */
#include "jobs/files/CellText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace corvath::jobs {

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    // 0 for Sunday.
    int weekday = 0;
};

// The civil calendar day of a count of days since 1970-01-01 (Howard
// Hinnant's days-to-civil).
CalendarDay civilDay(std::int64_t days) {
    CalendarDay out;
    // Day 0 was a Thursday: 11 % 7 is 4. The remainder of a negative count lies between -6 and 0,
    // so adding 11 rather than 4 keeps the sum positive.
    out.weekday = static_cast<int>(((days % 7) + 11) % 7);
    // Counts from 1 March of year 0 instead, so a leap day falls at the end of its year and the
    // months before it stay regular. Day 0 becomes 719468: era 4, day 135080 of it, year 369, day
    // 306 of that year, which is month 10 counted from March as 0, so January 1970.
    days += 719468;
    // Division truncates toward zero, so negative days are moved down first to land in the era
    // (400 years, 146097 days) below; dayOfEra then stays within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    out.day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    out.month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    out.year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 +
                                (out.month <= 2 ? 1 : 0));
    return out;
}

// Serial 60 of the 1900 epoch is 29 February 1900, a day that never was:
// the spreadsheets keep it for the sake of an old one that believed in it.
CalendarDay dayOfSerial(double serial, bool epoch1904) {
    const auto whole = static_cast<std::int64_t>(std::floor(serial));
    if (epoch1904)
        return civilDay(whole - 24107);
    if (whole == 60)
        return {1900, 2, 29, 3};
    // Serial 1 gives -25567, which is 1900-01-01. From 61 on the false day has used up one number,
    // so one more is subtracted: 61 gives -25508, 1900-03-01.
    return civilDay(whole - (whole < 60 ? 25568 : 25569));
}

// Day serials a spreadsheet shows as a date: 1900-01-01 to 9999-12-31.
bool isShownAsDate(double serial) {
    // The upper bound is one past the last whole day, so a time on that day still passes. A bare
    // time such as 0.5 is below 1 and is not taken for a date.
    return std::isfinite(serial) && serial >= 1 && serial < 2958466;
}

constexpr std::array<std::string_view, 12> monthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> dayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

std::string twoDigits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
           static_cast<char>('0' + value % 10);
}

// One run of the same date letter ("mmm", "yyyy") as the day shows it;
// none for a letter that is not one of a date's.
std::optional<std::string> shownRun(char letter, std::size_t length, const CalendarDay& day) {
    switch (letter) {
    case 'd':
        if (length == 1)
            return std::to_string(day.day);
        if (length == 2)
            return twoDigits(day.day);
        if (length == 3)
            return std::string(dayNames[static_cast<std::size_t>(day.weekday)].substr(0, 3));
        return std::string(dayNames[static_cast<std::size_t>(day.weekday)]);
    case 'm': {
        const auto name = monthNames[static_cast<std::size_t>(day.month - 1)];
        if (length == 1)
            return std::to_string(day.month);
        if (length == 2)
            return twoDigits(day.month);
        if (length == 3)
            return std::string(name.substr(0, 3));
        if (length == 5)
            return std::string(name.substr(0, 1));
        return std::string(name);
    }
    case 'y':
        return length <= 2 ? twoDigits(day.year % 100) : std::to_string(day.year);
    default:
        return std::nullopt;
    }
}

} // namespace

std::string shownNumber(double value) {
    if (!std::isfinite(value))
        return "#NUM!";
    char buffer[64];
    auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // Stays the original value when the 15-digit text cannot be read back, as when rounding the
    // largest double up puts it out of range.
    double kept = value;
    std::from_chars(buffer, written.ptr, kept);
    if (kept == 0)
        return "0";
    // Printed as an integer because the shortest form of a double may be an exponent: 100000 would
    // come out as 1e+05. Below 1e15 the value fits long long with room to spare.
    if (std::fabs(kept) < 1e15 && kept == std::trunc(kept))
        written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(kept));
    else
        written = std::to_chars(buffer, buffer + sizeof buffer, kept);
    return std::string(buffer, written.ptr);
}

bool isDateFormat(std::string_view formatCode) {
    for (std::size_t at = 0; at < formatCode.size(); ++at) {
        const char c = lowerAscii(formatCode[at]);
        if (c == '"') {
            at = formatCode.find('"', at + 1);
            if (at == std::string_view::npos)
                return false;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++at;
        } else if (c == '[') {
            // [Red] and [$-4009] say nothing of dates; [h] and [mm] count
            // elapsed time.
            const char first = at + 1 < formatCode.size() ? lowerAscii(formatCode[at + 1]) : ' ';
            if (first == 'h' || first == 'm' || first == 's')
                return true;
            at = formatCode.find(']', at);
            if (at == std::string_view::npos)
                return false;
        } else if (c == ';') {
            // Only the first section is judged; letters after the semicolon do not count.
            return false;
        } else if (c == 'd' || c == 'm' || c == 'y' || c == 'h') {
            return true;
        }
    }
    return false;
}

// An empty format code gives an empty text rather than none, and the time of day in the serial is
// dropped. With dd-mmm-yyyy, 45017 becomes 01-Apr-2023.
std::optional<std::string> shownDate(double serial, bool epoch1904, std::string_view formatCode) {
    if (!isShownAsDate(serial))
        return std::nullopt;
    const CalendarDay day = dayOfSerial(serial, epoch1904);
    std::string out;
    for (std::size_t at = 0; at < formatCode.size(); ++at) {
        const char c = lowerAscii(formatCode[at]);
        if (c == ';')
            break;
        if (c == '"') {
            const auto end = formatCode.find('"', at + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            out += formatCode.substr(at + 1, end - at - 1);
            at = end;
        } else if (c == '\\') {
            if (at + 1 < formatCode.size())
                out += formatCode[++at];
        } else if (c == '[') {
            // A locale ([$-4009]) or a colour; an elapsed time was refused
            // by the letters inside it.
            const auto end = formatCode.find(']', at);
            if (end == std::string_view::npos)
                return std::nullopt;
            const char first = at + 1 < end ? lowerAscii(formatCode[at + 1]) : ' ';
            if (first != '$' && !(first >= 'a' && first <= 'z'))
                return std::nullopt;
            if (first == 'h' || first == 'm' || first == 's')
                return std::nullopt;
            at = end;
        } else if (c == 'd' || c == 'm' || c == 'y') {
            std::size_t length = 1;
            // Takes the whole run in either case, since its length picks the form; at is then left
            // on the last letter for the loop to step past.
            while (at + length < formatCode.size() && lowerAscii(formatCode[at + length]) == c)
                ++length;
            const auto run = shownRun(c, length, day);
            if (!run)
                return std::nullopt;
            out += *run;
            at += length - 1;
        } else if (c == '-' || c == '/' || c == '.' || c == ',' || c == ' ' || c == '(' ||
                   c == ')' || c == '\'') {
            out += formatCode[at];
        } else {
            // Hours, seconds, AM/PM, digits, eras: not a plain date.
            return std::nullopt;
        }
    }
    return out;
}

std::string isoDate(double serial, bool epoch1904) {
    if (!isShownAsDate(serial))
        return shownNumber(serial);
    const CalendarDay day = dayOfSerial(serial, epoch1904);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    std::string out = text;
    // 0.4375 of a day is 630 minutes, 10:30. A fraction that rounds to 0 or to 1440 leaves the day
    // alone, so 24:00 is not written.
    const auto minutes = static_cast<int>(std::lround((serial - std::floor(serial)) * 24 * 60));
    if (minutes > 0 && minutes < 24 * 60)
        out += " " + twoDigits(minutes / 60) + ":" + twoDigits(minutes % 60);
    return out;
}

} // namespace corvath::jobs
