/*
 * Checks a host setting before it is used to build addresses. The characters are tested first,
 * then the shape: a bracketed IPv6 address or a plain name, each with an optional port. An
 * accepted host is returned unchanged, and a refusal is thrown as BadHostSetting.
 */
#include "portal/PortalHosts.h"

#include <stdexcept>

namespace corvath::portal {

namespace {

// Control characters are shown as \xNN, a tab as \x09, so the value cannot break up the message or
// a terminal line. Being noreturn, it lets the checks below carry on without an else.
[[noreturn]] void refuse(const std::string& name, const std::string& host, const std::string& why) {
    std::string shown;
    for (char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            const char digits[] = "0123456789ABCDEF";
            shown += std::string("\\x") + digits[u >> 4] + digits[u & 0xF];
        } else {
            shown += c;
        }
    }
    throw BadHostSetting("The setting " + name + " has the value \"" + shown +
                         "\", which is not a host name with an optional port: " + why + ".");
}

// At most five digits reach stol, so it can neither throw nor overflow. "0" and "65536" fail the
// range check; leading zeros are accepted.
bool isPort(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long port = std::stol(text);
    return port >= 1 && port <= 65535;
}

} // namespace

std::string checkedHost(const std::string& name, const std::string& host) {
    for (char c : host) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
        // would be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            refuse(name, host, "it holds a blank or a control character");
        if (c == '"' || c == '\'')
            refuse(name, host, "it holds a quote");
        // A scheme, a path or user info would send the session cookies to a
        // place the setting does not name.
        if (c == '/' || c == '\\' || c == '?' || c == '#' || c == '@')
            refuse(name, host, "it holds a scheme, a path or user info");
    }
    std::string hostName = host;
    std::string port;
    if (!host.empty() && host.front() == '[') {
        // An IPv6 address, with its port after the brackets.
        const auto close = host.find(']');
        // close == 1 means "[]", brackets with no address between them.
        if (close == std::string::npos || close == 1)
            refuse(name, host, "an IPv6 address needs its closing bracket");
        // For "[::1]:8443" close is 4, rest is ":8443" and the port "8443". An address with
        // nothing after its bracket is accepted without a port.
        const std::string rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                refuse(name, host, "only a port may follow the address");
            port = rest.substr(1);
            if (!isPort(port))
                refuse(name, host, "the port must be a number from 1 to 65535");
        }
        return host;
    }
    const auto colon = host.find(':');
    if (colon != std::string::npos) {
        // A second colon outside brackets leaves it unclear where the address ends and the port
        // starts.
        if (host.find(':', colon + 1) != std::string::npos)
            refuse(name, host, "an IPv6 address must be written in brackets");
        hostName = host.substr(0, colon);
        port = host.substr(colon + 1);
        if (!isPort(port))
            refuse(name, host, "the port must be a number from 1 to 65535");
    }
    // Catches both an empty setting and one such as ":443", whose port alone is valid.
    if (hostName.empty())
        refuse(name, host, "the host name is missing");
    return host;
}

} // namespace corvath::portal
