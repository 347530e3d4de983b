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
    // A new signed-in session; the cookies a browser gets from a good sign-in.
    std::vector<SessionCookie> open();

    // True when the request's Cookie header carries a live session token.
    bool accepts(const httplib::Request& request) const;

  private:
    mutable std::mutex mutex_;
    std::set<std::string> tokens_;
};

} // namespace localportal
