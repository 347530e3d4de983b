/*
 * Builds the report's overview in two passes. The rows are first folded into one worst status per
 * client, job and period; then each listed client is set against every job's headings and each
 * cell is decided from those statuses, the calendar and the clients that have ended. A cell is
 * added even where nothing was asked for, so an index into a line's cells means the same job and
 * period in every line.
 */
#include "jobs/report/OverviewGrid.h"

#include "jobs/report/StatusLook.h"
#include "jobs/report/YearPeriods.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace corvath::jobs {

namespace {

// The worst status of one client's rows of a job, by period; `wholeJob` for
// the rows that name no period.
struct JobStatuses {
    // Keyed by the period's zero-based place among its job's headings.
    std::unordered_map<std::size_t, PeriodStatus> byPlace;
    std::optional<PeriodStatus> wholeJob;
};

// The first status is taken as it is, since no status stands for "none yet"; later ones replace it
// only through worseOf.
void addStatus(std::optional<PeriodStatus>& worst, PeriodStatus status) {
    worst = worst ? worseOf(*worst, status) : status;
}

bool asks(const ListedClient& client, const std::string& job, std::size_t place,
          const JobStatuses* statuses) {
    if (!client.jobs.empty() &&
        std::find(client.jobs.begin(), client.jobs.end(), job) == client.jobs.end())
        return false;
    // The months are not consulted here: with rows at places 0 and 2, just those two cells count
    // as asked for.
    if (client.fromRows)
        return statuses != nullptr && statuses->byPlace.count(place) > 0;
    return client.months.empty() ||
           std::any_of(client.months.begin(), client.months.end(),
                       [&](const std::string& month) { return askedPlace(job, month) == place; });
}

} // namespace

OverviewGrid overviewGrid(const std::vector<ListedClient>& clients,
                          const std::vector<std::string>& jobs, const std::vector<ReportRow>& rows,
                          const std::vector<ClientSummary>& ended,
                          std::chrono::system_clock::time_point now) {
    // Client, then job.
    std::unordered_map<std::string, std::unordered_map<std::string, JobStatuses>> statuses;
    for (const ReportRow& row : rows) {
        // A row without a job belongs to no block.
        if (row.job.empty())
            continue;
        JobStatuses& job = statuses[row.client][row.job];
        if (const auto place = periodPlace(row.job, row.period)) {
            std::optional<PeriodStatus> worst;
            if (const auto known = job.byPlace.find(*place); known != job.byPlace.end())
                worst = known->second;
            addStatus(worst, row.status);
            job.byPlace[*place] = *worst;
        } else {
            addStatus(job.wholeJob, row.status);
        }
    }
    std::unordered_set<std::string> endedClients;
    for (const ClientSummary& summary : ended)
        endedClients.insert(summary.client);

    OverviewGrid grid;
    for (const std::string& job : jobs)
        grid.blocks.push_back({job, periodHeadings(job)});
    for (const ListedClient& client : clients) {
        OverviewLine line{client.client, client.year, {}};
        const auto clientStatuses = statuses.find(client.client);
        for (const OverviewBlock& block : grid.blocks) {
            // Stays null when the client has no rows for this job. The map no longer changes, so
            // the pointer holds.
            const JobStatuses* jobStatuses = nullptr;
            if (clientStatuses != statuses.end())
                if (const auto found = clientStatuses->second.find(block.job);
                    found != clientStatuses->second.end())
                    jobStatuses = &found->second;
            for (std::size_t place = 0; place < block.headings.size(); ++place) {
                OverviewCell cell;
                if (!asks(client, block.job, place, jobStatuses)) {
                    line.cells.push_back(cell);
                    continue;
                }
                // With April downloaded and a failed row that names no period, April shows
                // "downloaded" and the job's other asked periods show "failed".
                std::optional<PeriodStatus> status;
                if (jobStatuses) {
                    if (const auto own = jobStatuses->byPlace.find(place);
                        own != jobStatuses->byPlace.end())
                        status = own->second;
                    else
                        status = jobStatuses->wholeJob;
                }
                const auto start = periodStart(block.job, client.year, place);
                // The order matters: a recorded status wins even for a period yet to begin, and a
                // future period stays blank even when the client has ended. A period starting
                // exactly at `now` counts as begun.
                if (status) {
                    cell = {CellState::Decided, *status};
                } else if (start && *start > now) {
                    cell.state = CellState::Blank;
                } else if (endedClients.count(client.client) > 0) {
                    cell = {CellState::Decided, PeriodStatus::NotRun};
                } else {
                    cell.state = CellState::Waiting;
                }
                line.cells.push_back(cell);
            }
        }
        grid.lines.push_back(std::move(line));
    }
    return grid;
}

} // namespace corvath::jobs
