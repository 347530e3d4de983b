/*
 * Starts a portal for each test, together with a client built on that portal's CA file and the
 * cookie line of a session opened in the constructor. Tests build an address with the helper for
 * its host and pass signedIn() to send the session along; leaving it out makes a signed-out
 * request. The JSON helpers add the session themselves and parse the reply without looking at its
 * status.
 */
#pragma once

#include "tests/localportal/HttpsTestClient.h"
#include "tests/support/LocalPortalProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corvath::testing {

// A running portal with one signed-in session for each test.
class SignedInPortalTest : public ::testing::Test {
  protected:
    explicit SignedInPortalTest(nlohmann::json scenario = LocalPortalProcess::defaultScenario())
        : portal(scenario), client(portal.caFile()) {
        cookie = cookieHeader(portal.openSession());
    }

    static std::string url(const std::string& host, const std::string& target) {
        return "https://" + host + target;
    }
    std::string services(const std::string& target) const {
        return url(portal.servicesHost(), target);
    }
    std::string returns(const std::string& target) const {
        return url(portal.returnsHost(), target);
    }
    std::string gstr2b(const std::string& target) const { return url(portal.gstr2bHost(), target); }
    HttpsTestClient::Options signedIn() const {
        HttpsTestClient::Options options;
        options.headers = {cookie};
        return options;
    }

    // GET or POST with the session cookie, answering the body as JSON.
    nlohmann::json getJson(const std::string& address) {
        const auto reply = client.get(address, signedIn());
        EXPECT_EQ(reply.code, CURLE_OK) << address;
        return nlohmann::json::parse(reply.body);
    }
    nlohmann::json postJson(const std::string& address, const nlohmann::json& body) {
        const auto reply = client.post(address, body.dump(), signedIn());
        EXPECT_EQ(reply.code, CURLE_OK) << address;
        return nlohmann::json::parse(reply.body);
    }

    // Declared before the client, whose constructor needs caFile(); the client is therefore also
    // destroyed first, while the portal still runs.
    LocalPortalProcess portal;
    HttpsTestClient client;
    std::string cookie;
};

} // namespace corvath::testing
