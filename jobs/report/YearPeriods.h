#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvath::jobs {

// The periods of a job's financial year in their order: the twelve months
// April to March, or for the DRC-03 job its four quarters.
std::vector<std::string> periodHeadings(std::string_view job);

// Where a report row's period stands among its job's periods: a month name
// ("April", or "2023-24 - april" as a GSTR run names the month it is at), a
// quarter ("Q3 2023-24", or the dates of its search, "01/10/2023 -
// 31/12/2023"). None for a period that names no place: a whole job's row.
std::optional<std::size_t> periodPlace(std::string_view job, std::string_view period);

// The place of a month the list asks for ("june") among the job's periods:
// its month, or the quarter holding it.
std::optional<std::size_t> askedPlace(std::string_view job, std::string_view month);

// The first moment of the period at `place` of the financial year "2023-24",
// local time; none when the year gives no date.
std::optional<std::chrono::system_clock::time_point>
periodStart(std::string_view job, const std::string& year, std::size_t place);

} // namespace corvath::jobs
