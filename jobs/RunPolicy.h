#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace corvath::jobs {

// What a run does where the one-client program and a client of a list part
// ways. The steps ask it by name and never ask which of the two they serve:
// the program's operator watches one client and expects it to be retried
// without end, while a list must go on to its next client and fetch only what
// an earlier sitting left missing. One instance serves every run, side by side
// included: it holds no state of a run.
class RunPolicy {
  public:
    virtual ~RunPolicy() = default;

    // The month at the front of a GSTR run came without its file on its
    // `visits`-th visit of the return page. The words to give the month up
    // with ("no file after 3 visits of the return page"), or none: it is
    // visited again.
    virtual std::optional<std::string> monthMissed(int visits) const = 0;

    // A whole file of an earlier sitting counts as done, and one that is not
    // whole is moved aside before the new copy comes.
    virtual bool resumesWholeFiles() const = 0;

    // The browser's second copy of a double click is removed once it proves
    // to hold the same bytes as the first.
    virtual bool settlesSecondCopies() const = 0;

    // How long a step's loop may go round without getting anywhere before
    // it ends the client with StepStalled; duration::max() for never.
    virtual std::chrono::steady_clock::duration noProgressLimit() const = 0;

    // How long a download folder that cannot take files is waited for
    // before FolderCannotTakeFiles ends the client; duration::max() waits
    // for the operator to make room.
    virtual std::chrono::steady_clock::duration folderWaitLimit() const = 0;

    // How long the dashboard's year drop-down may list years without the
    // one asked for before the client ends with YearNotOfferedByPortal;
    // duration::max() looks again for ever, as a late option may still come.
    virtual std::chrono::steady_clock::duration yearNotOfferedLimit() const = 0;

    // A job that finds the browser already on its return dashboard starts
    // from there: the dashboard has no button leading to itself.
    virtual bool startsOnOpenReturnDashboard() const = 0;

    // The session starts the job itself as the sign-in completes; otherwise
    // whoever holds the session runs each of its jobs (ClientSession::runJob).
    virtual bool startsJobAtSignIn() const = 0;
};

} // namespace corvath::jobs
