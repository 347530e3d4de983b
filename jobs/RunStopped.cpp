/*
 * Turns the exception that ended a run into text: one line in plain words for the status line and
 * the report, and the technical wording for the log. whyTheRunStopped rethrows the stored
 * exception, sorts it by type and hands file, portal and browser failures to a function of their
 * own, which sorts further by error code, kind or message text. detailOf keeps the failure's own
 * wording instead. stopIfCannotGoOn works earlier, inside the retry handlers: it turns a failure
 * that means a dead session into BrowserSessionLost, which both text functions then recognise.
 */
#include "jobs/RunStopped.h"

#include "browser/BrowserError.h"
#include "jobs/navigation/Dashboards.h"
#include "jobs/signin/SignIn.h"
#include "os/Utf8Path.h"
#include "portal/DocumentErrors.h"
#include "portal/PortalError.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>

namespace corvath::jobs {

namespace {

// Shared by browserFailureInWords and failureInWords, so a dead session reads the same whether or
// not it was turned into BrowserSessionLost first.
constexpr const char* kBrowserGone = "the browser has closed or stopped answering";

std::string quoted(const std::filesystem::path& path) {
    return "\"" + os::printablePath(path) + "\"";
}

// The folder a failed file operation was about: the file's own folder, or the
// folder itself when the failure was about creating it.
std::filesystem::path folderOf(const std::filesystem::filesystem_error& failure) {
    // A name with an extension is taken for a file: "out/a.pdf" gives "out", while "out/April"
    // comes back whole.
    const auto& path = failure.path1();
    return path.has_filename() && path.has_extension() ? path.parent_path() : path;
}

std::string fileFailureInWords(const std::filesystem::filesystem_error& failure) {
    const auto folder = folderOf(failure);
    const auto code = failure.code();
    // Comparing with std::errc matches by meaning, so the platform's own error numbers need no
    // list here.
    if (code == std::errc::no_space_on_device)
        return "the disk holding " + quoted(folder) + " is full";
    if (code == std::errc::read_only_file_system)
        return "the folder " + quoted(folder) + " is read-only";
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted)
        return "the folder " + quoted(folder) + " may not be written";
    return "a file in " + quoted(folder) + " could not be written (" + code.message() + ")";
}

std::string portalFailureInWords(const portal::PortalError& failure) {
    using Kind = portal::PortalTransportError::Kind;
    // The transport type is tested before ReplyError, and a failure that is neither counts as a
    // refusal by the portal.
    if (const auto* transport = dynamic_cast<const portal::PortalTransportError*>(&failure)) {
        switch (transport->kind()) {
        case Kind::ConnectionFailed:
            return "the portal could not be reached";
        case Kind::TlsFailure:
            return "the portal's secure connection could not be trusted";
        case Kind::Timeout:
            return "the portal did not answer in time";
        case Kind::BrokenBody:
        case Kind::BadEncoding:
            return "the portal's answer broke off";
        default:
            return "the portal could not be reached";
        }
    }
    if (dynamic_cast<const portal::ReplyError*>(&failure))
        return "the portal's answer could not be read";
    return "the portal refused a request";
}

// Chrome's own names for a page it could not load, as the driver passes
// them on ("unknown error: net::ERR_CONNECTION_REFUSED").
constexpr std::array<std::string_view, 9> kUnreachable = {
    "ERR_CONNECTION_REFUSED", "ERR_CONNECTION_RESET",    "ERR_CONNECTION_CLOSED",
    "ERR_CONNECTION_TIMED_OUT", "ERR_NAME_NOT_RESOLVED", "ERR_INTERNET_DISCONNECTED",
    "ERR_ADDRESS_UNREACHABLE", "ERR_TIMED_OUT",          "ERR_PROXY_CONNECTION_FAILED",
};

// A plain, case-sensitive substring search. That is why kUnreachable names both
// ERR_CONNECTION_TIMED_OUT and ERR_TIMED_OUT: the first does not contain the second.
bool mentionsAny(std::string_view text, const auto& needles) {
    return std::any_of(std::begin(needles), std::end(needles), [&](std::string_view needle) {
        return text.find(needle) != std::string_view::npos;
    });
}

// What the browser's failure means for the run, never its raw text: that
// goes to the log.
std::string browserFailureInWords(const browser::BrowserError& failure) {
    const std::string_view text = failure.what();
    // A lost session is tested first, so that no later match on the message text can give it
    // another cause.
    if (browser::isSessionGone(failure))
        return kBrowserGone;
    if (mentionsAny(text, kUnreachable))
        return "the portal could not be reached";
    if (text.find("ERR_CERT_") != std::string_view::npos ||
        text.find("ERR_SSL_") != std::string_view::npos)
        return "the portal's secure connection could not be trusted";
    const auto* driverError = dynamic_cast<const browser::WebDriverError*>(&failure);
    const bool notFound =
        dynamic_cast<const browser::WaitDeadlineExpired*>(&failure) ||
        dynamic_cast<const browser::NoSuchOption*>(&failure) ||
        (driverError && (driverError->kind() == browser::WebDriverError::Kind::NoSuchElement ||
                         driverError->kind() == browser::WebDriverError::Kind::StaleElement));
    const bool notUsable =
        driverError && (driverError->kind() == browser::WebDriverError::Kind::ClickIntercepted ||
                        driverError->kind() == browser::WebDriverError::Kind::NotInteractable);
    // The part is looked up in the message text, on the dashboard first and on the sign-in page
    // second; when neither knows it, the wording stays general. All three texts share the same
    // ending, so an intercepted click on a known part gives that part's name followed by " could
    // not be used".
    if (notFound || notUsable) {
        const std::string outcome = notFound ? " was not found" : " could not be used";
        if (const auto part = dashboardPartIn(text))
            return "the portal's return dashboard looks different from what the program knows: " +
                   *part + outcome;
        if (const auto part = signInPartIn(text))
            return "the portal's sign-in page looks different from what the program knows: " +
                   *part + outcome;
        return "the portal's page looks different from what the program knows: a part of it" +
               outcome;
    }
    if (driverError && driverError->kind() == browser::WebDriverError::Kind::Timeout)
        return "the portal's page did not load in time";
    // The driver's own words stay in the log; a failure of the program's
    // own (the driver would not start, …) already speaks to the user.
    if (driverError || dynamic_cast<const browser::ProtocolError*>(&failure))
        return "the browser failed (the log has the detail)";
    return std::string(text);
}

} // namespace

void stopIfCannotGoOn(const RunContext& context) {
    context.cancel->throwIfCancelled();
    // Null outside a catch block, so a call at the top of a loop ends here after the cancel check.
    const auto handled = std::current_exception();
    if (!handled)
        return;
    try {
        std::rethrow_exception(handled);
    } catch (const std::exception& failure) {
        // Thrown from inside a handler, so the catch-all below, which belongs to the same try,
        // does not swallow it and it leaves the function.
        if (browser::isSessionGone(failure))
            throw BrowserSessionLost(failure.what());
    } catch (...) {
        // Not ours to judge: the handler goes on as it would have.
    }
}

namespace {

// Rethrowing recovers the type from the pointer, which must not be null. The handlers run from
// special to general: filesystem_error is itself a std::exception and would lose its own wording
// behind that handler. BrowserSessionLost is not one, so without its handler it would end as "an
// unknown failure".
std::string failureInWords(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BrowserSessionLost&) {
        return kBrowserGone;
    } catch (const std::filesystem::filesystem_error& fileFailure) {
        return fileFailureInWords(fileFailure);
    } catch (const portal::PortalError& portalFailure) {
        return portalFailureInWords(portalFailure);
    } catch (const browser::BrowserError& browserFailure) {
        return browserFailureInWords(browserFailure);
    } catch (const std::exception& other) {
        // The run's own errors (a bad month, a case the portal described
        // wrongly) already speak to the operator.
        return other.what();
    } catch (...) {
        return "an unknown failure";
    }
}

} // namespace

std::string whyTheRunStopped(const std::exception_ptr& failure) {
    // A status line and a report cell hold one line.
    std::string words = failureInWords(failure);
    // Each line-break character becomes one space, so a "\r\n" leaves two spaces and the length
    // stays the same.
    std::replace_if(
        words.begin(), words.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return words;
}

// Unlike whyTheRunStopped, this keeps line breaks as they are. `failure` must not be null here
// either.
std::string detailOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BrowserSessionLost& lost) {
        return "browser session lost: " + lost.detail();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace corvath::jobs
