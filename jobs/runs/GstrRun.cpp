#include "jobs/runs/GstrRun.h"

#include "jobs/Periods.h"
#include "jobs/files/BrowserLeftovers.h"
#include "jobs/files/FilePoll.h"
#include "jobs/files/FolderCheck.h"
#include "jobs/files/WholeFiles.h"
#include "jobs/navigation/Dashboards.h"
#include "jobs/runs/PendingMonths.h"
#include "os/Utf8Path.h"
#include "portal/API.h"

#include <cctype>
#include <system_error>
#include <vector>

namespace corvath::jobs {

namespace {

// A year that lies wholly ahead (a typo such as 2032-33) would drop every
// month as not begun and end as if all were done. Says so in the status line,
// the log and an error box and closes, as a bad year of the DRC-03 run does;
// false then, and the run must not go on.
bool yearHasBegun(const RunContext& context) {
    const std::string financial_year = context.request.financial_year.value_or("");
    // April is the financial year's first month.
    if (verify_date(financial_year, "April"))
        return true;
    const std::string text = "The financial year " + financial_year +
                             " has not begun yet: there is nothing to download.";
    context.status->processing(text);
    context.status->debug(text);
    context.status->errorBox(text);
    context.status->close();
    return false;
}

// Waits, saying why, until the download folder of `returnType` can take the
// files, then clears what a browser that died mid-download left there: this
// run's browser has downloaded nothing yet, so no live download owns any of
// it. `runningText` is the run's status line, shown again after a wait.
void prepareDownloadFolder(const RunContext& context, const std::string& returnType,
                           const std::string& runningText) {
    const auto folder = context.folders.downloadFolderOf(returnType);
    waitUntilFolderCanTakeFiles(context, folder, runningText);
    for (const auto& removed : clearDeadDownloads(folder))
        context.status->debug("removed " + os::printablePath(removed) +
                              ", left by a browser that ended mid-download");
}

// A month with nothing to download: it still counts for the progress bar.
void dropFrontMonth(const RunContext& context, PendingMonths& toBeFiled, Fraction pointsAvailable) {
    context.status->addProgress(pointsAvailable);
    toBeFiled.removeFront();
}

// The profile's GSTIN for the record, or nothing where it holds none (the
// file names check it where it matters).
std::string gstinForRecord(const nlohmann::ordered_json& profile) {
    const auto it = profile.is_object() ? profile.find("gstin") : profile.end();
    return it != profile.end() && it->is_string() ? it->get<std::string>() : std::string();
}

PeriodOutcome outcomeOf(const RunContext& context, const std::string& month, PeriodStatus status,
                        std::string reason = {}) {
    PeriodOutcome outcome;
    outcome.job = context.request.module_type;
    // The login file's month comes lower-cased; the report writes months one way.
    outcome.period = month;
    if (!outcome.period.empty())
        outcome.period[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(month[0])));
    outcome.status = status;
    outcome.reason = std::move(reason);
    return outcome;
}

PeriodOutcome fileOutcome(const RunContext& context, const std::string& month, PeriodStatus status,
                          const std::filesystem::path& file) {
    PeriodOutcome outcome = outcomeOf(context, month, status);
    outcome.file = file;
    std::error_code error;
    if (const auto size = std::filesystem::file_size(file, error); !error)
        outcome.size = size;
    return outcome;
}

// Before any click for the month: a whole file of an earlier sitting makes
// the month done; a file under its name that is not whole is moved aside, so
// the next copy lands under the name and nothing the user had is lost. The
// GSTR-1 file may be named either way until the role status says which.
bool alreadyThere(const RunContext& context, const GstrRun& run, const std::string& month,
                  const std::string& gstin) {
    std::vector<std::filesystem::path> names{returnFilePath(context, run.returnType, gstin, month)};
    if (run.returnType == "GSTR1")
        names.push_back(returnFilePath(context, run.returnType, gstin, month, true));
    for (const auto& name : names) {
        if (isWholePdf(name)) {
            context.status->debug(os::printablePath(name) + " is already there");
            context.recordPeriod(fileOutcome(context, month, PeriodStatus::AlreadyThere, name));
            return true;
        }
    }
    for (const auto& name : names) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(name, error))
            continue;
        const auto aside = moveAside(name);
        context.status->debug(os::printablePath(name) + " is not whole; moved aside to " +
                              os::printablePath(aside));
    }
    return false;
}

// Once the month's file is whole, the browser's second copy of a double
// click is removed when it holds the same bytes; a copy that differs stays
// and is named in the month's record.
std::string settleCopiesOf(const RunContext& context, const std::filesystem::path& file) {
    waitForDownloadsInFlight(context, file.parent_path());
    const auto settled = settleCopies(file);
    for (const auto& removed : settled.removed)
        context.status->debug("removed " + os::printablePath(removed) +
                              ", a second copy equal to the first");
    std::string note;
    for (const auto& kept : settled.kept)
        note += (note.empty() ? "a further copy that differs was kept: " : ", ") +
                os::printablePath(kept.filename());
    return note;
}

// Gives every record of the month the taxpayer's GSTIN.
class GstinStamp : public PeriodRecord {
  public:
    GstinStamp(const RunContext& context, std::string gstin)
        : inner_(context.record), gstin_(std::move(gstin)), context_(context) {
        if (inner_)
            context_.record = this;
    }
    const RunContext& context() const { return context_; }
    void add(const PeriodOutcome& outcome) override {
        PeriodOutcome stamped = outcome;
        if (stamped.gstin.empty())
            stamped.gstin = gstin_;
        inner_->add(stamped);
    }

  private:
    PeriodRecord* inner_;
    std::string gstin_;
    RunContext context_;
};

// The front month's file did not come: the month stays at the front of
// toBeFiled and the run's next round visits its return page again, unless the
// policy gives up on it after this many visits; then it leaves the list as
// "not arrived".
void retryFrontMonth(const RunContext& context, PendingMonths& toBeFiled,
                     Fraction pointsAvailable) {
    const std::string month = toBeFiled.front();
    const auto givenUp = context.policy.get().monthMissed(toBeFiled.visitAgainLater());
    if (!givenUp)
        return;
    context.status->debug(month + ": " + *givenUp);
    dropFrontMonth(context, toBeFiled, pointsAvailable);
    context.recordPeriod(outcomeOf(context, month, PeriodStatus::NotArrived, *givenUp));
}

void workOnMonth(const RunContext& baseContext, const GstrRun& run, PendingMonths& toBeFiled,
                 const nlohmann::ordered_json& profile) {
    GstinStamp stamp(baseContext, gstinForRecord(profile));
    const RunContext& context = stamp.context();
    auto& status = *context.status;
    const std::string month = toBeFiled.front();
    const Fraction pointsAvailable = toBeFiled.pointsAvailable();

    if (context.policy.get().resumesWholeFiles() &&
        alreadyThere(context, run, month, gstinOf(profile))) {
        dropFrontMonth(context, toBeFiled, pointsAvailable);
        return;
    }
    const auto users = openFrontMonth(context, toBeFiled);
    if (!users) {
        context.recordPeriod(outcomeOf(context, month, PeriodStatus::NotBegun));
        return;
    }
    const ReturnStatus returnStatus = run.readRoleStatus(*users);
    if (!returnStatus.found) {
        status.debug(run.returnType + " Not found for " + month + "!");
        dropFrontMonth(context, toBeFiled, pointsAvailable);
        context.recordPeriod(outcomeOf(context, month, PeriodStatus::NoReturn));
        return;
    }
    if (!returnStatus.fillStatus) {
        dropFrontMonth(context, toBeFiled, pointsAvailable);
        status.debug(month + " is not filed, skipping.");
        context.recordPeriod(outcomeOf(context, month, PeriodStatus::NotFiled));
        return;
    }

    run.downloadMonth(context, month);
    const std::string gstin = gstinOf(profile);
    const bool found = pollForFile(
        context,
        [&] { return findFile(context, run.returnType, gstin, month, returnStatus.isSubType); },
        [&] { dropFrontMonth(context, toBeFiled, pointsAvailable); });
    if (found) {
        const auto file =
            returnFilePath(context, run.returnType, gstin, month, returnStatus.isSubType);
        const std::string note =
            context.policy.get().settlesSecondCopies() ? settleCopiesOf(context, file) : "";
        auto outcome = fileOutcome(context, month, PeriodStatus::Downloaded, file);
        outcome.reason = note;
        context.recordPeriod(outcome);
    } else {
        // A file that did not come may have had no room or no right to land.
        waitUntilFolderCanTakeFiles(context, context.folders.downloadFolderOf(run.returnType),
                                    run.runningText);
        retryFrontMonth(context, toBeFiled, pointsAvailable);
    }
    getReturnDashboard(context, true);
}

} // namespace

void runGstr(const RunContext& context, const GstrRun& run) {
    context.status->processing(run.runningText);
    if (!run.startedLine.empty())
        context.status->debug(run.startedLine);
    checkLoginMonth(context);
    if (!yearHasBegun(context))
        return;

    const auto profile = context.api->getUserDetails();
    prepareDownloadFolder(context, run.returnType, run.runningText);
    PendingMonths toBeFiled(context.request, run.monthOrder);
    while (!toBeFiled.empty()) {
        workOnMonth(context, run, toBeFiled, profile);
    }

    context.status->processing(run.finishedText);
    waitForDownloadsInFlight(context, context.folders.downloadFolderOf(run.returnType));
    context.status->close();
}

} // namespace corvath::jobs
