#pragma once

#include "portal/API.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::jobs {

// A DRC-03 reply the run cannot read: a case search that is not a list, a
// case record without its documents, an encrypted-id reply that is not an
// object. Ends the run by the failure policy.
class Drc3ReplyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One entry of a case's `dcupdtls`.
struct CaseDocument {
    // The id as the portal sent it, for the encrypted-id query.
    portal::API::Json idValue;
    // The id as text (a number as its digits); none when missing or null.
    portal::API::Param id;
    portal::API::Param docName;
};

// What the run needs of a case record of the case search.
struct Drc3Case {
    portal::API::Param arn;
    std::vector<CaseDocument> documents; // in `dcupdtls` order
    // The ids for getDRC3_encryptDocs, in the documents' order.
    portal::API::Json idList() const;
};

// Reads `arn` and appItem.itemJson -> vp.pysum.dcupdtls. Throws
// Drc3ReplyError when any of them is missing or unreadable.
Drc3Case readCaseRecord(const portal::API::Json& record);

// A value of a reply for the log: its JSON text, never raw control
// characters or broken UTF-8.
std::string shownValue(const portal::API::Json& value);

} // namespace corvath::jobs
