/*
 * Runs a list of clients through one or more sessions at a time and keeps the report and the
 * window up to date. run records the rejected rows first, then lets each slot take clients from a
 * shared index until none are left, and closes with a summary. Rows, endings, counts and the
 * reason for stopping are shared by the slots and guarded by mutex_. A closed window or a stopped
 * list does not end the slots early: the clients still waiting are recorded as not run, so the
 * report accounts for them too.
 */
#include "jobs/batch/BatchRun.h"

#include "jobs/files/FolderCheck.h"

#include <algorithm>
#include <filesystem>
#include <thread>
#include <utility>

namespace corvath::jobs::batch {

namespace {

// Added by runSlot to the reason in the client's summary, not to the reason in its ending.
constexpr const char* kPlainPasswordNote =
    "its password is in the clients file in plain text (--store-passwords moves it into the "
    "system's credential store)";

ReportRow notRunRow(const std::string& client, const std::string& reason,
                    const std::string& year = {}, const std::string& job = {}) {
    ReportRow row;
    row.client = client;
    row.job = job;
    row.year = year;
    row.status = PeriodStatus::NotRun;
    row.time = std::chrono::system_clock::now();
    row.reason = reason;
    return row;
}

// Merges accepted and rejected rows back into the order of the clients file: clients from rows 2
// and 4 and a rejected row 3 come out as 2, 3, 4. A client without a list of months but with a
// single month is listed with that one.
std::vector<ListedClient> listedClients(const ClientsList& list) {
    std::vector<std::pair<int, ListedClient>> numbered;
    for (const ClientRow& client : list.clients)
        numbered.push_back(
            {client.row,
             {client.label, client.financialYear, client.jobs,
              client.months.empty() && client.month ? std::vector<std::string>{*client.month}
                                                    : client.months,
              false}});
    for (const RejectedRow& rejected : list.rejected)
        numbered.push_back({rejected.row, {rejected.label, "", {}, {}, false}});
    // Stable and compared by row alone, so entries with the same row number keep clients before
    // rejected rows.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ListedClient> listed;
    for (auto& [row, client] : numbered)
        listed.push_back(std::move(client));
    return listed;
}

} // namespace

// Counts clients by outcome, in the order in which the outcomes first appear: complete, failed,
// complete gives "3 clients: 2 complete, 1 failed". An empty list gives "0 clients".
std::string summaryText(const std::vector<ClientSummary>& clients) {
    std::vector<std::pair<std::string, int>> counts;
    for (const auto& client : clients) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& entry) { return entry.first == client.outcome; });
        if (it == counts.end())
            counts.emplace_back(client.outcome, 1);
        else
            ++it->second;
    }
    std::string text =
        std::to_string(clients.size()) + (clients.size() == 1 ? " client" : " clients");
    for (std::size_t i = 0; i < counts.size(); ++i)
        text += (i == 0 ? ": " : ", ") + std::to_string(counts[i].second) + " " + counts[i].first;
    return text;
}

// The later initialisers read the member list_, since the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so list_ must stay declared before
// listed_ and total_.
BatchRun::BatchRun(ClientsList list, ClientRunParts parts, ReportFiles report,
                   BatchSettings settings)
    : list_(std::move(list)), listed_(listedClients(list_)), parts_(std::move(parts)),
      report_(std::move(report)), settings_(std::move(settings)),
      total_(static_cast<int>(list_.clients.size() + list_.rejected.size())) {
    parts_.policy = ListPolicy(settings_.bounds);
    parts_.captchaPatience = settings_.captchaPatience;
    // The callback holds `this`, so the object must stay where it is for as long as parts_ or a
    // copy of it is in use.
    parts_.addRow = [this](const ReportRow& row) { addRow(row); };
}

std::string BatchRun::run() {
    // A long list may have many bad rows: the report is written once for
    // all of them, not once for each.
    for (const auto& rejected : list_.rejected) {
        const std::string reason = rejected.reason;
        parts_.view->log("not run: " + reason);
        recordRow(notRunRow(rejected.label, reason));
        ClientEnding ending{
            "not run", reason, PasswordSource::ListRow, {rejected.row, parts_.listName}};
        ending.rowRejected = true;
        // recordEnd raises the count of finished clients as well, so with two rejected rows the
        // progress starts at 2 of the total.
        recordEnd({rejected.label, "", "not run", reason}, ending);
    }
    if (!list_.rejected.empty())
        writeReport();
    {
        std::lock_guard lock(mutex_);
        parts_.view->clientsDone(done_, total_);
    }
    if (std::any_of(list_.clients.begin(), list_.clients.end(),
                    [](const ClientRow& client) { return !client.password.empty(); })) {
        const std::string text =
            "The clients file holds passwords in plain text: --store-passwords moves them into "
            "the system's credential store.";
        parts_.view->status(text);
        parts_.view->log(text);
    }

    std::size_t next = 0;
    // No more sessions than clients: 4 sessions for 2 clients become 2. The inner max keeps the
    // upper bound at 1 for an empty list, because std::clamp needs a lower bound that is not above
    // the upper one.
    const int sessions =
        std::clamp(settings_.sessions, 1, std::max(1, static_cast<int>(list_.clients.size())));
    // The calling thread serves slot 0 itself, so 3 sessions start two threads. They share `next`,
    // a local of this function, and must be joined before it goes away.
    std::vector<std::thread> slots;
    for (int slot = 1; slot < sessions; ++slot)
        slots.emplace_back([this, slot, &next] { runSlot(slot, next); });
    runSlot(0, next);
    for (auto& slot : slots)
        slot.join();

    std::string summary;
    std::vector<ClientEnd> ends;
    {
        std::lock_guard lock(mutex_);
        summary = summaryText(clients_);
        // Sessions finish in any order; sorting by row gives the endings back in the order of the
        // clients file.
        std::stable_sort(ends_.begin(), ends_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [row, end] : ends_)
            ends.push_back(end);
    }
    // This last write comes before reportProblem_ is read, so that the summary tells how the final
    // report fared and not an earlier one.
    writeReport();
    std::string reportProblem;
    std::string stoppedFor;
    {
        std::lock_guard lock(mutex_);
        reportProblem = reportProblem_;
        stoppedFor = stoppedFor_;
    }
    if (!stoppedFor.empty())
        summary += "\nThe list stopped: " + stoppedFor + ".";
    // A report that could not be written stays said, at the end too, and
    // is not offered to open.
    std::filesystem::path report = report_.workbook();
    // "The list is done." appears only when the report was written and the list did not stop.
    // Otherwise the earlier status text is left standing.
    if (reportProblem.empty()) {
        if (stoppedFor.empty())
            parts_.view->status("The list is done.");
    } else {
        summary += "\n" + reportProblem;
        report.clear();
    }
    parts_.view->log(summary);
    parts_.view->finished(summary, ends, report);
    return summary;
}

// Tells about the latest attempt only: a write that succeeds clears the problem of an earlier one.
bool BatchRun::reportWritten() {
    std::lock_guard lock(mutex_);
    return reportProblem_.empty();
}

// Rejected rows are among clients_ with the outcome "not run", so a single one makes this false.
// With no clients recorded it is true.
bool BatchRun::allComplete() {
    std::lock_guard lock(mutex_);
    return std::all_of(clients_.begin(), clients_.end(),
                       [](const ClientSummary& client) { return client.outcome == "complete"; });
}

void BatchRun::runSlot(int slot, std::size_t& next) {
    for (;;) {
        std::size_t index = 0;
        {
            // Testing and advancing the index under one lock keeps two slots from taking the same
            // client.
            std::lock_guard lock(mutex_);
            if (next >= list_.clients.size())
                return;
            index = next++;
        }
        const ClientRow& client = list_.clients[index];
        // Rejected rows take the first numbers: with two of them, the client at index 0 is number
        // 3 of the total.
        const int number = static_cast<int>(index + list_.rejected.size()) + 1;
        const ListPlace place{client.row, parts_.listName};
        // Uses recordRow and not addRow, so the report is written once, by clientEnded, however
        // many jobs the client has. A client without jobs gets no period row but still its line in
        // the summary.
        const auto notRun = [&](const std::string& reason) {
            // A row for each job the client was to run, as a client that
            // ran has.
            for (const auto& job : client.jobs)
                recordRow(notRunRow(client.label, reason, client.financialYear, job));
            clientEnded({client.label, "", "not run", reason},
                        {"not run", reason, PasswordSource::ListRow, place});
        };
        const std::string closed = "the window was closed before its turn";
        if (parts_.stop->cancelled()) {
            notRun(closed);
            continue;
        }
        if (const std::string stopped = stoppedReason(); !stopped.empty()) {
            notRun(stopped);
            continue;
        }
        try {
            waitForStartTurn();
        } catch (const Cancelled&) {
            // This client is taken from the list: nobody else records it.
            notRun(closed);
            continue;
        }
        // A client that waited for its turn while the list stopped.
        if (const std::string stopped = stoppedReason(); !stopped.empty()) {
            notRun(stopped);
            continue;
        }
        const ClientResult result = runClient(client, {number, total_, slot}, parts_);
        parts_.view->log("Client " + std::to_string(number) + " of " + std::to_string(total_) +
                         ": " + client.label + ": " + result.outcome +
                         (result.reason.empty() ? "" : " (" + result.reason + ")"));
        parts_.view->sessionLine(slot, "");
        std::string reason = result.reason;
        if (!client.password.empty())
            reason += std::string(reason.empty() ? "" : "; ") + kPlainPasswordNote;
        clientEnded({client.label, result.gstin, result.outcome, reason},
                    {result.outcome, result.reason, result.password, place});
        // Comes after clientEnded, so this client is already recorded with its own outcome when
        // its ending stops the list.
        noteFolderEnding(result);
    }
}

// Empty while the list goes on, which is how runSlot tells the two cases apart.
std::string BatchRun::stoppedReason() {
    std::lock_guard lock(mutex_);
    return stoppedFor_.empty() ? std::string() : "the list stopped: " + stoppedFor_;
}

void BatchRun::noteFolderEnding(const ClientResult& result) {
    {
        std::lock_guard lock(mutex_);
        // Counts endings in the order they arrive from all the slots. A client that could save its
        // files resets the count: bad, good, bad leaves 1, and only bad, bad reaches 2.
        folderEndsInARow_ = result.folderCouldNotTakeFiles ? folderEndsInARow_ + 1 : 0;
        if (folderEndsInARow_ < 2 || !stoppedFor_.empty())
            return;
    }
    // A client's own folder on a disk of its own (mounted there, made
    // read-only) ends that client alone; the list stops only when the disk
    // of every client's folder cannot take files either.
    const auto problem = folderProblem(parts_.clientsFolder);
    if (!problem)
        return;
    {
        // The folder was tested without the lock, so another slot may have stopped the list
        // meanwhile; the first reason stays and is announced once.
        std::lock_guard lock(mutex_);
        if (!stoppedFor_.empty())
            return;
        stoppedFor_ = "two clients in a row could not save their files (" + *problem + ")";
    }
    const std::string text =
        "The list stopped: two clients in a row could not save their files. " + *problem +
        ". Free some space or make the folder writable, then run the list again: what was saved "
        "stays, and the rerun fetches only what is missing.";
    parts_.view->status(text);
    parts_.view->log(text);
}

// Spaces out the starts of clients across the slots; with a single session there is nothing to
// space. The sleep can end in Cancelled, which runSlot catches to record the client.
void BatchRun::waitForStartTurn() {
    if (settings_.sessions <= 1)
        return;
    std::chrono::steady_clock::time_point startAt;
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // A default time point means that no client has started yet. Each slot books its turn
        // before it sleeps: with a spacing of 10 seconds, three slots arriving together start
        // after 0, 10 and 20 seconds.
        startAt = lastStart_ == std::chrono::steady_clock::time_point{}
                      ? now
                      : std::max(now, lastStart_ + settings_.startSpacing);
        lastStart_ = startAt;
    }
    const auto wait = startAt - std::chrono::steady_clock::now();
    if (wait > std::chrono::steady_clock::duration::zero())
        parts_.stop->sleep(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
}

void BatchRun::addRow(const ReportRow& row) {
    recordRow(row);
    writeReport();
}

void BatchRun::recordRow(const ReportRow& row) {
    std::lock_guard lock(mutex_);
    rows_.push_back(row);
}

// The report is written before the progress moves on, so a client counted as done has already been
// through a write.
void BatchRun::clientEnded(const ClientSummary& summary, const ClientEnding& ending) {
    const int done = recordEnd(summary, ending);
    writeReport();
    parts_.view->clientsDone(done, total_);
}

// Returns the new count from under the lock, so two clients that end together report different
// numbers. A client without a label appears as "row 7" in the list of endings, while its summary
// keeps the empty name.
int BatchRun::recordEnd(const ClientSummary& summary, const ClientEnding& ending) {
    std::lock_guard lock(mutex_);
    clients_.push_back(summary);
    const std::string label =
        summary.client.empty() ? "row " + std::to_string(ending.place.row) : summary.client;
    ends_.emplace_back(ending.place.row,
                       ClientEnd{label, summary.outcome, ending.reason, attentionText(ending)});
    return ++done_;
}

void BatchRun::writeReport() {
    // Held for the whole write: two slots cannot write the same files at once, and no row is added
    // while the rows are being read. recordRow and recordEnd release it before their callers come
    // here.
    std::lock_guard lock(mutex_);
    try {
        report_.write(rows_, clients_, listed_);
        // Success clears the old problem, so if the same failure returns later it is shown again.
        // A std::exception does not leave this function; the run goes on and the next write tries
        // again with everything recorded so far.
        reportProblem_.clear();
    } catch (const std::exception& failure) {
        // Said when it starts or its reason changes, not at every row.
        const std::string problem = report_.listFailureText(failure);
        if (problem != reportProblem_)
            parts_.view->status(problem);
        reportProblem_ = problem;
        parts_.view->log(std::string("the report could not be written: ") + failure.what());
    }
}

} // namespace corvath::jobs::batch
