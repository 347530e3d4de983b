#pragma once

#include "browser/DriverConnection.h"
#include "os/CancelToken.h"

#include <atomic>
#include <string>

#include <nlohmann/json.hpp>

namespace corvath::browser {

// What a session and its elements share: the connection to the driver and the
// session's address on it. Once the session is closed every command fails
// with SessionClosedError, also one that was under way when it closed.
class SessionCore {
  public:
    SessionCore(const std::string& driverUrl, std::string sessionId);
    SessionCore(const SessionCore&) = delete;
    SessionCore& operator=(const SessionCore&) = delete;

    // What the session's commands and pauses stop on: a token of its own,
    // never cancelled, until cancelWith gives it the program's (which must
    // outlive the core). Set before the session is shared.
    void cancelWith(const os::CancelToken& cancel);
    const os::CancelToken& cancelToken() const { return *cancel_; }

    nlohmann::json get(const std::string& path);
    nlohmann::json post(const std::string& path, const nlohmann::json& body);
    nlohmann::json remove(const std::string& path);

    const std::string& driverUrl() const { return connection_.baseUrl(); }
    const std::string& sessionId() const { return sessionId_; }
    // "/session/{id}", the start of every command path of the session.
    const std::string& prefix() const { return prefix_; }

    void markClosed() { closed_ = true; }
    bool closed() const { return closed_; }

  private:
    template <typename Command> nlohmann::json run(Command command);

    os::CancelToken neverCancelled_;
    std::atomic<const os::CancelToken*> cancel_{&neverCancelled_};
    DriverConnection connection_;
    std::string sessionId_;
    std::string prefix_;
    std::atomic<bool> closed_{false};
};

} // namespace corvath::browser
