/*
 * Holds the request and response handling that pages share: reading a cookie, deriving an origin
 * on another port, requiring a session and sending HTML. signedInOrSentToSignIn gives the
 * taxpayer's scenario or writes a redirect built with originWithPort, and a caller that gets no
 * value should send nothing more. Redirects and pages alike are marked no-store, so the browser
 * asks again instead of showing a kept copy.
 */
#include "localportal/pages/PageAccess.h"

#include "localportal/SignedInTaxpayer.h"

namespace localportal::pages {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string requestCookie(const httplib::Request& request, const std::string& name) {
    const auto range = request.headers.equal_range("Cookie");
    for (auto it = range.first; it != range.second; ++it) {
        const std::string& header = it->second;
        std::size_t at = 0;
        // After a trailing semicolon at equals header.size(), which yields one empty pair; after
        // the last pair it is one more, which ends the loop.
        while (at <= header.size()) {
            auto end = header.find(';', at);
            if (end == std::string::npos) {
                end = header.size();
            }
            const std::string pair = trimmed(header.substr(at, end - at));
            const auto equals = pair.find('=');
            if (equals != std::string::npos && pair.substr(0, equals) == name) {
                // Only the first equals sign splits the pair, so a=x=y gives x=y.
                return pair.substr(equals + 1);
            }
            at = end + 1;
        }
    }
    return {};
}

std::string originWithPort(const httplib::Request& request, int port) {
    std::string host = request.get_header_value("Host");
    // A colon inside brackets belongs to an IPv6 address, not to a port: [::1]:8443 becomes [::1],
    // while [::1] alone is left whole.
    const auto bracket = host.rfind(']');
    const auto colon = host.rfind(':');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host.erase(colon);
    }
    if (host.empty()) {
        host = "127.0.0.1";
    }
    return "https://" + host + ":" + std::to_string(port);
}

std::optional<TaxpayerScenario> signedInOrSentToSignIn(const httplib::Request& request,
                                                       httplib::Response& response,
                                                       const ScenarioStore& scenario,
                                                       const SessionStore& sessions,
                                                       int servicesPort) {
    if (auto taxpayer = signedInTaxpayer(request, scenario, sessions)) {
        return taxpayer;
    }
    response.set_redirect(originWithPort(request, servicesPort) + "/", 302);
    response.set_header("Cache-Control", "no-store");
    return std::nullopt;
}

void sendPage(httplib::Response& response, const std::string& html) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(html, "text/html; charset=utf-8");
}

} // namespace localportal::pages
