#pragma once

#include <compare>
#include <optional>
#include <string>
#include <utility>

namespace localportal {

// Whom a session, a sign-in or a counter belongs to: the scenario's own
// taxpayer (its top-level members), or one entry of its "taxpayers" list,
// named by that entry's user name.
class TaxpayerId {
  public:
    static TaxpayerId topLevel() { return TaxpayerId(std::nullopt); }
    static TaxpayerId listed(std::string username) { return TaxpayerId(std::move(username)); }

    bool isTopLevel() const { return !username_; }
    // The entry's user name; only for a listed taxpayer.
    const std::string& username() const { return *username_; }

    auto operator<=>(const TaxpayerId&) const = default;

  private:
    explicit TaxpayerId(std::optional<std::string> username) : username_(std::move(username)) {}

    // None for the top-level taxpayer. Not the top level's own user name: a
    // session must stay the top level's when a test swaps the scenario for
    // one with other credentials.
    std::optional<std::string> username_;
};

} // namespace localportal
