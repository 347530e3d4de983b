#pragma once

#include "jobs/RetryLoop.h"
#include "jobs/RunContext.h"
#include "jobs/RunStopped.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvath::jobs {

using PngBytes = std::vector<unsigned char>;

// The window's side of the captcha panel, as the sign-in steps see it. The
// application carries each call to the GUI thread and waits for it.
class CaptchaView {
  public:
    virtual ~CaptchaView() = default;
    // Shows the picture in place of the one shown; throws when the bytes are
    // no picture.
    virtual void replacePicture(const PngBytes& png) = 0;
    virtual void clearAnswer() = 0;
    // Removes the panel after a good sign-in: the widgets go, the bar gains
    // 10 points and the status line says the sign-in worked.
    virtual void closeCaptchaWindow() = 0;
};

inline constexpr const char* kWelcomePath = "/services/auth/fowelcome";
inline constexpr const char* kChangePasswordPath = "/services/auth/changepassword";

// "https://<services host><path>", the only address that counts as the page.
// The host is compared as browsers write it: lower case, without ":443".
std::string outcomePageAddress(const std::string& servicesHost, const std::string& path);
// Exact equality: a query, a fragment or a trailing slash make another page.
bool isOutcomePage(const std::string& currentUrl, const std::string& servicesHost,
                   const std::string& path);

// Types the user name (refreshing the page and retrying every second until
// the field is there) and the password, then pauses a second.
void fillSignInForm(const RunContext& context, const std::string& username,
                    const std::string& password);

// One screenshot of the portal's captcha picture.
PngBytes captchaScreenshot(const RunContext& context);

// The part of the sign-in page a browser failure's text is about, in the
// user's words ("the password field"); none when it names none of them.
std::optional<std::string> signInPartIn(std::string_view failureText);

// The captcha picture as `decode` turns it into something the window can
// show. A browser that is gone takes no more screenshots: the loop's stop
// check ends it.
// Catches: any failure of the screenshot or the decode: print, 1 s, again.
template <class Decode>
auto fetchCaptchaPicture(const RunContext& context, Decode decode) -> decltype(decode(PngBytes{})) {
    std::optional<decltype(decode(PngBytes{}))> picture;
    retryUntilDone(
        context, [&] { picture.emplace(decode(captchaScreenshot(context))); },
        {retryOn<std::exception>(printFailure(), pauseFor(1))}, EachRound::StartsAtOnce,
        "no captcha picture came");
    return std::move(*picture);
}

enum class SignInOutcome { CaptchaRejected, CredentialsRejected, PasswordExpired, SignedIn };

struct CaptchaSubmission {
    std::string answer;
    // Typed again after a rejected captcha: the portal empties its field.
    std::string password;
    std::string servicesHost;
};

// Types the answer and tells the portal's four outcomes apart. A rejected
// captcha gets a new picture and an empty entry; rejected credentials and an
// expired password are shown in the status line and an error box, after
// which the program is closed. While the portal reaches neither outcome page
// the address is read again every second, until the window closes.
SignInOutcome submitCaptcha(const RunContext& context, const CaptchaSubmission& submission,
                            CaptchaView& view);

// Builds the API client from the browser's cookies, passed on unchanged.
using ApiFactory = std::function<std::shared_ptr<portal::API>(const nlohmann::json& cookies)>;

// After a good sign-in: removes the panel, builds the API client and clears
// the welcome page's pop-ups. Returns the client.
std::shared_ptr<portal::API> enterPortal(const RunContext& context, CaptchaView& view,
                                         const ApiFactory& makeApi);

} // namespace corvath::jobs
