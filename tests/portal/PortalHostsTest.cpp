#include "portal/PortalHosts.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using corvath::portal::PortalHosts;
using corvath::testing::ScopedEnvironment;

TEST(PortalHosts, DefaultsWhenUnsetOrEmptyAndTakesTheEnvironmentOtherwise) {
    ScopedEnvironment environment;
    {
        environment.remove("PORTAL_SERVICES_HOST");
        environment.set("PORTAL_RETURNS_HOST", "");
        environment.remove("GSTR2B_HOST");
        environment.remove("PORTAL_CA_FILE");
        const auto hosts = PortalHosts::fromEnvironment();
        EXPECT_EQ(hosts.services, "services.gst.gov.in");
        EXPECT_EQ(hosts.returns, "return.gst.gov.in");
        EXPECT_EQ(hosts.gstr2b, "gstr2b.gst.gov.in");
        EXPECT_EQ(hosts.caFile, "");
    }
    {
        environment.set("PORTAL_SERVICES_HOST", "127.0.0.1:4431");
        environment.set("PORTAL_RETURNS_HOST", "localhost:4432");
        environment.set("GSTR2B_HOST", "[::1]:4433");
        environment.set("PORTAL_CA_FILE", "state/ca.pem");
        const auto hosts = PortalHosts::fromEnvironment();
        EXPECT_EQ(hosts.services, "127.0.0.1:4431");
        EXPECT_EQ(hosts.returns, "localhost:4432");
        EXPECT_EQ(hosts.gstr2b, "[::1]:4433");
        EXPECT_EQ(hosts.caFile, "state/ca.pem");
    }
}

TEST(PortalHosts, RefusesAHostThatIsNotABareHostNamingTheKeyAndTheValue) {
    ScopedEnvironment environment;
    for (const char* value :
         {"https://return.gst.gov.in", "return.gst.gov.in/x", "evil.example@return.gst.gov.in",
          "a b", "h?x", "h#x", "\"return.gst.gov.in\"", "'h'", "host:https", "host:0", "host:65536",
          "host:", ":443", "host:44 3", "::1", "[::1", "[::1]x", "host\t"}) {
        environment.set("PORTAL_RETURNS_HOST", value);
        try {
            PortalHosts::fromEnvironment();
            ADD_FAILURE() << "accepted " << value;
        } catch (const corvath::portal::BadHostSetting& failure) {
            const std::string text = failure.what();
            EXPECT_NE(text.find("PORTAL_RETURNS_HOST"), std::string::npos) << text;
            const std::string shown = std::string(value) == "host\t" ? "host\\x09" : value;
            EXPECT_NE(text.find(shown), std::string::npos) << text;
        }
    }
    for (const char* value : {"host:1", "host:65535", "[::1]", "[::1]:443", "127.0.0.1:8443"}) {
        environment.set("PORTAL_RETURNS_HOST", value);
        EXPECT_EQ(PortalHosts::fromEnvironment().returns, value);
    }
}
