#include "jobs/GstrRun.h"

#include "jobs/BrowserLeftovers.h"
#include "jobs/Dashboards.h"
#include "jobs/FilePoll.h"
#include "jobs/FolderCheck.h"
#include "jobs/PendingMonths.h"
#include "jobs/Periods.h"
#include "os/Utf8Path.h"
#include "portal/API.h"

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
void dropFrontMonth(const RunContext& context, const GstrRun& run, PendingMonths& toBeFiled,
                    Fraction pointsAvailable) {
    if (run.removesBeforeAddingPoints) {
        toBeFiled.removeFront();
        context.status->addProgress(pointsAvailable);
    } else {
        context.status->addProgress(pointsAvailable);
        toBeFiled.removeFront();
    }
}

void workOnMonth(const RunContext& context, const GstrRun& run, PendingMonths& toBeFiled,
                 const nlohmann::ordered_json& profile) {
    auto& status = *context.status;
    const std::string month = toBeFiled.front();
    const Fraction pointsAvailable = toBeFiled.pointsAvailable();

    const auto users = openFrontMonth(context, toBeFiled);
    if (!users)
        return;
    const ReturnStatus returnStatus = run.readRoleStatus(*users);
    if (!returnStatus.found) {
        status.debug(run.returnType + " Not found for " + month + "!");
        dropFrontMonth(context, run, toBeFiled, pointsAvailable);
        return;
    }
    if (!returnStatus.fillStatus) {
        dropFrontMonth(context, run, toBeFiled, pointsAvailable);
        status.debug(month + " is not filed, skipping.");
        return;
    }

    run.downloadMonth(context, month);
    const std::string gstin = gstinOf(profile);
    const bool found = pollForFile(
        context,
        [&] { return findFile(context, run.returnType, gstin, month, returnStatus.isSubType); },
        [&] {
            status.addProgress(pointsAvailable);
            toBeFiled.removeFront();
        });
    // A file that did not come may have had no room or no right to land.
    if (!found)
        waitUntilFolderCanTakeFiles(context, context.folders.downloadFolderOf(run.returnType),
                                    run.runningText);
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
