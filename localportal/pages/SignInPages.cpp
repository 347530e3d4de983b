#include "localportal/pages/CaptchaPicture.h"
#include "localportal/pages/HtmlText.h"
#include "localportal/pages/PageAccess.h"
#include "localportal/pages/PageContext.h"
#include "localportal/pages/PageSettings.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace localportal::pages {

namespace {

constexpr const char* kCaptchaCookie = "CaptchaCookie";

// The alert for rejected credentials is put into #alertSlot, which sits so
// that it lands at
// /html/body/div[2]/div[2]/div/div[2]/div/div/div/div/div/div/div/div/alert-message/div.
constexpr std::string_view kSignInPane = R"~(<div class="page-title"><h2>Login</h2></div>
<div class="login-row">
 <div class="login-holder">
  <div class="login-col">
   <div class="panel">
    <div class="panel-body">
     <div class="alert-holder">
      <div class="alert-inner">
       <div class="alert-row">
        <div id="alertSlot"></div>
       </div>
      </div>
     </div>
     <form id="loginForm" autocomplete="off" novalidate>
      <p class="mandatory">* indicates mandatory fields</p>
      <p class="field"><label for="username">Username*</label>
       <input type="text" id="username" name="user_name" placeholder="Enter Username"></p>
      <p class="field"><label for="user_pass">Password*</label>
       <input type="password" id="user_pass" name="user_pass" placeholder="Enter Password"></p>
      <p class="field"><label for="captcha">Type the characters as displayed below*</label>
       <input type="text" id="captcha" name="captcha" maxlength="6" placeholder="Enter Characters shown below">
       <span id="captchaMessage"></span></p>
      <p class="captcha-row"><img id="imgCaptcha" src="/services/captcha?rnd={{ROUND}}" alt="captcha" width="200" height="56"></p>
      <p><button type="submit" id="signInButton">LOGIN</button></p>
      <p id="otherError"></p>
     </form>
    </div>
   </div>
  </div>
 </div>
</div>)~";

constexpr std::string_view kSignInScript = R"~(
(function () {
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
})();
)~";

std::string clientOf(const httplib::Request& request) {
    return requestCookie(request, kCaptchaCookie);
}

void setCookie(httplib::Response& response, const std::string& name, const std::string& value) {
    response.set_header("Set-Cookie", name + "=" + value + "; Path=/; Secure; HttpOnly");
}

void sendJson(httplib::Response& response, const nlohmann::json& body) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(body.dump(), "application/json");
}

void signInPage(const PageContext& context, const httplib::Request& request,
                httplib::Response& response) {
    std::string client = clientOf(request);
    if (client.empty()) {
        client = context.captchas->newClient();
        response.set_header("Set-Cookie", std::string(kCaptchaCookie) + "=" + client +
                                              "; Path=/; Secure; HttpOnly; SameSite=Strict");
    }
    // Each visit of the page shows a new picture, as the portal's does.
    const SignInSettings settings = signInSettings(context.scenario.snapshot());
    context.captchas->issue(client, settings);

    PageParts parts;
    parts.title = "Goods and Services Tax | Login";
    parts.contentPane = fillTemplate(kSignInPane, {{"ROUND", client.substr(0, 8)}});
    parts.script = std::string(kSignInScript);
    sendPage(response, portalPage(parts));
}

void captchaImage(const PageContext& context, const httplib::Request& request,
                  httplib::Response& response) {
    const SignInSettings settings = signInSettings(context.scenario.snapshot());
    const std::string answer = context.captchas->current(clientOf(request), settings);
    response.set_header("Cache-Control", "no-store");
    response.set_content(captchaPicture(answer), "image/svg+xml");
}

void authenticate(const PageContext& context, const httplib::Request& request,
                  httplib::Response& response) {
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        response.status = 400;
        sendJson(response, {{"message", "malformed request"}});
        return;
    }
    const auto field = [&body](const char* key) {
        const auto it = body.find(key);
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string client = clientOf(request);
    const SignInSettings settings = signInSettings(context.scenario.snapshot());

    if (!context.captchas->accepts(client, field("captcha"))) {
        context.captchas->issue(client, settings);
        sendJson(response, {{"outcome", kCaptchaRejected}});
        return;
    }

    std::string outcome = context.captchas->nextOutcome(client, settings);
    const bool credentialsMatch = (!settings.username || *settings.username == field("username")) &&
                                  (!settings.password || *settings.password == field("password"));
    if (outcome == kSignedIn && !credentialsMatch) {
        outcome = kCredentialsRejected;
    }

    if (outcome == kCaptchaRejected || outcome == kCredentialsRejected) {
        // A failed attempt spends the picture; the page shows the next one.
        context.captchas->issue(client, settings);
        nlohmann::json reply = {{"outcome", outcome}};
        if (outcome == kCredentialsRejected) {
            reply["message"] = "Invalid Username or Password. Please try again.";
        }
        sendJson(response, reply);
    } else if (outcome == kPasswordExpired) {
        context.captchas->spend(client);
        sendJson(response, {{"outcome", outcome}, {"location", "/services/auth/changepassword"}});
    } else if (outcome == kSignedIn) {
        context.captchas->spend(client);
        for (const auto& cookie : context.sessions.open()) {
            setCookie(response, cookie.name, cookie.value);
        }
        sendJson(response, {{"outcome", outcome}, {"location", "/services/auth/fowelcome"}});
    } else {
        std::cerr << "localportal: unknown sign-in outcome in the scenario: " << outcome
                  << std::endl;
        response.status = 500;
        sendJson(response, {{"message", "unknown sign-in outcome " + outcome}});
    }
}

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

void registerSignInPages(httplib::Server& services, const PageContext& context) {
    services.Get("/", [context](const httplib::Request& request, httplib::Response& response) {
        signInPage(context, request, response);
    });
    services.Get("/services/captcha",
                 [context](const httplib::Request& request, httplib::Response& response) {
                     captchaImage(context, request, response);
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
