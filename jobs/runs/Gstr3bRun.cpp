#include "jobs/runs/Gstr3bRun.h"

#include "browser/BrowserError.h"
#include "browser/Session.h"
#include "jobs/Periods.h"
#include "jobs/RetryLoop.h"
#include "jobs/runs/GstrRun.h"
#include "jobs/runs/RoleStatusScan.h"

namespace corvath::jobs {

namespace {

using browser::Locator;

const std::string kStatusTableButton =
    R"(//*[@id="statustable"]/div/div/div/div/div[2]/div/div[2]/button)";
const std::string kGstr3bTile = "x.return_ty == 'GSTR3B'";

// Opens the month's GSTR-3B return from the dashboard's result tiles. A
// result page without a tile to click leaves nothing sensible to do for this
// or any later month: the run stops and leaves everything on screen.
// Catches: NoSuchElement, NotInteractable: log "element not found", end the
// run; ClickIntercepted: 1 s, again.
void openGstr3bTile(const RunContext& context) {
    bool clicked = false;
    retryUntilDone(context,
                   [&] {
                       const auto tiles = context.driver->findElements(Locator::className("hd"));
                       auto tile = browser::Element::firstWhoseAttribute(
                           tiles, "data-ng-if",
                           [](const auto& shows) { return shows == kGstr3bTile; });
                       if (tile) {
                           tile->click();
                           clicked = true;
                       }
                   },
                   {
                       endStepOn<browser::NoSuchElementError, browser::NotInteractableError>(),
                       retryOn<browser::ClickInterceptedError>(pauseFor(1)),
                   });
    if (clicked)
        return;
    context.status->debug("element not found");
    throw RunEnded{};
}

bool isDownloadButton(const std::optional<std::string>& click) {
    return click == "downloadPrePdf()" || click == "downloadPdf()";
}

// A press that failed because the status-table pop-up was in the way clears
// the pop-up before the next one.
// Catches: any failure: print with the label, clear the summary pop-up, go on
// to the next press.
void pressClearingSummaryPopup(const RunContext& context, browser::Element& button,
                               const std::string& label) {
    tryOnce(context, [&] { button.click(); },
            {endStepOn<std::exception>(printFailure(label),
                                       also([&] { checkForSummaryPopup(context); }))});
}

// The button is pressed twice, whatever came of the first press.
// Catches: StaleElement: 1 s, clear the summary pop-up, again; any other:
// print "1342: " and it, 1 s, again.
void downloadGstr3b(const RunContext& context, const std::string& month) {
    auto& status = *context.status;
    retryUntilDone(context,
                   [&] {
                       context.pause(2);
                       const auto buttons =
                           context.driver->findElements(Locator::tagName("button"));
                       if (auto button = browser::Element::firstWhoseAttribute(
                               buttons, "data-ng-click", isDownloadButton)) {
                           context.pause(1);
                           pressClearingSummaryPopup(context, *button, "1332 ");
                           pressClearingSummaryPopup(context, *button, "1337 ");
                           status.print("clicked on download");
                           context.pause(context.downloadWaitInSeconds);
                       }
                       status.debug("downloading PDF for " + month);
                   },
                   {
                       retryOn<browser::StaleElementError>(
                           pauseFor(1), also([&] { checkForSummaryPopup(context); })),
                       retryOn<std::exception>(printFailure("1342: "), pauseFor(1)),
                   });
}

void downloadGstr3bMonth(const RunContext& context, const std::string& month) {
    openGstr3bTile(context);
    downloadGstr3b(context, month);
}

ReturnStatus readGstr3bRoleStatus(const nlohmann::ordered_json& users) {
    const Gstr3bStatus gstr3b = scanGstr3bRoleStatus(users);
    return {gstr3b.found, gstr3b.fillStatus};
}

} // namespace

// Catches, finding the pop-up: any failure: print, done.
void checkForSummaryPopup(const RunContext& context) {
    std::optional<browser::Element> popup;
    const bool found = tryOnce(
        context, [&] { popup = context.driver->findElement(Locator::xpath(kStatusTableButton)); },
        {endStepOn<std::exception>(printFailure())});
    if (!found)
        return;
    if (popup->isDisplayed()) {
        context.status->print("true");
        popup->findElement(Locator::xpath(kStatusTableButton)).click();
        context.pause(1);
    }
}

void startGSTR3B(const RunContext& context) {
    runGstr(context, {
                         .returnType = "GSTR3B",
                         .runningText = "Downloading GSTR-3B Filed PDFs..",
                         .finishedText = "Downloaded GSTR-3B Filed PDFs",
                         .startedLine = "started gstr3b",
                         .monthOrder = calendarMonths,
                         .readRoleStatus = readGstr3bRoleStatus,
                         .downloadMonth = downloadGstr3bMonth,
                     });
}

} // namespace corvath::jobs
