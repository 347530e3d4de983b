#pragma once

#include <httplib.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace localportal {

struct SessionCookie {
    std::string name;
    std::string value;
};

// Signed-in sessions, shared by the sign-in pages (which open them) and the
// JSON API (which refuses requests that carry none).
class SessionStore {
  public:
    // The cookie whose value is the session token; the others that open()
    // hands out only look like what a signed-in browser holds.
    static constexpr const char* tokenCookie = "AuthToken";

    // A new signed-in session; the cookies a browser gets from a good sign-in.
    std::vector<SessionCookie> open();

    // True when the request's Cookie header carries a live session token,
    // byte for byte: a value that was percent-encoded or had its '+' turned
    // into a blank on the way is no session.
    bool accepts(const httplib::Request& request) const;

    // Ends every session, as a portal restart would.
    void closeAll();

  private:
    mutable std::mutex mutex_;
    std::set<std::string> tokens_; // as httplib hands a request's cookie over
};

} // namespace localportal
