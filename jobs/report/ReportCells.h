#pragma once

#include "jobs/report/ReportRow.h"

#include <array>
#include <string>
#include <string_view>

namespace corvath::jobs {

// The columns of the "Periods" sheet and of the CSV file, in order. Users'
// macros read them by place: a new column goes at the end.
inline constexpr std::array<std::string_view, 12> periodColumns = {
    "client", "GSTIN", "job",  "year",   "period", "status",
    "file",   "size",  "time", "reason", "arn",    "document"};
inline constexpr std::size_t sizeColumn = 7;
inline constexpr std::size_t timeColumn = 8;

// Every status, in the order the "Clients" sheet counts them.
inline constexpr std::array<PeriodStatus, 9> allStatuses = {
    PeriodStatus::Downloaded,      PeriodStatus::AlreadyThere, PeriodStatus::NotFiled,
    PeriodStatus::NotBegun,        PeriodStatus::NoReturn,     PeriodStatus::NotArrived,
    PeriodStatus::RefusedByPortal, PeriodStatus::Failed,       PeriodStatus::NotRun,
};

// The text columns of a period row, by column; the size and time columns
// hold empty text.
std::array<std::string, periodColumns.size()> periodTexts(const ReportRow& row);

} // namespace corvath::jobs
