#pragma once

#include "PortalTest.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvath::portal::testing {

// A bare HTTPS server on 127.0.0.1 that keeps every request byte for byte
// and answers each with the same small JSON body. It shows what httplib-based
// servers cannot: headers with an empty value and the raw POST body.
class CapturingTlsServer {
  public:
    explicit CapturingTlsServer(std::string replyBody);
    ~CapturingTlsServer();
    CapturingTlsServer(const CapturingTlsServer&) = delete;
    CapturingTlsServer& operator=(const CapturingTlsServer&) = delete;

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::filesystem::path caFile() const { return folder_.path() / "ca.pem"; }
    // Each request as received: head (CRLF line ends) and body.
    std::vector<std::string> requests() const;

  private:
    void serve();

    corvath::testing::TempDir folder_{"corvath-capture"};
    std::string replyBody_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    void* context_ = nullptr; // SSL_CTX
    std::thread thread_;
};

} // namespace corvath::portal::testing
