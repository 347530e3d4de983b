/*
 * Serves the sign-in side of a simulated portal whose behaviour is read from a scenario: the login
 * form, its captcha picture, the check of an attempt, and the pages that follow. A captcha cookie
 * identifies the browser, and the captcha store keeps its picture and outcomes under that value,
 * so the sign-in page has to be loaded before an attempt can succeed. The form sends its fields
 * either by script as JSON or as a classic post. Both ways meet in one judging function, whose
 * verdict becomes a JSON reply, a redirect or a redrawn page. The form and picture follow the top
 * level's settings, while outcomes follow the taxpayer who was named.
 */
#include "localportal/pages/CaptchaPicture.h"
#include "localportal/pages/HtmlText.h"
#include "localportal/pages/PageAccess.h"
#include "localportal/pages/PageContext.h"
#include "localportal/pages/PageSettings.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <thread>

namespace localportal::pages {

namespace {

// The value of this cookie is the key under which the captcha store knows the browser.
constexpr const char* kCaptchaCookie = "CaptchaCookie";

// The alert for rejected credentials is put into #alertSlot, which sits so
// that it lands at
// /html/body/div[2]/div[2]/div/div[2]/div/div/div/div/div/div/div/div/alert-message/div.
constexpr std::string_view kSignInPane = R"~(<div class="page-title"><h2>Login</h2></div>
<div class="login-row">{{ROW}}</div>{{LATER}})~";

// The row is kept apart from the pane so that it can go either straight into the page or into a
// template for late display. The name attributes matter to the classic post, where postedSignIn
// reads user_name, user_pass and captcha; the script finds the same inputs by id.
constexpr std::string_view kSignInRow = R"~(
 <div class="login-holder">
  <div class="login-col">
   <div class="panel">
    <div class="panel-body">
     <div class="alert-holder">
      <div class="alert-inner">
       <div class="alert-row">
        <div id="alertSlot">{{ALERT}}</div>
       </div>
      </div>
     </div>
     <form id="loginForm" autocomplete="off" novalidate{{FORM_ATTRIBUTES}}>
      <p class="mandatory">* indicates mandatory fields</p>
      <p class="field"><label for="username">Username*</label>
       <input type="text" id="username" name="user_name" value="{{USER}}" placeholder="Enter Username"></p>
      <p class="field"><label for="user_pass">Password*</label>
       <input type="password" id="user_pass" name="user_pass" placeholder="Enter Password"></p>
      <p class="field"><label for="captcha">Type the characters as displayed below*</label>
       <input type="text" id="captcha" name="captcha" maxlength="6" placeholder="Enter Characters shown below">
       <span id="captchaMessage">{{CAPTCHA_ERROR}}</span></p>
      <p class="captcha-row"><img id="imgCaptcha" src="/services/captcha?rnd={{ROUND}}" alt="captcha" width="200" height="56"></p>
      <p><button type="submit" id="signInButton">LOGIN</button></p>
      <p id="otherError"></p>
     </form>
    </div>
   </div>
  </div>
 </div>
)~";

// What the portal shows instead of its form when it is too busy to serve it.
constexpr std::string_view kBusyPane = R"~(<div class="page-title"><h2>Login</h2></div>
<div class="panel"><p id="busy">The system is busy. Please try after some time.</p></div>)~";

// A form that comes late is kept in a template and put in place by a timer,
// as a page that builds its form in script does.
constexpr std::string_view kLateFormScript = R"~(
setTimeout(function () {
  var row = document.querySelector('.login-row');
  row.innerHTML = document.getElementById('loginLater').innerHTML;
  if (typeof wireLoginForm === 'function') { wireLoginForm(); }
}, {{DELAY}});
)~";

// Defines the wiring but does not run it, because the form may not be in the document yet. A reply
// with a location wins over everything else. Without one, the password and captcha are cleared,
// the user name stays, and a new picture is fetched because judge has already replaced the old
// answer. A status such as 400 or 500 is thrown and ends up in otherError, leaving the inputs as
// they were.
constexpr std::string_view kSignInScript = R"~(
function wireLoginForm() {
  var form = document.getElementById('loginForm');
  function byId(id) { return document.getElementById(id); }
  function clearMessages() {
    byId('alertSlot').innerHTML = '';
    byId('captchaMessage').innerHTML = '';
    byId('otherError').textContent = '';
  }
  function newPicture() {
    byId('imgCaptcha').src = '/services/captcha?rnd=' + Date.now();
  }
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    clearMessages();
    var body = JSON.stringify({
      username: byId('username').value,
      password: byId('user_pass').value,
      captcha: byId('captcha').value
    });
    fetch('/services/authenticate', {
      method: 'POST', credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json' }, body: body
    }).then(function (response) {
      if (!response.ok) { throw new Error('HTTP ' + response.status); }
      return response.json();
    }).then(function (reply) {
      if (reply.location) { window.location.href = reply.location; return; }
      byId('user_pass').value = '';
      byId('captcha').value = '';
      if (reply.outcome === 'captcha_rejected') {
        var err = document.createElement('span');
        err.className = 'err';
        err.textContent = 'Enter valid Letters shown.';
        byId('captchaMessage').appendChild(err);
      } else {
        var alert = document.createElement('alert-message');
        var box = document.createElement('div');
        box.className = 'alert alert-danger';
        box.textContent = reply.message || 'Invalid Username or Password. Please try again.';
        alert.appendChild(box);
        byId('alertSlot').appendChild(alert);
      }
      newPicture();
    }).catch(function (error) {
      byId('otherError').textContent = 'The portal could not be reached: ' + error.message;
    });
  });
}
)~";

// WelcomePage.cpp registers this same path as a literal, so the two have to change together.
constexpr const char* kWelcomePath = "/services/auth/fowelcome";
// The registration at the end of the file spells this path out again; a change here must be made
// there too.
constexpr const char* kChangePasswordPath = "/services/auth/changepassword";
constexpr const char* kInterstitialPath = "/services/auth/signing-in";
// Used both in the redrawn page and as the JSON message. The script carries the same words as its
// fallback.
constexpr const char* kCredentialsMessage = "Invalid Username or Password. Please try again.";
// Only the redrawn page takes this text from here; the script has its own copy, so both need the
// same edit.
constexpr const char* kCaptchaMessage = "Enter valid Letters shown.";

// Callers treat an empty result as a browser that has no captcha cookie yet.
std::string clientOf(const httplib::Request& request) {
    return requestCookie(request, kCaptchaCookie);
}

// httplib's set_header adds a header instead of replacing one, so calling this once per cookie
// sends them all. Name and value are written as they are and must not contain a semicolon.
void setCookie(httplib::Response& response, const std::string& name, const std::string& value) {
    response.set_header("Set-Cookie", name + "=" + value + "; Path=/; Secure; HttpOnly");
}

void sendJson(httplib::Response& response, const nlohmann::json& body) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(body.dump(), "application/json");
}

// The page an outcome leads to; "" for the outcomes that keep the browser on
// the sign-in page, and for outcomes the portal does not know.
std::string outcomePath(const std::string& outcome, const SignInSettings& settings) {
    if (outcome == kSignedIn) {
        return kWelcomePath;
    }
    if (outcome == kPasswordExpired) {
        return kChangePasswordPath;
    }
    // The suffix is appended to the welcome path: "-x" gives /services/auth/fowelcome-x. An empty
    // suffix would lead to the welcome page itself.
    if (outcome == kNeither) {
        return std::string(kWelcomePath) + settings.neitherSuffix;
    }
    // Two callers depend on this empty result: judge reports the outcome as unknown, and
    // interstitialPage sends the browser back to "/".
    return {};
}

// Both form styles fill this in, and a field that was not sent arrives as an empty string.
struct Attempt {
    std::string username;
    std::string password;
    std::string captcha;
};

// What the portal makes of one sign-in attempt, whichever way the form sent it.
struct Verdict {
    // For a rejection this is all that is set; the callers compare it to choose the message.
    std::string outcome;
    std::string location; // where the browser goes next; "" when it stays
    // Stays empty for rejections and for an expired password. The flag below it turns false only
    // for an outcome that has no page, which both callers answer with status 500.
    std::vector<SessionCookie> cookies;
    bool known = true;
};

// The attempt's user name picks the taxpayer whose credentials and outcomes
// count; a name no taxpayer has meets the top level's credentials check, as
// it always has. `page` is what the sign-in page itself shows.
Verdict judge(const PageContext& context, const std::string& client, const Attempt& attempt,
              const SignInSettings& page) {
    // The captcha comes first, so a wrong one returns before nextOutcome is asked and before the
    // credentials are looked at. The new picture is issued with the page's settings, the same
    // top-level ones captchaImage draws with.
    if (!context.captchas->accepts(client, attempt.captcha)) {
        context.captchas->issue(client, page);
        return {kCaptchaRejected, "", {}, true};
    }
    const TaxpayerId taxpayer =
        context.scenario.taxpayerNamed(attempt.username).value_or(TaxpayerId::topLevel());
    // From here on `settings` belongs to the named taxpayer and `page` to the top level; mixing
    // them up would issue pictures by the wrong settings.
    const auto view = context.scenario.snapshot(taxpayer);
    const SignInSettings settings = signInSettings(view);
    // Asked before the credentials are compared, so an attempt with wrong credentials takes its
    // turn in the outcomes as well.
    std::string outcome = context.captchas->nextOutcome(client, taxpayer, settings);
    // A null view: the scenario was replaced since the name was looked up.
    const bool credentialsMatch = !view.is_null() &&
                                  (!settings.username || *settings.username == attempt.username) &&
                                  (!settings.password || *settings.password == attempt.password);
    // Only a plain sign-in is turned into a rejection; an expired password or the neither outcome
    // stands whatever was typed. A credential the scenario leaves unset matches anything: with
    // only the username set to "A", user "A" gets in with any password.
    if (outcome == kSignedIn && !credentialsMatch) {
        outcome = kCredentialsRejected;
    }
    if (outcome == kCaptchaRejected || outcome == kCredentialsRejected) {
        // A failed attempt spends the picture; the page shows the next one.
        context.captchas->issue(client, page);
        return {outcome, "", {}, true};
    }

    const std::string path = outcomePath(outcome, settings);
    // Both rejections have returned above, so an empty path can only mean an outcome name that
    // outcomePath does not know.
    if (path.empty()) {
        std::cerr << "localportal: unknown sign-in outcome in the scenario: " << outcome
                  << std::endl;
        return {outcome, "", {}, false};
    }
    // A slow portal on the way to the next page. Rejections stay prompt: the
    // sign-in page shows them within the few seconds a client looks for them.
    if (settings.landingDelayMs > 0) {
        // Blocks the thread that handles this request. The picture is spent and the session opened
        // only after the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(settings.landingDelayMs));
    }
    // The accepted picture is spent too, just as a failed attempt spends its own.
    context.captchas->spend(client);
    Verdict verdict{outcome, path, {}, true};
    // An expired password leads to the change-password page without a session, whereas the neither
    // outcome does open one.
    if (outcome != kPasswordExpired) {
        verdict.cookies = context.sessions.open(taxpayer);
    }
    // The outcome's name travels in the query, not its path; interstitialPage runs it through
    // outcomePath again. This replaces the direct location, but the cookies still go out with the
    // present answer.
    if (settings.interstitial) {
        verdict.location = std::string(kInterstitialPath) + "?to=" + outcome;
    }
    return verdict;
}

// The defaults give a plain page, which is what a first visit passes. At most one flag is set,
// since postedSignIn derives both from a single outcome. The typed password is not carried back.
struct SignInMessages {
    std::string user;
    bool captchaRejected = false;
    bool credentialsRejected = false;
};

// The sign-in page as a fresh page, with the client's current picture.
void sendSignInPage(const SignInSettings& settings, const std::string& client,
                    const SignInMessages& messages, httplib::Response& response) {
    // Any other form value selects the variant that sends its fields by script.
    const bool post = settings.form == kPostForm;
    // Each page asks for its picture at an address of its own, so no cache
    // shows an older one.
    const auto nonce = std::chrono::system_clock::now().time_since_epoch().count();
    // The user name is escaped because it lands inside an attribute. ROUND joins the first eight
    // characters of the client to the clock count, so client "abcdef123456" at count 1700 gives
    // "abcdef12-1700"; a shorter client is used whole. The server does not read this value, since
    // the cookie decides the picture.
    const std::string row = fillTemplate(
        kSignInRow,
        {{"ALERT", messages.credentialsRejected
                       ? std::string("<alert-message><div class=\"alert alert-danger\">") +
                             kCredentialsMessage + "</div></alert-message>"
                       : std::string()},
         {"FORM_ATTRIBUTES", post ? R"( method="post" action="/")" : ""},
         {"USER", escapeHtml(messages.user)},
         {"CAPTCHA_ERROR", messages.captchaRejected
                               ? std::string("<span class=\"err\">") + kCaptchaMessage + "</span>"
                               : std::string()},
         {"ROUND", client.substr(0, 8) + "-" + std::to_string(nonce)}});
    const bool late = settings.formDelayMs > 0;
    PageParts parts;
    parts.title = "Goods and Services Tax | Login";
    // The row goes into exactly one of the two places, so its ids occur once in the live document.
    // Content of a template element is inert: the picture is not requested until the timer has
    // copied the row into place.
    parts.contentPane = fillTemplate(
        kSignInPane,
        {{"ROW", late ? std::string() : row},
         {"LATER", late ? "<template id=\"loginLater\">" + row + "</template>" : std::string()}});
    // The definition has to come first in the script, before the call or the timer that uses it.
    if (!post) {
        parts.script = std::string(kSignInScript);
    }
    // With a late form, wiring at once would fail because loginForm is not in the document yet, so
    // the timer does it. For a late classic post nothing defines wireLoginForm, which is why the
    // timer tests for it.
    if (late) {
        parts.script +=
            fillTemplate(kLateFormScript, {{"DELAY", std::to_string(settings.formDelayMs)}});
    } else if (!post) {
        // Runs as soon as the script does, so the form must already have been parsed by then.
        parts.script += "wireLoginForm();\n";
    }
    sendPage(response, portalPage(parts));
}

// A browser without a captcha cookie gets one, and a first picture.
std::string clientOrNew(const PageContext& context, const httplib::Request& request,
                        httplib::Response& response) {
    std::string client = clientOf(request);
    if (client.empty()) {
        client = context.captchas->newClient();
        response.set_header("Set-Cookie", std::string(kCaptchaCookie) + "=" + client +
                                              "; Path=/; Secure; HttpOnly; SameSite=Strict");
    }
    // The new cookie is only in the response, so a caller has to use this result; reading the
    // request again would still give an empty value.
    return client;
}

void signInPage(const PageContext& context, const httplib::Request& request,
                httplib::Response& response) {
    const std::string client = clientOrNew(context, request, response);
    const SignInSettings settings =
        signInSettings(context.scenario.snapshot(TaxpayerId::topLevel()));
    // Compares the client's load count with the limit. With formMissingLoads at 2, counts 1 and 2
    // get the busy pane and count 3 gets the form. A busy load returns before a picture is issued.
    if (context.captchas->countPageLoad(client) <= settings.formMissingLoads) {
        PageParts parts;
        parts.title = "Goods and Services Tax | Login";
        parts.contentPane = std::string(kBusyPane);
        sendPage(response, portalPage(parts));
        return;
    }
    // Each visit of the page shows a new picture, as the portal's does.
    context.captchas->issue(client, settings);
    sendSignInPage(settings, client, {}, response);
}

// The answer is looked up by cookie alone and drawn on request as SVG. It must not be cached,
// because the picture behind the cookie changes with each visit and each failed attempt.
void captchaImage(const PageContext& context, const httplib::Request& request,
                  httplib::Response& response) {
    const SignInSettings settings =
        signInSettings(context.scenario.snapshot(TaxpayerId::topLevel()));
    const std::string answer = context.captchas->current(clientOf(request), settings);
    response.set_header("Cache-Control", "no-store");
    response.set_content(captchaPicture(answer), "image/svg+xml");
}

// The form's fetch: the page stays and shows what the answer says.
void authenticate(const PageContext& context, const httplib::Request& request,
                  httplib::Response& response) {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw. That
    // value is not an object, so it gets the 400 below, as do valid arrays and numbers.
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        response.status = 400;
        sendJson(response, {{"message", "malformed request"}});
        return;
    }
    // A missing key or a value that is not a string reads as empty: {"username": 5} gives "". Such
    // an attempt is still judged like any other.
    const auto field = [&body](const char* key) {
        const auto it = body.find(key);
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const SignInSettings settings =
        signInSettings(context.scenario.snapshot(TaxpayerId::topLevel()));
    const Verdict verdict =
        judge(context, clientOf(request), {field("username"), field("password"), field("captcha")},
              settings);
    if (!verdict.known) {
        response.status = 500;
        sendJson(response, {{"message", "unknown sign-in outcome " + verdict.outcome}});
        return;
    }
    // The cookies travel with the reply itself, so the browser holds them before the script
    // follows the location.
    for (const auto& cookie : verdict.cookies) {
        setCookie(response, cookie.name, cookie.value);
    }
    // A location tells the script to leave the page. The message is added for rejected credentials
    // only, as the script has its own text for a rejected captcha.
    nlohmann::json reply = {{"outcome", verdict.outcome}};
    if (!verdict.location.empty()) {
        reply["location"] = verdict.location;
    } else if (verdict.outcome == kCredentialsRejected) {
        reply["message"] = kCredentialsMessage;
    }
    sendJson(response, reply);
}

// The form's classic post: every answer is a new page, or a redirect on.
void postedSignIn(const PageContext& context, const httplib::Request& request,
                  httplib::Response& response) {
    // Without the cookie there is no picture this browser could have answered, so the attempt is
    // not judged. It gets a first page and a cookie instead.
    if (clientOf(request).empty()) {
        signInPage(context, request, response);
        return;
    }
    httplib::Params form;
    // Reads the body alone, so parameters in the address cannot stand in for form fields. The
    // function lives in httplib's internal detail namespace and may change with a library upgrade.
    httplib::detail::parse_query_text(request.body, form);
    const auto field = [&form](const char* key) {
        const auto it = form.find(key);
        return it == form.end() ? std::string() : it->second;
    };
    const SignInSettings settings =
        signInSettings(context.scenario.snapshot(TaxpayerId::topLevel()));
    const std::string client = clientOf(request);
    const Attempt attempt{field("user_name"), field("user_pass"), field("captcha")};
    const Verdict verdict = judge(context, client, attempt, settings);
    if (!verdict.known) {
        response.status = 500;
        response.set_content("unknown sign-in outcome " + verdict.outcome, "text/plain");
        return;
    }
    if (!verdict.location.empty()) {
        for (const auto& cookie : verdict.cookies) {
            setCookie(response, cookie.name, cookie.value);
        }
        // Status 303 makes the browser fetch the next page with GET, so reloading that page does
        // not send the credentials again.
        response.set_redirect(verdict.location, 303);
        response.set_header("Cache-Control", "no-store");
        return;
    }
    // judge has already issued the next picture, so this redraws the form directly. Going through
    // signInPage would issue another one and count a page load.
    sendSignInPage(settings, client,
                   {attempt.username, verdict.outcome == kCaptchaRejected,
                    verdict.outcome == kCredentialsRejected},
                   response);
}

// The page between a right answer and its outcome page; it moves on by itself.
void interstitialPage(const PageContext& context, const httplib::Request& request,
                      httplib::Response& response) {
    // The way on is the one of the taxpayer this browser is signing in as.
    auto view = context.scenario.snapshot(context.captchas->signingInAs(clientOf(request)));
    // The taxpayer may be gone from the scenario by now; the top level's settings then supply the
    // delay and the suffix.
    if (view.is_null()) {
        view = context.scenario.snapshot(TaxpayerId::topLevel());
    }
    const SignInSettings settings = signInSettings(view);
    // The parameter is looked up as an outcome name and not followed as an address. A missing or
    // unknown value, or the name of a rejection, gives an empty path and so leads to "/".
    std::string next = outcomePath(request.get_param_value("to"), settings);
    if (next.empty()) {
        next = "/";
    }
    PageParts parts;
    parts.title = "Goods and Services Tax | Signing in";
    parts.contentPane = R"~(<div class="page-title"><h2>Login</h2></div>
<div class="panel"><p id="signingIn">Please wait while we sign you in...</p></div>)~";
    // Using replace keeps this page out of the history, so the Back button does not return to it
    // and start the timer again. The path is escaped because it sits inside a quoted script
    // string.
    parts.script = "setTimeout(function () { window.location.replace('" + escapeScriptString(next) +
                   "'); }, " + std::to_string(settings.interstitialMs) + ");";
    sendPage(response, portalPage(parts));
}

// The page is the same for everyone and needs no context. Its form goes nowhere, as onsubmit
// returns false.
void changePasswordPage(httplib::Response& response) {
    PageParts parts;
    parts.title = "Goods and Services Tax | Change Password";
    parts.contentPane = R"~(<div class="page-title"><h2>Change Password</h2></div>
<div class="panel"><div class="alert alert-danger">Your password has expired. Please set a new password to continue.</div>
<form id="changePasswordForm" onsubmit="return false;">
<p class="field"><label for="old_pass">Old Password*</label><input type="password" id="old_pass" name="old_pass"></p>
<p class="field"><label for="new_pass">New Password*</label><input type="password" id="new_pass" name="new_pass"></p>
<p class="field"><label for="confirm_pass">Confirm Password*</label><input type="password" id="confirm_pass" name="confirm_pass"></p>
<p><button type="submit">SUBMIT</button></p>
</form></div>)~";
    sendPage(response, portalPage(parts));
}

} // namespace

// The handlers capture the context by value, so the caller's object need not outlive this call.
// The captcha store is reached through a pointer, so all the copies work on the same pictures and
// counts.
void registerSignInPages(httplib::Server& services, const PageContext& context) {
    services.Get("/", [context](const httplib::Request& request, httplib::Response& response) {
        signInPage(context, request, response);
    });
    services.Get("/services/captcha",
                 [context](const httplib::Request& request, httplib::Response& response) {
                     captchaImage(context, request, response);
                 });
    // Shares "/" with the page itself: GET shows the form, and POST receives it when the classic
    // style is set.
    services.Post("/", [context](const httplib::Request& request, httplib::Response& response) {
        postedSignIn(context, request, response);
    });
    services.Get(kInterstitialPath,
                 [context](const httplib::Request& request, httplib::Response& response) {
                     interstitialPage(context, request, response);
                 });
    services.Post("/services/authenticate",
                  [context](const httplib::Request& request, httplib::Response& response) {
                      authenticate(context, request, response);
                  });
    services.Get(
        "/services/auth/changepassword",
        [](const httplib::Request&, httplib::Response& response) { changePasswordPage(response); });
}

} // namespace localportal::pages
