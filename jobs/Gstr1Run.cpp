/*
 * Fetches the filed GSTR-1 PDFs by driving the portal's pages in the browser, one month at a time.
 * startGSTR1 makes its checks, then calls workOnMonth until the queue of pending months is empty.
 * Each call takes the month at the front through a fixed order: status, tile, summary, PDF button,
 * and then a poll for the file on disk. The page steps hand nothing to each other but the page the
 * browser is on, so their order matters. A month whose file does not turn up stays at the front
 * and is tried again.
 */
#include "jobs/Gstr1Run.h"

#include "browser/BrowserError.h"
#include "browser/Session.h"
#include "jobs/Dashboards.h"
#include "jobs/FilePoll.h"
#include "jobs/FolderCheck.h"
#include "jobs/GstrRunStart.h"
#include "jobs/PendingMonths.h"
#include "jobs/Periods.h"
#include "jobs/RoleStatusScan.h"
#include "jobs/RunStopped.h"
#include "portal/API.h"

namespace corvath::jobs {

namespace {

using browser::Locator;

const std::string kRunningText = "Downloading GSTR1 Filed PDFs..";

// The tile is recognised by this text alone, compared character for character with each paragraph,
// so it must match the portal's wording exactly.
const std::string kGstr1TileTitle = "Details of outward supplies of goods or services";

// Clicks the GSTR-1 tile's title. The click leaves the dashboard, so the walk
// usually trips over a stale tile afterwards; the next pass then finds no
// tiles on the return page and ends the step.
void openGstr1Tile(const RunContext& context) {
    while (true) {
        try {
            for (auto& tile : context.driver->findElements(Locator::className("hd"))) {
                for (auto& line : tile.findElements(Locator::tagName("p"))) {
                    if (line.text() == kGstr1TileTitle) {
                        line.click();
                        break;
                    }
                }
            }
            return;
        } catch (const browser::ClickInterceptedError&) {
            // Handlers are tried in order, so this one has to stand before the general one for a
            // blocked click to get its one-second pause.
            stopIfCannotGoOn(context);
            context.pause(1);
        } catch (const std::exception&) {
            stopIfCannotGoOn(context);
            context.status->print("somethingg went wrong #1167");
        }
    }
}

// Lets a sequence of presses go on after one of them fails. stopIfCannotGoOn is called from the
// handler, so anything it throws still leaves this function.
void clickIgnoringFailure(const RunContext& context, browser::Element& button) {
    try {
        button.click();
    } catch (const std::exception&) {
        stopIfCannotGoOn(context);
    }
}

// Has the portal put the return's summary together. The summary-page button
// may lead to another page, whose buttons are then the ones that count: the
// stale read that follows starts a new pass there.
void generateSummary(const RunContext& context, const std::string& month) {
    auto& status = *context.status;
    while (true) {
        try {
            for (auto& button : context.driver->findElements(Locator::tagName("button"))) {
                const auto click = button.attribute("data-ng-click");
                if (click == "getSummary()") {
                    context.pause(1);
                    button.click();
                    // The second press may fail without harm, whereas a failure of the first goes
                    // to the outer handler and starts a new pass.
                    clickIgnoringFailure(context, button);
                    context.pause(context.downloadWaitInSeconds);
                    break;
                }
                if (click == "page('/auth/gstr1/gstr1sum')") {
                    for (int i = 0; i < 3; ++i) {
                        clickIgnoringFailure(context, button);
                    }
                    context.pause(1);
                }
            }
            status.debug("downloading PDF for " + month);
            // Also reached when no button matched, so a page that offers no summary button ends
            // the step instead of repeating it.
            return;
        } catch (const std::exception& failure) {
            stopIfCannotGoOn(context);
            status.print("1189");
            status.debug(std::string("error: ") + failure.what());
            context.pause(1);
        }
    }
}

// The PDF button is pressed the way a user's mouse does it: the pointer
// moves onto it and clicks.
void downloadGstr1Pdf(const RunContext& context, const std::string& month) {
    auto& status = *context.status;
    while (true) {
        try {
            auto buttons = context.driver->findElements(Locator::tagName("button"));
            // clicks[i] belongs to buttons[i]; the loop relies on both lists keeping the same
            // order and length.
            const auto clicks = browser::Element::attributeOfEach(buttons, "data-ng-click");
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                if (clicks[i] != "genratepdfNew()") {
                    continue;
                }
                auto& button = buttons[i];
                status.print("button found");
                context.pause(1);
                // Read before the click, so a failure here starts the next pass with nothing
                // pressed yet.
                status.print(button.findElement(Locator::tagName("span")).text());
                context.driver->moveToAndClick(button);
                context.pause(context.downloadWaitInSeconds);
                break;
            }
            status.debug("downloading PDF for " + month);
            return;
        } catch (const std::exception& failure) {
            stopIfCannotGoOn(context);
            status.debug(failure.what());
            context.pause(1);
        }
    }
}

void workOnMonth(const RunContext& context, PendingMonths& toBeFiled,
                 const nlohmann::ordered_json& profile) {
    auto& status = *context.status;
    const std::string month = toBeFiled.front();
    // Taken before removeFront changes the front. The share is an exact fraction: 80/12 is held as
    // 20/3, and twelve of them add up to exactly 80.
    const Fraction pointsAvailable = toBeFiled.pointsAvailable();

    const auto users = openFrontMonth(context, toBeFiled);
    // Nothing is removed or added to the progress here; the caller's loop looks at the queue
    // again.
    if (!users)
        return;
    const Gstr1Status gstr1 = scanGstr1RoleStatus(*users);
    if (!gstr1.found) {
        status.debug("GSTR1 Not found for " + month + "!");
        status.addProgress(pointsAvailable);
        toBeFiled.removeFront();
        return;
    }
    if (!gstr1.fillStatus) {
        status.addProgress(pointsAvailable);
        status.debug(month + " is not filed, skipping.");
        toBeFiled.removeFront();
        return;
    }

    openGstr1Tile(context);
    status.debug("Clicking on download button");
    generateSummary(context, month);
    downloadGstr1Pdf(context, month);

    status.print("click completed");
    // Throws when the profile has no usable gstin. No retry loop surrounds this call, so the
    // exception ends the whole run, not just the month.
    const std::string gstin = gstinOf(profile);
    // Looks up to ten times, pausing a second after each miss. The points and the removal happen
    // in the found callback alone, so a month is not counted twice when it has to be repeated.
    const bool found = pollForFile(
        context, [&] { return findFile(context, "GSTR1", gstin, month, gstr1.isSubType); },
        [&] {
            status.addProgress(pointsAvailable);
            toBeFiled.removeFront();
        });
    // A file that did not come may have had no room or no right to land.
    if (!found)
        waitUntilFolderCanTakeFiles(context, context.folders.gstr1, kRunningText);
    // Done whether or not the file came, because the next month, or the same one again, is opened
    // from the dashboard.
    getReturnDashboard(context, true);
}

} // namespace

void startGSTR1(const RunContext& context) {
    context.status->processing(kRunningText);
    checkLoginMonth(context);
    if (!yearHasBegun(context))
        return;

    const auto profile = context.api->getUserDetails();
    prepareDownloadFolder(context, "GSTR1", kRunningText);
    PendingMonths toBeFiled(context.request, financialYearMonths);
    while (!toBeFiled.empty()) {
        workOnMonth(context, toBeFiled, profile);
    }

    context.status->processing("Downloaded GSTR-1 Filed PDFs");
    // Has to come before close: a download may still be running after the last file was found. It
    // returns after one second without a .crdownload file in the folder, or gives up after about
    // ten.
    waitForDownloadsInFlight(context, context.folders.gstr1);
    context.status->close();
}

} // namespace corvath::jobs
