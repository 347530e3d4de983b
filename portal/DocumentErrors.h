#pragma once

#include "portal/PortalError.h"

#include <string>

namespace corvath::portal {

// The portal answered a document request with an error status (a refused
// or missing hash, an unknown document, a server failure). Nothing was
// written; an earlier file of that document is as it was.
class DocumentRefused : public PortalError {
  public:
    DocumentRefused(long status, std::string bodyExcerpt)
        : PortalError("the portal answered the document request with HTTP " +
                      std::to_string(status)),
          status_(status), bodyExcerpt_(std::move(bodyExcerpt)) {}

    long status() const { return status_; }
    // The first characters of the portal's answer, for the log.
    const std::string& bodyExcerpt() const { return bodyExcerpt_; }

  private:
    long status_;
    std::string bodyExcerpt_;
};

// The program is closing and its temporary files are gone: a download that
// was still writing stops here.
class WritingStopped : public PortalError {
  public:
    WritingStopped() : PortalError("document writing stopped: the program is closing") {}
};

} // namespace corvath::portal
