#pragma once

#include "localportal/ScenarioStore.h"
#include "localportal/SessionStore.h"
#include "localportal/TaxpayerScenario.h"

#include <httplib.h>

#include <functional>
#include <optional>
#include <utility>

namespace localportal {

// The taxpayer of the request's live session, as the running scenario holds
// it. None without a session, and none when a replaced scenario no longer
// holds the session's taxpayer: that session has lapsed with its taxpayer.
std::optional<TaxpayerScenario> signedInTaxpayer(const httplib::Request& request,
                                                 const ScenarioStore& scenario,
                                                 const SessionStore& sessions);

// Refuses an API request that has no signed-in taxpayer, the way the
// scenario's "api_unauthorized" says.
void refuseUnsignedRequest(const ScenarioStore& scenario, httplib::Response& response);

using TaxpayerHandler =
    std::function<void(const TaxpayerScenario&, const httplib::Request&, httplib::Response&)>;

// An API handler that answers from the signed-in taxpayer's part of the
// scenario, and refuses a request that has none. The stores outlive the
// server the handler is registered on.
httplib::Server::Handler forSignedInTaxpayer(const ScenarioStore& scenario,
                                             const SessionStore& sessions, TaxpayerHandler handler);

// Wraps the handlers of one API, all served from the same two stores.
class SignedInRegistrar {
  public:
    SignedInRegistrar(const ScenarioStore& scenario, const SessionStore& sessions)
        : scenario_(scenario), sessions_(sessions) {}
    httplib::Server::Handler operator()(TaxpayerHandler handler) const {
        return forSignedInTaxpayer(scenario_, sessions_, std::move(handler));
    }

  private:
    const ScenarioStore& scenario_;
    const SessionStore& sessions_;
};

} // namespace localportal
