#include "jobs/signin/Popups.h"

#include "browser/BrowserError.h"
#include "browser/Session.h"
#include "jobs/RetryLoop.h"

#include <string>

namespace corvath::jobs {

namespace {

constexpr const char* kCoreTable = R"(//*[@id="coreTable"])";
constexpr const char* kAadhaarLink = R"(//*[@id="adhrtableV"]/div/div/div[2]/a[2])";
constexpr const char* kContactNumberLink = R"(//*[@id="caNumpopupV"]/div/div/div[2]/a[2])";

// Clicks the pop-up's link once it is there.
// Catches: NoSuchElement: no pop-up, done; any other (the link still covered
// or not yet clickable): print with the label, 1 s, again.
void clickPopupLink(const RunContext& context, const char* xpath, const std::string& label,
                    double pauseAfterClick) {
    const bool clicked = retryUntilDone(
        context, [&] { context.driver->findElement(browser::Locator::xpath(xpath)).click(); },
        {
            endStepOn<browser::NoSuchElementError>(),
            retryOn<std::exception>(printFailure(label + " "), pauseFor(1)),
        },
        EachRound::StartsWithStopCheck);
    if (clicked && pauseAfterClick > 0)
        context.pause(pauseAfterClick);
}

} // namespace

// Catches: NoSuchElement: no pop-up, done; any other: 1 s, print, again.
void dismissCoreTablePopup(const RunContext& context) {
    // Escape is pressed as often as the pop-up needs, with no pause in
    // between; the window's close must still end this at once.
    retryUntilDone(
        context,
        [&] {
            auto popup = context.driver->findElement(browser::Locator::xpath(kCoreTable));
            if (popup.attribute("style") == std::optional<std::string>("display: none;"))
                return Round::Done;
            context.driver->pressEscape();
            return Round::Again;
        },
        {
            endStepOn<browser::NoSuchElementError>(),
            retryOn<std::exception>(pauseFor(1), printFailure()),
        },
        EachRound::StartsWithStopCheck);
}

void dismissAadhaarPopup(const RunContext& context) {
    clickPopupLink(context, kAadhaarLink, "case 1:", 3);
}

void dismissContactNumberPopup(const RunContext& context) {
    clickPopupLink(context, kContactNumberLink, "case 2:", 0);
}

void dismissPopups(const RunContext& context) {
    dismissCoreTablePopup(context);
    dismissAadhaarPopup(context);
    dismissContactNumberPopup(context);
}

} // namespace corvath::jobs
