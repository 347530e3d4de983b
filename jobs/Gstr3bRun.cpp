/*
 * Fetches the filed GSTR-3B PDFs through the portal's pages, one month at a time. startGSTR3B
 * makes its checks and then calls workOnMonth until no month is pending. That opens the front
 * month, skips it if the return is missing or not filed, and otherwise opens the tile, presses the
 * download button and polls for the file. A month without a file stays at the front for another
 * try, while a dashboard without a usable tile ends the run by throwing RunEnded.
 * checkForSummaryPopup clears a pop-up that can block the presses.
 */
#include "jobs/Gstr3bRun.h"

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

const std::string kRunningText = "Downloading GSTR-3B Filed PDFs..";

const std::string kStatusTableButton =
    R"(//*[@id="statustable"]/div/div/div/div/div[2]/div/div[2]/button)";
// Compared with the tile's whole data-ng-if attribute, so spacing and quotes count.
const std::string kGstr3bTile = "x.return_ty == 'GSTR3B'";

// Opens the month's GSTR-3B return from the dashboard's result tiles. A
// result page without a tile to click leaves nothing sensible to do for this
// or any later month: the run stops and leaves everything on screen.
void openGstr3bTile(const RunContext& context) {
    while (true) {
        try {
            auto tiles = context.driver->findElements(Locator::className("hd"));
            const auto shows = browser::Element::attributeOfEach(tiles, "data-ng-if");
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                if (shows[i] == kGstr3bTile) {
                    tiles[i].click();
                    return;
                }
            }
        } catch (const browser::NoSuchElementError&) {
            // Not retried: control falls out of the try block to the RunEnded below, just as when
            // no tile matched.
            stopIfCannotGoOn(context);
        } catch (const browser::NotInteractableError&) {
            stopIfCannotGoOn(context);
        } catch (const browser::ClickInterceptedError&) {
            stopIfCannotGoOn(context);
            context.pause(1);
            // A blocked click is the one failure that earns another pass, which looks the tiles up
            // afresh.
            continue;
        }
        context.status->debug("element not found");
        // Nothing here catches this, so it passes through workOnMonth and startGSTR3B: the month
        // stays queued and the closing call is not reached.
        throw RunEnded{};
    }
}

// A button without the attribute gives an empty optional, which equals neither text and so is
// passed over.
bool isDownloadButton(const std::optional<std::string>& click) {
    return click == "downloadPrePdf()" || click == "downloadPdf()";
}

// The button is pressed twice, whatever came of the first press; a press
// that failed because the status-table pop-up was in the way clears the
// pop-up before the next one.
void downloadGstr3b(const RunContext& context, const std::string& month) {
    auto& status = *context.status;
    while (true) {
        context.pause(2);
        try {
            auto buttons = context.driver->findElements(Locator::tagName("button"));
            const auto clicks = browser::Element::attributeOfEach(buttons, "data-ng-click");
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                if (!isDownloadButton(clicks[i])) {
                    continue;
                }
                auto& button = buttons[i];
                context.pause(1);
                // Each press has its own try block, so a failed first press cannot skip the second
                // or start a new pass by itself.
                try {
                    button.click();
                } catch (const std::exception& failure) {
                    stopIfCannotGoOn(context);
                    status.print(std::string("1332 ") + failure.what());
                    checkForSummaryPopup(context);
                }
                try {
                    button.click();
                } catch (const std::exception& failure) {
                    stopIfCannotGoOn(context);
                    status.print(std::string("1337 ") + failure.what());
                    checkForSummaryPopup(context);
                }
                status.print("clicked on download");
                context.pause(context.downloadWaitInSeconds);
                // One matching button is enough; without this, a page offering both kinds would
                // have each of them pressed twice.
                break;
            }
            status.debug("downloading PDF for " + month);
            // Reached without a press too, when no button matched; the poll for the file then
            // decides whether the month is done.
            return;
        } catch (const browser::StaleElementError&) {
            stopIfCannotGoOn(context);
            context.pause(1);
            checkForSummaryPopup(context);
        } catch (const std::exception& failure) {
            stopIfCannotGoOn(context);
            status.print(std::string("1342: ") + failure.what());
            context.pause(1);
        }
    }
}

void workOnMonth(const RunContext& context, PendingMonths& toBeFiled,
                 const nlohmann::ordered_json& profile) {
    auto& status = *context.status;
    // A copy, because the skip message below still names the month after removeFront has taken it
    // off the queue.
    const std::string month = toBeFiled.front();
    const Fraction pointsAvailable = toBeFiled.pointsAvailable();

    const auto users = openFrontMonth(context, toBeFiled);
    if (!users)
        return;
    const Gstr3bStatus gstr3b = scanGstr3bRoleStatus(*users);
    if (!gstr3b.found) {
        status.debug("GSTR3B Not found for " + month + "!");
        toBeFiled.removeFront();
        // A skipped month still adds its share, otherwise the progress would fall short at the end
        // of the run.
        status.addProgress(pointsAvailable);
        return;
    }
    if (!gstr3b.fillStatus) {
        toBeFiled.removeFront();
        status.addProgress(pointsAvailable);
        status.debug(month + " is not filed, skipping.");
        return;
    }

    openGstr3bTile(context);
    downloadGstr3b(context, month);
    const std::string gstin = gstinOf(profile);
    // Gives the file ten looks, with a one-second pause after each miss. Only a hit adds the
    // points and removes the month, so a repeated month is counted once.
    const bool found = pollForFile(
        context, [&] { return findFile(context, "GSTR3B", gstin, month); },
        [&] {
            status.addProgress(pointsAvailable);
            toBeFiled.removeFront();
        });
    // A file that did not come may have had no room or no right to land.
    if (!found)
        waitUntilFolderCanTakeFiles(context, context.folders.gstr3b, kRunningText);
    getReturnDashboard(context, true);
}

} // namespace

void checkForSummaryPopup(const RunContext& context) {
    // Optional so that the element can be assigned inside the try block and used after it.
    std::optional<browser::Element> popup;
    try {
        popup = context.driver->findElement(Locator::xpath(kStatusTableButton));
    } catch (const std::exception& failure) {
        stopIfCannotGoOn(context);
        context.status->print(failure.what());
        // Finding no pop-up is an ordinary outcome, so it is printed and the caller carries on.
        return;
    }
    // The button can be in the page while hidden; then there is nothing to clear.
    if (popup->isDisplayed()) {
        context.status->print("true");
        // The path begins with //, which searches the whole page even when asked of an element, so
        // this finds the same button again.
        popup->findElement(Locator::xpath(kStatusTableButton)).click();
        context.pause(1);
    }
}

void startGSTR3B(const RunContext& context) {
    context.status->processing(kRunningText);
    context.status->debug("started gstr3b");
    checkLoginMonth(context);
    if (!yearHasBegun(context))
        return;

    const auto profile = context.api->getUserDetails();
    prepareDownloadFolder(context, "GSTR3B", kRunningText);
    // Months are taken in calendarMonths order here, while the GSTR-1 run uses
    // financialYearMonths.
    PendingMonths toBeFiled(context.request, calendarMonths);
    while (!toBeFiled.empty()) {
        workOnMonth(context, toBeFiled, profile);
    }

    context.status->processing("Downloaded GSTR-3B Filed PDFs");
    // The button is pressed twice, so a second copy may still be arriving when the first is found.
    // Closing waits for one quiet second, or about ten seconds at most.
    waitForDownloadsInFlight(context, context.folders.gstr3b);
    context.status->close();
}

} // namespace corvath::jobs
