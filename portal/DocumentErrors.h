#pragma once

#include "portal/PortalError.h"

#include <optional>
#include <string>

namespace corvath::portal {

// The portal answered a document request with something other than the
// document: an error status (a refused or missing hash, an unknown document,
// a server failure), or a success status whose body is empty, a web page (a
// lapsed session's page, a server's error page) or a JSON reply. Nothing was
// written; an earlier file of that document is as it was.
class DocumentRefused : public PortalError {
  public:
    enum class Kind {
        ErrorStatus, // a status outside 2xx
        EmptyReply,  // no body, or nothing but blanks
        WebPage,     // a body that begins as markup
        ErrorReply,  // a body that begins as JSON: the portal's reply envelope
    };

    // An error status.
    DocumentRefused(long status, std::string bodyExcerpt);
    // A success status with a body that is not the document. `message`: the
    // words an error reply carried, when it carried any.
    DocumentRefused(Kind kind, long status, std::string bodyExcerpt,
                    const std::optional<std::string>& message = std::nullopt);

    Kind kind() const { return kind_; }
    long status() const { return status_; }
    // Why the document is not there, in words for the operator ("the portal
    // answered HTTP 403", "the portal sent an empty reply").
    const std::string& reason() const { return reason_; }
    // The first characters of the portal's answer, for the log.
    const std::string& bodyExcerpt() const { return bodyExcerpt_; }

  private:
    Kind kind_;
    long status_;
    std::string reason_;
    std::string bodyExcerpt_;
};

// The program is closing and its temporary files are gone: a download that
// was still writing stops here.
class WritingStopped : public PortalError {
  public:
    WritingStopped() : PortalError("document writing stopped: the program is closing") {}
};

} // namespace corvath::portal
