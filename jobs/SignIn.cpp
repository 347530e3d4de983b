/*
 * Drives the portal's sign-in page through the browser: types name and password, takes the captcha
 * picture, sends the answer and tells how the portal took it. The calls follow that order, and
 * after CaptchaRejected the form has been made ready, so submitCaptcha can be called again with
 * the next answer. enterPortal belongs after SignedIn, as it hands the browser's cookies to the
 * API client. Where a failed lookup just means "not on the page", the handler still asks
 * stopIfCannotGoOn first, so a closed window or dead session is not mistaken for that.
 */
#include "jobs/SignIn.h"

#include "browser/BrowserError.h"
#include "browser/Keys.h"
#include "browser/Session.h"
#include "jobs/Popups.h"
#include "jobs/RunStopped.h"
#include "os/AsciiText.h"

namespace corvath::jobs {

namespace {

// A path from the page's root, so it finds the alert only while the nesting stays exactly as
// written.
constexpr const char* kCredentialsRejectedAlert =
    "/html/body/div[2]/div[2]/div/div[2]/div/div/div/div/div/div/div/div/alert-message/div";

constexpr const char* kCaptchaRejectedText = "CAPTCHA Invalid, Please re-enter.";
constexpr const char* kCredentialsRejectedText =
    "Invalid Username and Password. Please configure the config file.";
constexpr const char* kPasswordExpiredText =
    "Your password has been expired. Kindly change your password.";

// The box comes before the close because errorBox waits for the operator, while close returns at
// once; the caller therefore still runs on and returns its outcome.
void endProgram(const RunContext& context, const std::string& text) {
    context.status->processing(text);
    context.status->errorBox(text);
    context.status->close();
}

// True when the portal put its captcha error under the field; the new picture
// is then shown and the form made ready for the next answer.
bool handledCaptchaRejection(const RunContext& context, const CaptchaSubmission& submission,
                             CaptchaView& view) {
    // This first block only asks whether the error is there; a failed lookup is the normal case
    // and means no rejection.
    try {
        context.driver->findElement(browser::Locator::css("span.err"));
    } catch (const std::exception&) {
        stopIfCannotGoOn(context);
        return false;
    }
    try {
        context.status->processing(kCaptchaRejectedText);
        context.pause(2);
        view.replacePicture(captchaScreenshot(context));
        view.clearAnswer();
        // The password is typed again for the next try, which is why the submission carries it.
        context.driver->findElement(browser::Locator::id("user_pass"))
            .sendKeys(submission.password);
        return true;
    } catch (const std::exception&) {
        // The page moved on after all; let the other checks decide.
        stopIfCannotGoOn(context);
        return false;
    }
}

bool handledCredentialsRejection(const RunContext& context) {
    try {
        context.driver->findElement(browser::Locator::xpath(kCredentialsRejectedAlert));
        endProgram(context, kCredentialsRejectedText);
        return true;
    } catch (const std::exception&) {
        stopIfCannotGoOn(context);
        return false;
    }
}

} // namespace

std::string outcomePageAddress(const std::string& servicesHost, const std::string& path) {
    std::string host = os::asciiLower(servicesHost);
    const std::string defaultPort = ":443";
    if (host.size() > defaultPort.size() &&
        host.compare(host.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        host.resize(host.size() - defaultPort.size());
    return "https://" + host + path;
}

bool isOutcomePage(const std::string& currentUrl, const std::string& servicesHost,
                   const std::string& path) {
    // Whole addresses are compared: a query string or an extra slash makes it another page.
    return currentUrl == outcomePageAddress(servicesHost, path);
}

void fillSignInForm(const RunContext& context, const std::string& username,
                    const std::string& password) {
    // Goes round until the name has been typed. A failure reloads the page, and the next round
    // looks the field up afresh.
    for (;;) {
        stopIfCannotGoOn(context);
        try {
            context.driver->findElement(browser::Locator::name("user_name")).sendKeys(username);
            break;
        } catch (const std::exception&) {
            stopIfCannotGoOn(context);
            try {
                context.driver->refresh();
            } catch (const std::exception&) {
                // A portal that does not answer fails the reload too; the
                // next round tries again.
                stopIfCannotGoOn(context);
            }
            context.pause(1);
        }
    }
    // Outside the loop, so a failure here goes to the caller instead of starting another reload.
    context.driver->findElement(browser::Locator::id("user_pass")).sendKeys(password);
    context.pause(1);
}

PngBytes captchaScreenshot(const RunContext& context) {
    return context.driver->findElement(browser::Locator::id("imgCaptcha")).screenshot();
}

SignInOutcome submitCaptcha(const RunContext& context, const CaptchaSubmission& submission,
                            CaptchaView& view) {
    auto answerField = context.driver->findElement(browser::Locator::name("captcha"));
    answerField.sendKeys(submission.answer);
    answerField.sendKeys(browser::keys::Return);
    context.pause(1);

    // The captcha is checked first because its rejection can be answered again, while rejected
    // credentials end the program.
    if (handledCaptchaRejection(context, submission, view))
        return SignInOutcome::CaptchaRejected;
    if (handledCredentialsRejection(context))
        return SignInOutcome::CredentialsRejected;

    // An address that is neither page counts as still on the way, and is read again after a pause.
    for (;;) {
        const std::string address = context.driver->currentUrl();
        if (isOutcomePage(address, submission.servicesHost, kWelcomePath))
            return SignInOutcome::SignedIn;
        if (isOutcomePage(address, submission.servicesHost, kChangePasswordPath)) {
            endProgram(context, kPasswordExpiredText);
            return SignInOutcome::PasswordExpired;
        }
        context.pause(1);
    }
}

std::shared_ptr<portal::API> enterPortal(const RunContext& context, CaptchaView& view,
                                         const ApiFactory& makeApi) {
    view.closeCaptchaWindow();
    auto api = makeApi(context.driver->getAllCookies());
    context.status->processing("Logged in Successfully...");
    dismissPopups(context);
    return api;
}

} // namespace corvath::jobs
