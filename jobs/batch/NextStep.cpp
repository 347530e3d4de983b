/*
 * Words what kept a client from finishing and what the operator does next, the long form for
 * sign-in failures and a short form for the end screen. The advice turns on where the password
 * came from, since a listed one is corrected in its row, while a stored or typed one is typed
 * again at the next run. The functions build text from their arguments alone, and attentionText
 * recognises outcomes by their exact spelling.
 */
#include "jobs/batch/NextStep.h"

#include <cstddef>

namespace corvath::jobs::batch {

namespace {

// An end-screen line should read at a glance; the whole reason is in the
// report.
constexpr std::size_t kShortReason = 90;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// "row 4 of clients.xlsx"
std::string rowText(const ListPlace& place) {
    const std::string list = place.listName.empty() ? "the list" : place.listName;
    // ListPlace starts with row 0, which stands for no known row; the words then name the list
    // alone, or "the list" when it has no name either.
    if (place.row <= 0)
        return list;
    return "row " + std::to_string(place.row) + " of " + list;
}

// Cuts at a blank where it can, so that no word is split. The limit counts bytes, and the dots
// come on top of it: a shortened reason has at most 93.
std::string inShort(const std::string& reason) {
    if (reason.size() <= kShortReason)
        return reason;
    std::size_t cut = reason.rfind(' ', kShortReason);
    // A blank at the very start would leave nothing but the dots, so it counts as none. The cut
    // then falls at byte 90 and moves back over UTF-8 continuation bytes: with a three-byte
    // character at bytes 89 to 91 it ends at 89, before that character.
    if (cut == std::string::npos || cut == 0) {
        cut = kShortReason;
        // Never in the middle of a character.
        while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80)
            --cut;
    }
    return reason.substr(0, cut) + "...";
}

} // namespace

// The words for a stored password state its removal as done, but nothing is removed here: they
// hold when the caller has the store forget it. The user name is quoted in the text, the password
// is not passed in at all.
std::string refusedPasswordReason(const std::string& user, PasswordSource source,
                                  const ListPlace& place) {
    switch (source) {
    case PasswordSource::Store:
        return "the portal refused the stored password for user " + quoted(user) +
               "; it was taken out of the store: type the new one when asked";
    case PasswordSource::Typed:
        return "the password typed for user " + quoted(user) +
               " was refused; run the list again and type the right one when asked";
    case PasswordSource::ListRow:
        break;
    }
    return "the portal refused the password for user " + quoted(user) + " (" + rowText(place) +
           "); correct the password in " + rowText(place) + ", or leave it empty to be asked";
}

// The change on the portal comes first whatever the source; a listed password has to be changed in
// its row as well.
std::string expiredPasswordReason(const std::string& user, PasswordSource source,
                                  const ListPlace& place) {
    switch (source) {
    case PasswordSource::Store:
        return "the portal says the stored password for user " + quoted(user) +
               " has expired; change the password on the portal, then run the list again";
    case PasswordSource::Typed:
        return "the portal says the password typed for user " + quoted(user) +
               " has expired; change the password on the portal, then run the list again";
    case PasswordSource::ListRow:
        break;
    }
    // The row still holds the old password, which the portal would refuse.
    return "the portal says the password for user " + quoted(user) + " (" + rowText(place) +
           ") has expired; change the password on the portal and in " + rowText(place) +
           ", then run the list again";
}

// The fixed phrases for refused, expired, incomplete and portal errors leave client.reason out;
// the outcomes after them show it, shortened.
std::string attentionText(const ClientEnding& client) {
    const std::string& outcome = client.outcome;
    if (outcome == "complete")
        return {};
    if (outcome == "credentials refused") {
        switch (client.password) {
        case PasswordSource::Store:
            return "stored password refused; run the list again and type the new one when asked";
        case PasswordSource::Typed:
            return "password refused; run the list again and type the right one when asked";
        case PasswordSource::ListRow:
            break;
        }
        return "password refused; correct it in " + rowText(client.place) +
               ", or leave it empty to be asked";
    }
    if (outcome == "password expired") {
        if (client.password == PasswordSource::ListRow)
            return "password expired; change it on the portal and in " + rowText(client.place) +
                   ", then run the list again";
        return "password expired; change it on the portal, then run the list again";
    }
    if (outcome == "incomplete")
        return "incomplete; some months or documents did not come; run the list again to fetch "
               "them";
    if (outcome == "portal error")
        return "portal error; run the list again later";
    // Stays empty without a reason, so that no bare "()" appears. With one, a rejected row reads
    // "not run (row 4: unknown job "gstr9"); correct row 4 of clients.xlsx, then run the list
    // again".
    const std::string because =
        client.reason.empty() ? std::string() : " (" + inShort(client.reason) + ")";
    // Has to come before the plain "not run": running the list again does not help a rejected row
    // until its cell is corrected.
    if (outcome == "not run" && client.rowRejected)
        return "not run" + because + "; correct " + rowText(client.place) +
               ", then run the list again";
    if (outcome == "not run")
        return "not run" + because + "; run the list again";
    if (outcome == "stopped")
        return "stopped" + because + "; run the list again to finish it";
    // An outcome not matched above is shown in its own words instead of being dropped.
    if (client.reason.empty())
        return outcome;
    return outcome + ": " + inShort(client.reason);
}

} // namespace corvath::jobs::batch
