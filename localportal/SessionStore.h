#pragma once

#include "localportal/TaxpayerId.h"

#include <httplib.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace localportal {

struct SessionCookie {
    std::string name;
    std::string value;
};

// Signed-in sessions, shared by the sign-in pages (which open them) and the
// JSON API (which refuses requests that carry none). Each belongs to one
// taxpayer, and everything asked through it is answered as that taxpayer's.
class SessionStore {
  public:
    // The cookie whose value is the session token; the others that open()
    // hands out only look like what a signed-in browser holds.
    static constexpr const char* tokenCookie = "AuthToken";

    // A new signed-in session of the taxpayer; the cookies a browser gets
    // from a good sign-in.
    std::vector<SessionCookie> open(const TaxpayerId& taxpayer);

    // The taxpayer of the live session token the request's Cookie header
    // carries, byte for byte: a value that was percent-encoded or had its '+'
    // turned into a blank on the way is no session. None without one.
    std::optional<TaxpayerId> taxpayerOf(const httplib::Request& request) const;

    // Ends every session, as a portal restart would.
    void closeAll();

  private:
    mutable std::mutex mutex_;
    // Keyed by the token as httplib hands a request's cookie over.
    std::map<std::string, TaxpayerId> tokens_;
};

} // namespace localportal
