#pragma once

#include "localportal/ScenarioStore.h"
#include "localportal/SessionStore.h"
#include "localportal/TaxpayerScenario.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace localportal::pages {

// The value of one cookie of the request's Cookie header; "" when absent.
std::string requestCookie(const httplib::Request& request, const std::string& name);

// "https://NAME:PORT": the host name the browser used for this request with
// another port, so a browser that came through "localhost" stays on it and
// keeps sending its cookies.
std::string originWithPort(const httplib::Request& request, int port);

// Pages behind the sign-in show the scenario as the session's taxpayer sees
// it. A request without a live session is sent to the sign-in page, as the
// portal does when its session has lapsed; no value then.
std::optional<TaxpayerScenario> signedInOrSentToSignIn(const httplib::Request& request,
                                                       httplib::Response& response,
                                                       const ScenarioStore& scenario,
                                                       const SessionStore& sessions,
                                                       int servicesPort);

void sendPage(httplib::Response& response, const std::string& html);

} // namespace localportal::pages
