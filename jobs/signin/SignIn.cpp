#include "jobs/signin/SignIn.h"

#include "browser/BrowserError.h"
#include "browser/Keys.h"
#include "browser/Session.h"
#include "jobs/RetryLoop.h"
#include "jobs/signin/Popups.h"
#include "os/AsciiText.h"

#include <array>
#include <utility>

namespace corvath::jobs {

namespace {

constexpr const char* kCredentialsRejectedAlert =
    "/html/body/div[2]/div[2]/div/div[2]/div/div/div/div/div/div/div/div/alert-message/div";

constexpr const char* kCaptchaRejectedText = "CAPTCHA Invalid, Please re-enter.";
constexpr const char* kCredentialsRejectedText =
    "Invalid Username and Password. Please configure the config file.";
constexpr const char* kPasswordExpiredText =
    "Your password has been expired. Kindly change your password.";

// How the driver's text names each field the steps look for (by id as a
// CSS "#id", by name as a CSS "[name=...]" whose quotes may come escaped),
// and the field in a user's words.
constexpr std::array<std::pair<std::string_view, const char*>, 5> kPartNames{{
    {"user_name", "the user name field"},
    {"#user_pass", "the password field"},
    {"#imgCaptcha", "the captcha picture"},
    {"name=\"captcha", "the captcha field"},
    {"name=\\\"captcha", "the captcha field"},
}};

void endProgram(const RunContext& context, const std::string& text) {
    context.status->processing(text);
    context.status->errorBox(text);
    context.status->close();
}

// True when the portal put its captcha error under the field; the new picture
// is then shown and the form made ready for the next answer.
bool handledCaptchaRejection(const RunContext& context, const CaptchaSubmission& submission,
                             CaptchaView& view) {
    const auto errorShown =
        tryOnce(context, [&] { context.driver->findElement(browser::Locator::css("span.err")); },
                {endStepOn<std::exception>()});
    if (!errorShown)
        return false;
    // A failure here means the page moved on after all; the other checks decide.
    return tryOnce(context,
                   [&] {
                       context.status->processing(kCaptchaRejectedText);
                       context.pause(2);
                       view.replacePicture(captchaScreenshot(context));
                       view.clearAnswer();
                       context.driver->findElement(browser::Locator::id("user_pass"))
                           .sendKeys(submission.password);
                   },
                   {endStepOn<std::exception>()});
}

bool handledCredentialsRejection(const RunContext& context) {
    return tryOnce(context,
                   [&] {
                       context.driver->findElement(
                           browser::Locator::xpath(kCredentialsRejectedAlert));
                       endProgram(context, kCredentialsRejectedText);
                   },
                   {endStepOn<std::exception>()});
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
    return currentUrl == outcomePageAddress(servicesHost, path);
}

// Catches, typing the user name: any failure: refresh, 1 s, again.
void fillSignInForm(const RunContext& context, const std::string& username,
                    const std::string& password) {
    // A portal that does not answer fails the reload too; the next round
    // tries again.
    const auto reload = [&] {
        tryOnce(context, [&] { context.driver->refresh(); }, {endStepOn<std::exception>()});
    };
    retryUntilDone(
        context,
        [&] {
            context.driver->findElement(browser::Locator::name("user_name")).sendKeys(username);
        },
        {retryOn<std::exception>(also(reload), pauseFor(1))}, EachRound::StartsWithStopCheck);
    context.driver->findElement(browser::Locator::id("user_pass")).sendKeys(password);
    context.pause(1);
}

PngBytes captchaScreenshot(const RunContext& context) {
    return context.driver->findElement(browser::Locator::id("imgCaptcha")).screenshot();
}

// Catches, on each probe of an outcome: any failure: that outcome is not it.
SignInOutcome submitCaptcha(const RunContext& context, const CaptchaSubmission& submission,
                            CaptchaView& view) {
    auto answerField = context.driver->findElement(browser::Locator::name("captcha"));
    answerField.sendKeys(submission.answer);
    answerField.sendKeys(browser::keys::Return);
    context.pause(1);

    if (handledCaptchaRejection(context, submission, view))
        return SignInOutcome::CaptchaRejected;
    if (handledCredentialsRejection(context))
        return SignInOutcome::CredentialsRejected;

    SignInOutcome outcome{};
    retryUntilDone(context,
                   [&] {
                       const std::string address = context.driver->currentUrl();
                       if (isOutcomePage(address, submission.servicesHost, kWelcomePath)) {
                           outcome = SignInOutcome::SignedIn;
                           return Round::Done;
                       }
                       if (isOutcomePage(address, submission.servicesHost, kChangePasswordPath)) {
                           endProgram(context, kPasswordExpiredText);
                           outcome = SignInOutcome::PasswordExpired;
                           return Round::Done;
                       }
                       context.pause(1);
                       return Round::Again;
                   },
                   {});
    return outcome;
}

std::shared_ptr<portal::API> enterPortal(const RunContext& context, CaptchaView& view,
                                         const ApiFactory& makeApi) {
    view.closeCaptchaWindow();
    auto api = makeApi(context.driver->getAllCookies());
    context.status->processing("Logged in Successfully...");
    dismissPopups(context);
    return api;
}

std::optional<std::string> signInPartIn(std::string_view failureText) {
    for (const auto& [needle, name] : kPartNames)
        if (failureText.find(needle) != std::string_view::npos)
            return std::string(name);
    return std::nullopt;
}

} // namespace corvath::jobs
