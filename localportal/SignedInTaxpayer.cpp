/*
 * Ties a request's session to the part of the scenario its handler may read. The wrapper looks the
 * taxpayer up on each request, then either runs the handler with that taxpayer's view or writes a
 * refusal.
 */
#include "localportal/SignedInTaxpayer.h"

#include "localportal/Envelope.h"

#include <utility>

namespace localportal {

std::optional<TaxpayerScenario> signedInTaxpayer(const httplib::Request& request,
                                                 const ScenarioStore& scenario,
                                                 const SessionStore& sessions) {
    auto taxpayer = sessions.taxpayerOf(request);
    if (!taxpayer || !scenario.holds(*taxpayer)) {
        return std::nullopt;
    }
    return TaxpayerScenario(scenario, std::move(*taxpayer));
}

void refuseUnsignedRequest(const ScenarioStore& scenario, httplib::Response& response) {
    // Compared as JSON, so only the string "html" picks the page; a value of another type takes
    // the other branch.
    if (scenario.member("api_unauthorized") == "html") {
        refuseWithoutSessionAsPage(response);
    } else {
        refuseWithoutSession(response);
    }
}

httplib::Server::Handler forSignedInTaxpayer(const ScenarioStore& scenario,
                                             const SessionStore& sessions,
                                             TaxpayerHandler handler) {
    // The returned function owns its handler, moved in here, but holds the two stores by
    // reference.
    return [&scenario, &sessions, handler = std::move(handler)](const httplib::Request& request,
                                                                httplib::Response& response) {
        // The early answer checked the session already; it may have ended
        // since, with a cleared store or a replaced scenario.
        if (const auto taxpayer = signedInTaxpayer(request, scenario, sessions)) {
            handler(*taxpayer, request, response);
        } else {
            refuseUnsignedRequest(scenario, response);
        }
    };
}

} // namespace localportal
