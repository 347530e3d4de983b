#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace corvath::os {
class CancelToken;
}

namespace corvath::browser {

// The value of a WebDriver reply, or the failure it reports: a W3C error
// becomes its WebDriverError class; a body that is not JSON, or a failure
// without value.error, is a ProtocolError keeping the body.
nlohmann::json parseDriverReply(long httpStatus, const std::string& body);

// One keep-alive HTTP/1.1 connection to a WebDriver server: one curl easy
// handle reused for every command, so consecutive commands skip the TCP
// handshake. Commands on one connection are serialised.
class DriverConnection {
  public:
    struct Timeouts {
        std::chrono::milliseconds connect{5000};
        // Zero means no limit: a navigation may legitimately take minutes,
        // and the driver enforces its own page-load and script timeouts.
        std::chrono::milliseconds total{0};
    };

    explicit DriverConnection(std::string baseUrl);
    DriverConnection(std::string baseUrl, Timeouts timeouts);
    DriverConnection(const DriverConnection&) = delete;
    DriverConnection& operator=(const DriverConnection&) = delete;
    ~DriverConnection();

    // From now on a cancel of `cancel` ends the command under way within
    // moments, and every later one at once, with os::Cancelled. `cancel`
    // must outlive the connection.
    void cancelWith(const os::CancelToken& cancel);

    nlohmann::json get(const std::string& path);
    nlohmann::json post(const std::string& path, const nlohmann::json& body);
    nlohmann::json remove(const std::string& path);

    const std::string& baseUrl() const { return baseUrl_; }

  private:
    enum class Method { Get, Post, Delete };
    nlohmann::json send(Method method, const std::string& path, const std::string& body);

    struct Curl;
    std::string baseUrl_;
    std::mutex mutex_;
    std::unique_ptr<Curl> curl_;
    const os::CancelToken* cancel_ = nullptr;
};

} // namespace corvath::browser
