#include "portal/PortalHosts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

using corvath::portal::PortalHosts;

namespace {

// Sets or unsets one environment variable for the life of the object.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }

  private:
    void set(const char* value) {
#ifdef _WIN32
        _putenv_s(name_, value ? value : "");
#else
        value ? setenv(name_, value, 1) : unsetenv(name_);
#endif
    }
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(PortalHosts, DefaultsWhenUnsetOrEmptyAndTakesTheEnvironmentOtherwise) {
    {
        ScopedVariable services("PORTAL_SERVICES_HOST", nullptr);
        ScopedVariable returns("PORTAL_RETURNS_HOST", "");
        ScopedVariable gstr2b("GSTR2B_HOST", nullptr);
        ScopedVariable ca("PORTAL_CA_FILE", nullptr);
        const auto hosts = PortalHosts::fromEnvironment();
        EXPECT_EQ(hosts.services, "services.gst.gov.in");
        EXPECT_EQ(hosts.returns, "return.gst.gov.in");
        EXPECT_EQ(hosts.gstr2b, "gstr2b.gst.gov.in");
        EXPECT_EQ(hosts.caFile, "");
    }
    {
        ScopedVariable services("PORTAL_SERVICES_HOST", "127.0.0.1:4431");
        ScopedVariable returns("PORTAL_RETURNS_HOST", "localhost:4432");
        ScopedVariable gstr2b("GSTR2B_HOST", "[::1]:4433");
        ScopedVariable ca("PORTAL_CA_FILE", "state/ca.pem");
        const auto hosts = PortalHosts::fromEnvironment();
        EXPECT_EQ(hosts.services, "127.0.0.1:4431");
        EXPECT_EQ(hosts.returns, "localhost:4432");
        EXPECT_EQ(hosts.gstr2b, "[::1]:4433");
        EXPECT_EQ(hosts.caFile, "state/ca.pem");
    }
}

TEST(PortalHosts, RefusesAHostThatIsNotABareHostNamingTheKeyAndTheValue) {
    for (const char* value :
         {"https://return.gst.gov.in", "return.gst.gov.in/x", "evil.example@return.gst.gov.in",
          "a b", "h?x", "h#x", "\"return.gst.gov.in\"", "'h'", "host:https", "host:0", "host:65536",
          "host:", ":443", "host:44 3", "::1", "[::1", "[::1]x", "host\t"}) {
        ScopedVariable returns("PORTAL_RETURNS_HOST", value);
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
        ScopedVariable returns("PORTAL_RETURNS_HOST", value);
        EXPECT_EQ(PortalHosts::fromEnvironment().returns, value);
    }
}
