#pragma once

#include "jobs/report/ListedClient.h"
#include "jobs/report/ReportRow.h"

#include <chrono>
#include <string>
#include <vector>

namespace corvath::jobs {

enum class CellState {
    // Not asked for, or not yet begun on the calendar.
    Blank,
    // Asked for, and the client's turn has not come or is still running.
    Waiting,
    Decided,
};

struct OverviewCell {
    CellState state = CellState::Blank;
    PeriodStatus status = PeriodStatus::Failed;
};

// A job's columns: one per period of its financial year, in order.
struct OverviewBlock {
    std::string job;
    std::vector<std::string> headings;
};

struct OverviewLine {
    std::string client;
    std::string year;
    // Every block's periods, block after block.
    std::vector<OverviewCell> cells;
};

// The report at a glance: a line per client, a block per job.
struct OverviewGrid {
    std::vector<OverviewBlock> blocks;
    std::vector<OverviewLine> lines;
};

// A period's cell shows the worst of its rows; without rows of its own, the
// worst of its job's rows that name no period (a job that failed or never
// ran); without those, nothing if it has not begun by `now`, "not run" once
// the client has ended (a job that stopped before it), else waiting.
OverviewGrid overviewGrid(const std::vector<ListedClient>& clients,
                          const std::vector<std::string>& jobs, const std::vector<ReportRow>& rows,
                          const std::vector<ClientSummary>& ended,
                          std::chrono::system_clock::time_point now);

} // namespace corvath::jobs
