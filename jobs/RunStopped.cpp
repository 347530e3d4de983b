#include "jobs/RunStopped.h"

#include "browser/BrowserError.h"
#include "os/Utf8Path.h"
#include "portal/DocumentErrors.h"
#include "portal/PortalError.h"

#include <filesystem>
#include <system_error>

namespace corvath::jobs {

namespace {

constexpr const char* kBrowserGone = "the browser has closed or stopped answering";

std::string quoted(const std::filesystem::path& path) {
    return "\"" + os::printablePath(path) + "\"";
}

// The folder a failed file operation was about: the file's own folder, or the
// folder itself when the failure was about creating it.
std::filesystem::path folderOf(const std::filesystem::filesystem_error& failure) {
    const auto& path = failure.path1();
    return path.has_filename() && path.has_extension() ? path.parent_path() : path;
}

std::string fileFailureInWords(const std::filesystem::filesystem_error& failure) {
    const auto folder = folderOf(failure);
    const auto code = failure.code();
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

} // namespace

void stopIfCannotGoOn(const RunContext& context) {
    context.cancel->throwIfCancelled();
    const auto handled = std::current_exception();
    if (!handled)
        return;
    try {
        std::rethrow_exception(handled);
    } catch (const std::exception& failure) {
        if (browser::isSessionGone(failure))
            throw BrowserSessionLost(failure.what());
    } catch (...) {
        // Not ours to judge: the handler goes on as it would have.
    }
}

std::string whyTheRunStopped(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BrowserSessionLost&) {
        return kBrowserGone;
    } catch (const std::filesystem::filesystem_error& fileFailure) {
        return fileFailureInWords(fileFailure);
    } catch (const portal::PortalError& portalFailure) {
        return portalFailureInWords(portalFailure);
    } catch (const browser::BrowserError& browserFailure) {
        if (browser::isSessionGone(browserFailure))
            return kBrowserGone;
        return "the browser failed (" + std::string(browserFailure.what()) + ")";
    } catch (const std::exception& other) {
        // The run's own errors (a bad month, a case the portal described
        // wrongly) already speak to the operator.
        return other.what();
    } catch (...) {
        return "an unknown failure";
    }
}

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
