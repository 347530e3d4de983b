#include "portal/PortalHosts.h"

#include <cstdlib>
#include <stdexcept>

namespace corvath::portal {

namespace {

std::string environmentOr(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return fallback;
    }
    return value;
}

std::string checkedHost(const char* name, std::string host) {
    for (char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == '?' || c == '#' || c == '@' || u <= 0x20 || u == 0x7F) {
            throw std::invalid_argument(std::string(name) +
                                        " must be a host name with an optional port, without "
                                        "scheme or path");
        }
    }
    return host;
}

} // namespace

PortalHosts PortalHosts::fromEnvironment() {
    PortalHosts hosts;
    hosts.services =
        checkedHost("PORTAL_SERVICES_HOST", environmentOr("PORTAL_SERVICES_HOST", hosts.services));
    hosts.returns =
        checkedHost("PORTAL_RETURNS_HOST", environmentOr("PORTAL_RETURNS_HOST", hosts.returns));
    hosts.gstr2b = checkedHost("GSTR2B_HOST", environmentOr("GSTR2B_HOST", hosts.gstr2b));
    hosts.caFile = environmentOr("PORTAL_CA_FILE", "");
    return hosts;
}

} // namespace corvath::portal
