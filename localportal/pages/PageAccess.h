#pragma once

#include "localportal/SessionStore.h"

#include <httplib.h>

#include <string>

namespace localportal::pages {

// The value of one cookie of the request's Cookie header; "" when absent.
std::string requestCookie(const httplib::Request& request, const std::string& name);

// "https://NAME:PORT": the host name the browser used for this request with
// another port, so a browser that came through "localhost" stays on it and
// keeps sending its cookies.
std::string originWithPort(const httplib::Request& request, int port);

// Pages behind the sign-in: a request without a live session is sent to the
// sign-in page, as the portal does when its session has lapsed. True when
// the request was answered that way.
bool redirectedToSignIn(const httplib::Request& request, httplib::Response& response,
                        const SessionStore& sessions, int servicesPort);

void sendPage(httplib::Response& response, const std::string& html);

} // namespace localportal::pages
