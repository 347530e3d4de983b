#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvath::jobs::batch {

// How one client of the list ended, for the end screen.
struct ClientEnd {
    std::string label;
    // "complete", "credentials refused", ... as the summary counts them.
    std::string outcome;
    // The whole reason, as the report has it.
    std::string reason;
    // The outcome and the next step in a few words ("password expired;
    // change it on the portal, then run the list again"); empty for a
    // complete client.
    std::string attention;
};

// What a list of clients shows and says while it runs. The window carries
// each call to its own thread; calls come from the clients' threads. Never
// give it a secret.
class BatchView {
  public:
    virtual ~BatchView() = default;

    // A session's line: which client, job and period it is at. `slot`
    // counts the sessions running side by side, from 0.
    virtual void sessionLine(int slot, const std::string& text) = 0;
    // The status line.
    virtual void status(const std::string& text) = 0;
    // The debug log ("[time] [DEBUG] - text") and standard output.
    virtual void log(const std::string& text) = 0;
    virtual void print(const std::string& text) = 0;
    // Clients dealt with, out of all, for the progress bar.
    virtual void clientsDone(int done, int total) = 0;
    // The end: "12 clients: 10 complete, 1 credentials refused, 1 portal
    // error", every client in the list's order, and the report to open
    // (empty when it could not be written; the summary then says so).
    virtual void finished(const std::string& summary, const std::vector<ClientEnd>& clients,
                          const std::filesystem::path& report) = 0;
};

} // namespace corvath::jobs::batch
