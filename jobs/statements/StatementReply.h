#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvath::jobs {

// The portal's reply holds no statement: a web page (a signed-out session,
// a maintenance notice), a body cut short, or JSON of another shape. Its
// message quotes the start of the reply for the log.
class NotAStatement : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The portal answered with its error envelope (`status_cd` "0", or an
// `error` with `message` and `error_cd`).
class PortalError : public std::runtime_error {
  public:
    PortalError(std::string code, std::string message);
    // The portal's own code ("RET2B1016"); empty when it gave none.
    const std::string& code() const { return code_; }
    // The portal's own words.
    const std::string& portalMessage() const { return portalMessage_; }

  private:
    std::string code_;
    std::string portalMessage_;
};

// The month's statement is not generated yet. Not a failure of the month:
// a later run asks for it again.
class StatementNotGenerated : public PortalError {
  public:
    using PortalError::PortalError;
};

// The reply's body as JSON. Throws NotAStatement for a web page or for a
// body that is not whole JSON.
nlohmann::json parseStatementReply(std::string_view body);

// The statement inside a reply: the envelope's `data` when the reply is the
// portal's envelope, else the reply itself. Throws StatementNotGenerated or
// PortalError for an error envelope, NotAStatement for anything that is not
// an object.
const nlohmann::json& statementOf(const nlohmann::json& reply);

// Whether the portal's error words say the statement is not generated yet.
bool saysNotGeneratedYet(std::string_view message);

} // namespace corvath::jobs
