#pragma once

#include "jobs/ListPolicy.h"
#include "jobs/batch/ClientRun.h"
#include "jobs/batch/ClientsFile.h"
#include "jobs/report/ReportFiles.h"

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvath::jobs::batch {

struct BatchSettings {
    // Clients signed in and downloading side by side.
    int sessions = 1;
    // Between two session starts, so the portal never sees a burst of
    // sign-ins.
    std::chrono::steady_clock::duration startSpacing = std::chrono::seconds(5);
    std::chrono::steady_clock::duration captchaPatience = std::chrono::minutes(10);
    ListPolicy::Bounds bounds;
};

// "12 clients: 10 complete, 1 credentials refused, 1 portal error": the
// outcomes in the order they first came.
std::string summaryText(const std::vector<ClientSummary>& clients);

// The whole list: every good row's client run (ClientRun), the bad rows
// recorded as not run with their reasons, the report written after every
// row that is decided, so a crash or a close keeps what was done.
class BatchRun {
  public:
    // `parts` without addRow and the policy, which the batch fills in.
    BatchRun(ClientsList list, ClientRunParts parts, ReportFiles report, BatchSettings settings);

    // Runs every client, `settings.sessions` at a time, and returns the
    // summary once all are done or the window's close has ended them.
    std::string run();
    // True once run() has ended with every client complete.
    bool allComplete();
    // False when the report's last write failed: the files named at the
    // end do not hold the whole run.
    bool reportWritten();

  private:
    void runSlot(int slot, std::size_t& next);
    void addRow(const ReportRow& row);
    void clientEnded(const ClientSummary& summary, const ClientEnding& ending);
    // The two above without the report's write and the progress, for the
    // rejected rows, which are written once for all.
    void recordRow(const ReportRow& row);
    int recordEnd(const ClientSummary& summary, const ClientEnding& ending);
    void writeReport();
    void waitForStartTurn();
    // After a client's end: two clients in a row whose folders could not
    // take files, on a disk where the clients' folder cannot either, stop
    // the list; every later client would wait and fail the same way.
    void noteFolderEnding(const ClientResult& result);
    // "the list stopped: …" once it has; empty while it goes on.
    std::string stoppedReason();

    const ClientsList list_;
    // The list's good and refused rows in the file's order, for the report.
    const std::vector<ListedClient> listed_;
    ClientRunParts parts_;
    const ReportFiles report_;
    const BatchSettings settings_;
    const int total_;

    std::mutex mutex_;
    std::vector<ReportRow> rows_;
    std::vector<ClientSummary> clients_;
    // With each client's row, for the end screen's order.
    std::vector<std::pair<int, ClientEnd>> ends_;
    int done_ = 0;
    // Why the report's last write failed, in the list's words; empty while
    // the report is whole.
    std::string reportProblem_;
    std::chrono::steady_clock::time_point lastStart_{};
    int folderEndsInARow_ = 0;
    // Why the list stopped starting clients; empty while it goes on.
    std::string stoppedFor_;
};

} // namespace corvath::jobs::batch
