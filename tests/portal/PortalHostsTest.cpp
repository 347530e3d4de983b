/*
 * Checks which host settings are accepted and handed back unchanged, and that a refusal's message
 * carries both the key and the offending value.
 */
#include "portal/PortalHosts.h"

#include <gtest/gtest.h>

#include <string>

using corvath::portal::checkedHost;

TEST(PortalHosts, RefusesAHostThatIsNotABareHostNamingTheKeyAndTheValue) {
    // Ports 0 and 65536 sit just outside the range whose ends, 1 and 65535, are accepted below.
    for (const char* value :
         {"https://return.gst.gov.in", "return.gst.gov.in/x", "evil.example@return.gst.gov.in",
          "a b", "h?x", "h#x", "\"return.gst.gov.in\"", "'h'", "host:https", "host:0", "host:65536",
          "host:", ":443", "host:44 3", "::1", "[::1", "[::1]x", "host\t"}) {
        try {
            checkedHost("PORTAL_RETURNS_HOST", value);
            ADD_FAILURE() << "accepted " << value;
        } catch (const corvath::portal::BadHostSetting& failure) {
            const std::string text = failure.what();
            EXPECT_NE(text.find("PORTAL_RETURNS_HOST"), std::string::npos) << text;
            // The message must show a tab as the four visible characters \x09; other values appear
            // as written.
            const std::string shown = std::string(value) == "host\t" ? "host\\x09" : value;
            EXPECT_NE(text.find(shown), std::string::npos) << text;
        }
    }
    for (const char* value :
         {"host:1", "host:65535", "[::1]", "[::1]:443", "127.0.0.1:8443", "return.gst.gov.in"}) {
        EXPECT_EQ(checkedHost("PORTAL_RETURNS_HOST", value), value);
    }
}
