#pragma once

#include <stdexcept>
#include <string>

namespace corvath::portal {

// A host setting that is not a bare host[:port]; the text names the key and
// shows the value.
class BadHostSetting : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Where the portal lives. Each host is "name" or "name:port" without a
// scheme; every request goes over https. Tests and the demo point these at
// the local stand-in of the portal.
struct PortalHosts {
    std::string services = "services.gst.gov.in";
    std::string returns = "return.gst.gov.in";
    std::string gstr2b = "gstr2b.gst.gov.in";
    // A PEM bundle of trusted roots; empty means the system's trust store.
    std::string caFile;

    // From PORTAL_SERVICES_HOST, PORTAL_RETURNS_HOST, GSTR2B_HOST and
    // PORTAL_CA_FILE; an unset or empty variable keeps the default. Throws
    // BadHostSetting for a host value that is not a bare host[:port]: blanks,
    // quotes, a scheme, a path or user info, a port that is not a number from
    // 1 to 65535.
    static PortalHosts fromEnvironment();

    // "https://" followed by the host.
    static std::string origin(const std::string& host) { return "https://" + host; }
};

} // namespace corvath::portal
