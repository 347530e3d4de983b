#pragma once

#include <chrono>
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
// scheme; every request goes over https. The program fills these in from its
// settings (with the real portal's hosts as defaults); tests and the demo
// point them at the local stand-in of the portal.
struct PortalHosts {
    std::string services;
    std::string returns;
    std::string gstr2b;
    // A PEM bundle of trusted roots; empty means the system's trust store.
    std::string caFile;
    // How long one request may take in all, its connection and a document's
    // whole body included.
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(300);

    // "https://" followed by the host.
    static std::string origin(const std::string& host) { return "https://" + host; }
};

// The host when it is a bare host[:port]. BadHostSetting, naming settingName
// and showing the value, for blanks, quotes, a scheme, a path or user info, or
// a port that is not a number from 1 to 65535.
std::string checkedHost(const std::string& settingName, const std::string& host);

} // namespace corvath::portal
