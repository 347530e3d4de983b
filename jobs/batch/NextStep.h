#pragma once

#include <string>

namespace corvath::jobs::batch {

// Where the password a client signed in with came from.
enum class PasswordSource { ListRow, Store, Typed };

// A client's row of the list, for words that send the operator to it.
struct ListPlace {
    // The row as a spreadsheet numbers it.
    int row = 0;
    // The list's file name ("clients.xlsx"); empty when the list has none.
    std::string listName;
};

// Why the portal would not sign a client in, and what the operator changes:
// `the portal refused the password for user "kaveri_user" (row 4 of
// clients.xlsx); correct the password in row 4 of clients.xlsx, or leave it
// empty to be asked`, and the like for a stored or a typed password.
std::string refusedPasswordReason(const std::string& user, PasswordSource source,
                                  const ListPlace& place);
std::string expiredPasswordReason(const std::string& user, PasswordSource source,
                                  const ListPlace& place);

// How a client of the list ended, as far as its next step depends on it.
struct ClientEnding {
    // "complete", "incomplete", "credentials refused", ... as the summary
    // counts them.
    std::string outcome;
    std::string reason;
    PasswordSource password = PasswordSource::ListRow;
    ListPlace place;
    // The row itself could not run: a cell the list cannot use.
    bool rowRejected = false;
};

// The end screen's words for a client that needs the operator: its outcome
// and the next step, in a few words ("password expired; change it on the
// portal, then run the list again"). Empty for a complete client.
std::string attentionText(const ClientEnding& client);

} // namespace corvath::jobs::batch
