// Why a run stopped, as the status line says it, and which failures a retry
// loop must not go on retrying.
#include "jobs/RunStopped.h"
#include "browser/BrowserError.h"
#include "portal/PortalError.h"
#include "tests/support/RecordingStatus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>

namespace corvath::testing {
namespace {

using Kind = portal::PortalTransportError::Kind;

// Catches whatever `fail` throws and hands it on as an exception_ptr, which keeps the object alive
// and its real type intact after the handler ends. The functions under test can then sort it by
// type.
std::exception_ptr failureOf(const std::function<void()>& fail) {
    try {
        fail();
    } catch (...) {
        return std::current_exception();
    }
    // Reached only when `fail` did not throw. Each case passed in here throws, so a null pointer
    // would mean that the case itself is wrong.
    return nullptr;
}

TEST(RunStopped, EachFailureIsSaidInWordsWithTheDetailLeftToTheLog) {
    // A temporary file inside the target folder. The expected words name the folder
    // "/data/Torvane/DRC03_PDF", which the user knows, and not this hidden name.
    const std::filesystem::path part = "/data/Torvane/DRC03_PDF/.A1.pdf.part-1a2b3c4d";
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] {
             // The words follow from the Kind alone: "connection refused" and the curl code appear
             // nowhere in the expected text.
             throw portal::PortalTransportError(Kind::ConnectionFailed, CURLE_COULDNT_CONNECT,
                                                "connection refused");
         },
         "the portal could not be reached"},
        {[] { throw portal::PortalTransportError(Kind::BrokenBody, CURLE_PARTIAL_FILE, "cut"); },
         "the portal's answer broke off"},
        {[] { throw portal::PortalTransportError(Kind::Timeout, CURLE_OPERATION_TIMEDOUT, "t"); },
         "the portal did not answer in time"},
        {[] { throw portal::ReplyError(portal::ReplyError::Kind::NotJson, "not json", "<html>"); },
         "the portal's answer could not be read"},
        {[&] {
             // The error code picks the sentence. This one says the disk is full, while
             // read_only_file_system on the same path speaks of a read-only folder.
             throw std::filesystem::filesystem_error(
                 "cannot write", part, std::make_error_code(std::errc::no_space_on_device));
         },
         "the disk holding \"/data/Torvane/DRC03_PDF\" is full"},
        {[&] {
             throw std::filesystem::filesystem_error(
                 "cannot create a temporary file", part,
                 std::make_error_code(std::errc::read_only_file_system));
         },
         "the folder \"/data/Torvane/DRC03_PDF\" is read-only"},
        {[] {
             // Here the path is the folder itself rather than a file in it, and the words must
             // name that folder, not its parent.
             throw std::filesystem::filesystem_error(
                 "create_directories", std::filesystem::path("/data/Torvane/DRC03_PDF"),
                 std::make_error_code(std::errc::read_only_file_system));
         },
         "the folder \"/data/Torvane/DRC03_PDF\" is read-only"},
        {[] { throw jobs::BrowserSessionLost("invalid session id: session deleted"); },
         "the browser has closed or stopped answering"},
        {[] { throw browser::DriverTransportError("cannot reach the driver"); },
         "the browser has closed or stopped answering"},
        {[] {
             // A plain runtime_error already carries words meant for the user, so it comes through
             // unchanged.
             throw std::runtime_error(
                 "The month \"smarch\" in the login file is not a month name.");
         },
         "The month \"smarch\" in the login file is not a month name."},
        {[] { throw std::runtime_error("the portal said:\r\nno\nmore"); },
         "the portal said:  no more"},
    };
    // The words have to fit on one line. In the last case each line-break character becomes one
    // space, so "\r\n" leaves two spaces after the colon and "\n" leaves one.
    for (const auto& [fail, words] : cases)
        EXPECT_EQ(jobs::whyTheRunStopped(failureOf(fail)), words) << words;

    // The counterpart for the log: detailOf keeps the text "gone" that the user's sentence leaves
    // out.
    EXPECT_EQ(jobs::detailOf(failureOf([] { throw jobs::BrowserSessionLost("gone"); })),
              "browser session lost: gone");
}

// The driver's raw text never reaches the user: what it means does, and the
// part of the page it is about when the program knows it.
TEST(RunStopped, ABrowserFailureIsSaidAsWhatItMeansForTheRun) {
    // Appended to most of the driver messages below, so that a failure has to be recognised with
    // more text behind its telling part.
    const std::string sessionInfo = "\n  (Session info: chrome=156.0.8078.73)";
    // The locator is what links a failure to a named part of the page: this path is reported as
    // the period field and the next one as the search button.
    const std::string periodLabel =
        "/html/body/div[2]/div[2]/div/div[2]/div[2]/form/div[1]/div[2]/label";
    const std::string searchWithQuarter =
        "/html/body/div[2]/div[2]/div/div[2]/div[2]/form/div[1]/div[4]/button";
    const std::string changed = " looks different from what the program knows: ";
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] {
             browser::throwWebDriverError("unknown error",
                                          "net::ERR_CONNECTION_REFUSED" + sessionInfo, 500);
         },
         "the portal could not be reached"},
        {[&] {
             browser::throwWebDriverError("unknown error",
                                          "net::ERR_NAME_NOT_RESOLVED" + sessionInfo, 500);
         },
         "the portal could not be reached"},
        {[&] {
             browser::throwWebDriverError("unknown error",
                                          "net::ERR_CERT_AUTHORITY_INVALID" + sessionInfo, 500);
         },
         "the portal's secure connection could not be trusted"},
        {[&] {
             // The driver quotes the locator as JSON inside its message. The selector has to be
             // found in there before the words can name the dashboard and the field.
             browser::throwWebDriverError(
                 "no such element",
                 "no such element: Unable to locate element: {\"method\":\"xpath\",\"selector\":\"" +
                     periodLabel + "\"}" + sessionInfo,
                 404);
         },
         "the portal's return dashboard" + changed + "the period field was not found"},
        {[&] {
             // The program's own wait gives the bare path in a sentence instead of JSON, and the
             // part must be named all the same.
             throw browser::WaitDeadlineExpired("no element at " + searchWithQuarter +
                                                " after 5 s");
         },
         "the portal's return dashboard" + changed + "the search button was not found"},
        {[&] {
             // Being JSON, the message holds the selector with its quotes escaped, as
             // [name=\"user_name\"] with the backslashes in the text. It must still be matched to
             // the user name field.
             browser::throwWebDriverError(
                 "no such element",
                 "no such element: Unable to locate element: {\"method\":\"css "
                 "selector\",\"selector\":\"[name=\\\"user_name\\\"]\"}" +
                     sessionInfo,
                 404);
         },
         "the portal's sign-in page" + changed + "the user name field was not found"},
        {[&] {
             // This message has no locator, so the words can speak only of the portal's page and
             // of a part that could not be used.
             browser::throwWebDriverError("element click intercepted",
                                          "element <button> is not clickable" + sessionInfo, 400);
         },
         "the portal's page" + changed + "a part of it could not be used"},
        {[&] { browser::throwWebDriverError("javascript error", "x is undefined", 500); },
         "the browser failed (the log has the detail)"},
    };
    // The last case, a script error, says nothing about the portal or a part of the page, so it
    // gets the general sentence that points to the log.
    for (const auto& [fail, words] : cases)
        EXPECT_EQ(jobs::whyTheRunStopped(failureOf(fail)), words) << words;
}

// What stopIfCannotGoOn does inside a retry handler: nothing for a failure a
// retry may mend, BrowserSessionLost for a session that cannot come back.
std::string handled(const jobs::RunContext& context, const std::function<void()>& fail) {
    try {
        fail();
    } catch (const std::exception&) {
        // The call has to be made while the failure is still being handled: stopIfCannotGoOn is
        // given only the context, so the failure it judges is the one in flight.
        try {
            jobs::stopIfCannotGoOn(context);
        } catch (const jobs::BrowserSessionLost&) {
            return "lost";
        } catch (const jobs::Cancelled&) {
            return "cancelled";
        }
    }
    return "retry";
}

// The dividing line is whether another try can help. A refused connection to the portal may pass,
// but the same refusal from the driver, or a session it no longer knows, means there is no browser
// left to try with.
TEST(RunStopped, AGoneSessionEndsTheRetryingAndEverythingElseIsRetriedUntilTheClose) {
    RecordingStatus status;
    jobs::CancelToken cancel;
    jobs::RunContext context;
    context.status = &status;
    context.cancel = &cancel;
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { throw browser::DriverTransportError("connection refused"); }, "lost"},
        {[] { browser::throwWebDriverError("invalid session id", "session deleted", 404); },
         "lost"},
        {[] { throw browser::SessionClosedError(); }, "lost"},
        {[] { browser::throwWebDriverError("no such element", "none", 404); }, "retry"},
        {[] { browser::throwWebDriverError("unknown error", "net::ERR_CONNECTION_REFUSED", 500); },
         "retry"},
        {[] {
             throw portal::PortalTransportError(Kind::ConnectionFailed, CURLE_COULDNT_CONNECT,
                                                "refused");
         },
         "retry"},
    };
    for (const auto& [fail, ending] : cases)
        EXPECT_EQ(handled(context, fail), ending) << ending;
    // Outside a handler there is nothing to judge but the close.
    EXPECT_NO_THROW(jobs::stopIfCannotGoOn(context));

    // From here on the close wins even over a lost session: the same kind of failure that gave
    // "lost" above now gives "cancelled".
    cancel.cancel();
    EXPECT_EQ(handled(context, [] { throw browser::DriverTransportError("gone"); }), "cancelled");
}

} // namespace
} // namespace corvath::testing
