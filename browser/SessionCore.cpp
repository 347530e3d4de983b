/*
 * Sends a session's commands to the driver over one connection, each path put behind the session's
 * prefix. The three verbs all go through run, which looks at the closed flag before the command
 * and once more if it fails with a BrowserError.
 */
#include "browser/SessionCore.h"

#include "browser/BrowserError.h"

namespace corvath::browser {

// The prefix is built from the member because the parameter has been moved from by then, so
// sessionId_ must stay declared before prefix_.
SessionCore::SessionCore(const std::string& driverUrl, std::string sessionId)
    : connection_(driverUrl), sessionId_(std::move(sessionId)), prefix_("/session/" + sessionId_) {
    connection_.cancelWith(neverCancelled_);
}

void SessionCore::cancelWith(const os::CancelToken& cancel) {
    cancel_ = &cancel;
    connection_.cancelWith(cancel);
}

template <typename Command> nlohmann::json SessionCore::run(Command command) {
    if (closed_)
        throw SessionClosedError();
    try {
        return command();
    } catch (const BrowserError&) {
        // Whatever the driver said while it was being shut down is noise;
        // the cause is the closed session.
        if (closed_)
            throw SessionClosedError();
        throw;
    }
}

nlohmann::json SessionCore::get(const std::string& path) {
    return run([&] { return connection_.get(prefix_ + path); });
}

nlohmann::json SessionCore::post(const std::string& path, const nlohmann::json& body) {
    return run([&] { return connection_.post(prefix_ + path, body); });
}

nlohmann::json SessionCore::remove(const std::string& path) {
    return run([&] { return connection_.remove(prefix_ + path); });
}

} // namespace corvath::browser
