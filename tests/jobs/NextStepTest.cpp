// The words that tell the operator what to do about a client of the list:
// the reason a refused or expired password gets, and the end screen's line.
#include "jobs/batch/NextStep.h"

#include <gtest/gtest.h>

#include <string>

namespace corvath::testing {
namespace {

using namespace jobs::batch;

// Row number and file name reach the expected texts together as "row 4 of clients.xlsx". With an
// empty name the wording turns to "row 4 of the list".
const ListPlace kRow4{4, "clients.xlsx"};

// The password's source picks the wording. A password from the list names its row twice, once as
// the origin and once as the place to correct.
TEST(NextStep, ARefusedPasswordSaysWhereItCameFromAndWhatToChange) {
    EXPECT_EQ(refusedPasswordReason("kaveri_user", PasswordSource::ListRow, kRow4),
              "the portal refused the password for user \"kaveri_user\" (row 4 of clients.xlsx); "
              "correct the password in row 4 of clients.xlsx, or leave it empty to be asked");
    // The same place is passed for a stored or typed password, yet the expected texts leave the
    // row out, because editing the list would not change that password.
    EXPECT_EQ(refusedPasswordReason("kaveri_user", PasswordSource::Store, kRow4),
              "the portal refused the stored password for user \"kaveri_user\"; it was taken out "
              "of the store: type the new one when asked");
    EXPECT_EQ(refusedPasswordReason("kaveri_user", PasswordSource::Typed, kRow4),
              "the password typed for user \"kaveri_user\" was refused; run the list again and "
              "type the right one when asked");
    // A list given as text has no file name.
    EXPECT_EQ(refusedPasswordReason("kaveri_user", PasswordSource::ListRow, {4, ""}),
              "the portal refused the password for user \"kaveri_user\" (row 4 of the list); "
              "correct the password in row 4 of the list, or leave it empty to be asked");
}

// An expired password has to be changed on the portal whatever its source. The row is added as a
// second place to change just when the list holds the password.
TEST(NextStep, AnExpiredPasswordIsChangedOnThePortalAndWhereTheListKeepsIt) {
    EXPECT_EQ(expiredPasswordReason("goa_user", PasswordSource::ListRow, kRow4),
              "the portal says the password for user \"goa_user\" (row 4 of clients.xlsx) has "
              "expired; change the password on the portal and in row 4 of clients.xlsx, then run "
              "the list again");
    EXPECT_EQ(expiredPasswordReason("goa_user", PasswordSource::Typed, kRow4),
              "the portal says the password typed for user \"goa_user\" has expired; change the "
              "password on the portal, then run the list again");
}

struct Ending {
    ClientEnding client;
    std::string words;
};

// Builds a client at row 4 of clients.csv. The password counts as coming from the list unless a
// case says otherwise, and rowRejected keeps its default, so the rejected row sets it by hand.
ClientEnding ending(std::string outcome, std::string reason,
                    PasswordSource password = PasswordSource::ListRow) {
    ClientEnding client;
    client.outcome = std::move(outcome);
    client.reason = std::move(reason);
    client.password = password;
    client.place = {4, "clients.csv"};
    return client;
}

// The reason is shown for "not run", "stopped" and "failed". The other outcomes print fixed words,
// so a reason given with them must not appear, and "complete" yields an empty line.
TEST(NextStep, EachOutcomeHasItsLineOnTheEndScreen) {
    ClientEnding rejected = ending("not run", "row 4: unknown job \"gstr9\"");
    // This flag changes the advice under the same outcome: an unanswered captcha just needs
    // another run, while a rejected row has to be corrected first.
    rejected.rowRejected = true;
    // The expected line keeps 72 characters of this, up to "holding". The quoted path is the next
    // word and would bring it to 118, so the cut goes back to the blank before it.
    const std::string longReason =
        "gstr3b: no room in the download folder for 120 seconds: The disk holding "
        "\"/home/op/Torvane/clients/Narmada/GSTR3B_PDF\" is full: 12 KB free";
    const Ending endings[] = {
        {ending("complete", ""), ""},
        {ending("credentials refused", "the portal refused ..."),
         "password refused; correct it in row 4 of clients.csv, or leave it empty to be asked"},
        {ending("credentials refused", "", PasswordSource::Typed),
         "password refused; run the list again and type the right one when asked"},
        {ending("credentials refused", "", PasswordSource::Store),
         "stored password refused; run the list again and type the new one when asked"},
        {ending("password expired", "", PasswordSource::Store),
         "password expired; change it on the portal, then run the list again"},
        {ending("password expired", ""),
         "password expired; change it on the portal and in row 4 of clients.csv, then run the "
         "list again"},
        {ending("incomplete", "some periods did not come; see the periods sheet"),
         "incomplete; some months or documents did not come; run the list again to fetch them"},
        {ending("portal error", "the sign-in page did not come: no progress for 2 minutes"),
         "portal error; run the list again later"},
        {ending("not run", "captcha not answered"),
         "not run (captcha not answered); run the list again"},
        {rejected, "not run (row 4: unknown job \"gstr9\"); correct row 4 of clients.csv, then "
                   "run the list again"},
        {ending("stopped", "the window was closed"),
         "stopped (the window was closed); run the list again to finish it"},
        {ending("failed", "the browser has closed or stopped answering"),
         "failed: the browser has closed or stopped answering"},
        // A long reason is cut at a word; the report keeps it whole.
        {ending("failed", longReason),
         "failed: gstr3b: no room in the download folder for 120 seconds: The disk holding..."},
    };
    for (const auto& [client, words] : endings)
        EXPECT_EQ(attentionText(client), words) << client.outcome << " / " << client.reason;
}

// With no blank to go back to, the cut falls inside the word and has to respect UTF-8 character
// borders instead.
TEST(NextStep, ALongReasonWithoutBlanksIsNeverCutInsideACharacter) {
    // 89 ASCII bytes, then a two-byte character across the cut.
    const std::string reason = std::string(89, 'x') + "\xC3\xA9" + std::string(20, 'y');
    // Bytes 90 and 91 are one character. Keeping 90 bytes would leave a lone lead byte, which is
    // invalid UTF-8, so the whole character goes and the 89 letters stay.
    EXPECT_EQ(attentionText(ending("failed", reason)), "failed: " + std::string(89, 'x') + "...");
}

} // namespace
} // namespace corvath::testing
