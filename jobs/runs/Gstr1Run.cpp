#include "jobs/runs/Gstr1Run.h"

#include "browser/BrowserError.h"
#include "browser/Session.h"
#include "jobs/Periods.h"
#include "jobs/RetryLoop.h"
#include "jobs/runs/GstrRun.h"
#include "jobs/runs/RoleStatusScan.h"

namespace corvath::jobs {

namespace {

using browser::Locator;

const std::string kGstr1TileTitle = "Details of outward supplies of goods or services";

// Clicks the GSTR-1 tile's title. The click leaves the dashboard, so the walk
// usually trips over a stale tile afterwards; the next pass then finds no
// tiles on the return page and ends the step.
// Catches: ClickIntercepted: 1 s, again; any other: print, again.
void openGstr1Tile(const RunContext& context) {
    retryUntilDone(context,
                   [&] {
                       for (auto& tile : context.driver->findElements(Locator::className("hd"))) {
                           for (auto& line : tile.findElements(Locator::tagName("p"))) {
                               if (line.text() == kGstr1TileTitle) {
                                   line.click();
                                   break;
                               }
                           }
                       }
                   },
                   {
                       retryOn<browser::ClickInterceptedError>(pauseFor(1)),
                       retryOn<std::exception>(printText("somethingg went wrong #1167")),
                   });
}

// Catches: any failure: go on.
void clickIgnoringFailure(const RunContext& context, browser::Element& button) {
    tryOnce(context, [&] { button.click(); }, {endStepOn<std::exception>()});
}

// Has the portal put the return's summary together. The summary-page button
// may lead to another page, whose buttons are then the ones that count: the
// stale read that follows starts a new pass there.
// Catches: any failure: print, 1 s, again.
void generateSummary(const RunContext& context, const std::string& month) {
    retryUntilDone(
        context,
        [&] {
            for (auto& button : context.driver->findElements(Locator::tagName("button"))) {
                const auto click = button.attribute("data-ng-click");
                if (click == "getSummary()") {
                    context.pause(1);
                    button.click();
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
            context.status->debug("downloading PDF for " + month);
        },
        {retryOn<std::exception>(printText("1189"), logFailure("error: "), pauseFor(1))});
}

// The PDF button is pressed the way a user's mouse does it: the pointer
// moves onto it and clicks.
// Catches: any failure: print, 1 s, again.
void downloadGstr1Pdf(const RunContext& context, const std::string& month) {
    auto& status = *context.status;
    retryUntilDone(context,
                   [&] {
                       const auto buttons =
                           context.driver->findElements(Locator::tagName("button"));
                       if (auto button = browser::Element::firstWhoseAttribute(
                               buttons, "data-ng-click",
                               [](const auto& click) { return click == "genratepdfNew()"; })) {
                           status.print("button found");
                           context.pause(1);
                           status.print(button->findElement(Locator::tagName("span")).text());
                           context.driver->moveToAndClick(*button);
                           context.pause(context.downloadWaitInSeconds);
                       }
                       status.debug("downloading PDF for " + month);
                   },
                   {retryOn<std::exception>(logFailure(), pauseFor(1))});
}

void downloadGstr1(const RunContext& context, const std::string& month) {
    openGstr1Tile(context);
    context.status->debug("Clicking on download button");
    generateSummary(context, month);
    downloadGstr1Pdf(context, month);
    context.status->print("click completed");
}

ReturnStatus readGstr1RoleStatus(const nlohmann::ordered_json& users) {
    const Gstr1Status gstr1 = scanGstr1RoleStatus(users);
    return {gstr1.found, gstr1.fillStatus, gstr1.isSubType};
}

} // namespace

void startGSTR1(const RunContext& context) {
    runGstr(context, {
                         .returnType = "GSTR1",
                         .runningText = "Downloading GSTR1 Filed PDFs..",
                         .finishedText = "Downloaded GSTR-1 Filed PDFs",
                         .startedLine = {},
                         .monthOrder = financialYearMonths,
                         .readRoleStatus = readGstr1RoleStatus,
                         .downloadMonth = downloadGstr1,
                     });
}

} // namespace corvath::jobs
