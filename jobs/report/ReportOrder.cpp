/*
 * Works out which clients and jobs the report shows and puts the rows in reading order.
 * reportClients extends the list with clients that only the rows name, reportJobs collects the job
 * names from that result, and inReportOrder uses both as ranking tables. Names are compared
 * exactly, so a difference in case makes another client or job.
 */
#include "jobs/report/ReportOrder.h"

#include "jobs/report/YearPeriods.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace corvath::jobs {

namespace {

// Gives the size of the range when the value is missing, so an unknown job ranks after all known
// ones.
template <typename Range, typename Value>
std::size_t placeIn(const Range& range, const Value& value) {
    return static_cast<std::size_t>(std::find(range.begin(), range.end(), value) - range.begin());
}

void addOnce(std::vector<std::string>& names, const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

} // namespace

std::vector<ListedClient> reportClients(const std::vector<ListedClient>& list,
                                        const std::vector<ReportRow>& rows) {
    std::vector<ListedClient> clients = list;
    std::unordered_map<std::string, std::size_t> places;
    // Going backwards lets the first of several entries with the same name overwrite the later
    // ones, so its place is the one kept.
    for (std::size_t place = clients.size(); place-- > 0;)
        places[clients[place].client] = place;
    for (const ReportRow& row : rows) {
        // clients.size() is the index the new client gets if it is pushed below; for a known name
        // try_emplace leaves the stored place alone.
        auto [known, added] = places.try_emplace(row.client, clients.size());
        if (added) {
            ListedClient client;
            client.client = row.client;
            client.fromRows = true;
            clients.push_back(client);
        }
        ListedClient& client = clients[known->second];
        // A client from the list keeps its own year and jobs; only those made from rows gather
        // them, with the first non-empty year winning.
        if (!client.fromRows)
            continue;
        if (client.year.empty())
            client.year = row.year;
        addOnce(client.jobs, row.job);
    }
    return clients;
}

std::vector<std::string> reportJobs(const std::vector<ListedClient>& clients,
                                    const std::vector<ReportRow>& rows) {
    std::vector<std::string> jobs;
    for (const ListedClient& client : clients)
        for (const std::string& job : client.jobs)
            addOnce(jobs, job);
    for (const ReportRow& row : rows)
        addOnce(jobs, row.job);
    return jobs;
}

std::vector<ReportRow> inReportOrder(std::vector<ReportRow> rows,
                                     const std::vector<ListedClient>& clients,
                                     const std::vector<std::string>& jobs) {
    // Written after every decided row: the keys are worked out once a write.
    std::unordered_map<std::string, std::size_t> clientPlaces;
    for (std::size_t place = clients.size(); place-- > 0;)
        clientPlaces[clients[place].client] = place;
    // Larger than any place periodPlace returns (at most 11), so rows without a recognised period
    // come after the job's periods.
    constexpr std::size_t wholeJob = 1000;
    using Key = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>;
    std::vector<std::pair<Key, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const ReportRow& row = rows[index];
        const auto client = clientPlaces.find(row.client);
        // Job 0 is kept for rows without a job, so known jobs start at 1: the second job in the
        // list gets 2.
        const std::size_t job = row.job.empty() ? 0 : 1 + placeIn(jobs, row.job);
        // The row's index closes the key, which makes every key unique; std::sort is not stable,
        // yet equal rows keep the order they came in.
        keys.push_back({{client == clientPlaces.end() ? clients.size() : client->second, job,
                         periodPlace(row.job, row.period).value_or(wholeJob), index},
                        index});
    }
    std::sort(keys.begin(), keys.end());
    std::vector<ReportRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in keys, so no row is moved from twice.
    for (const auto& [key, index] : keys)
        sorted.push_back(std::move(rows[index]));
    return sorted;
}

} // namespace corvath::jobs
