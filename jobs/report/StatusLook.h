#pragma once

#include "jobs/report/ReportRow.h"

#include <string_view>

namespace corvath::jobs {

// The colour a status has in the report's overview: done, nothing to fetch,
// left undone, gone wrong.
enum class StatusShade { Green, Grey, Amber, Red };

// How a status shows in a cell of the overview.
struct StatusLook {
    // A word short enough for a month's column.
    std::string_view word;
    StatusShade shade;
    // A period of several rows shows the worst of them: the highest rank.
    int rank;
};

const StatusLook& statusLook(PeriodStatus status);

// Of two statuses of one period, the one its cell shows.
PeriodStatus worseOf(PeriodStatus first, PeriodStatus second);

} // namespace corvath::jobs
