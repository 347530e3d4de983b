/*
 * Words a refused document request twice from the same kind, status and message: a short reason
 * for the operator, and an exception text that puts the HTTP status beside it.
 */
#include "portal/DocumentErrors.h"

namespace corvath::portal {

namespace {

std::string reasonFor(DocumentRefused::Kind kind, long status,
                      const std::optional<std::string>& message) {
    switch (kind) {
    case DocumentRefused::Kind::ErrorStatus:
        return "the portal answered HTTP " + std::to_string(status);
    case DocumentRefused::Kind::EmptyReply:
        return "the portal sent an empty reply";
    case DocumentRefused::Kind::WebPage:
        return "the portal sent a web page instead of the document";
    case DocumentRefused::Kind::ErrorReply:
        break;
    }
    std::string reason = "the portal sent an error reply instead of the document";
    // An empty message counts as none, so the reason never ends in a bare colon.
    if (message && !message->empty()) {
        reason += ": " + *message;
    }
    return reason;
}

std::string messageFor(DocumentRefused::Kind kind, long status, const std::string& reason) {
    // This kind's reason already holds the status; the form below would say it twice, as in
    // "document request (HTTP 403): the portal answered HTTP 403".
    if (kind == DocumentRefused::Kind::ErrorStatus) {
        return "the portal answered the document request with HTTP " + std::to_string(status);
    }
    return "document request (HTTP " + std::to_string(status) + "): " + reason;
}

} // namespace

DocumentRefused::DocumentRefused(long status, std::string bodyExcerpt)
    : DocumentRefused(Kind::ErrorStatus, status, std::move(bodyExcerpt)) {}

// reasonFor runs twice because the base class is built before reason_ exists.
DocumentRefused::DocumentRefused(Kind kind, long status, std::string bodyExcerpt,
                                 const std::optional<std::string>& message)
    : PortalError(messageFor(kind, status, reasonFor(kind, status, message))), kind_(kind),
      status_(status), reason_(reasonFor(kind, status, message)),
      bodyExcerpt_(std::move(bodyExcerpt)) {}

} // namespace corvath::portal
