#pragma once

#include <openssl/ssl.h>

#include <atomic>

namespace localportal {

// Counts the TLS handshakes one host completed, so a test can tell a client
// that reuses its connection from one that opens a new one per request.
class HandshakeCounter {
  public:
    // Makes every handshake on contexts made from ctx count here; the counter
    // must outlive the context.
    void attachTo(SSL_CTX& ctx);

    long count() const { return count_.load(); }

  private:
    static void onInfo(const SSL* ssl, int where, int ret);

    std::atomic<long> count_{0};
};

} // namespace localportal
