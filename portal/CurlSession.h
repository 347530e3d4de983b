#pragma once

#include "os/CurlHandle.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvath::os {
class CancelToken;
}

namespace corvath::portal {

// One libcurl handle with the fixed request headers of a portal session. The handle is reused for
// every request so its connections stay open between them (one TLS handshake per host). Move-only;
// one thread at a time. curl_global_init is the program's business, done once in main.
//
// Transfer settings: HTTP/1.1 (header names keep their letter case), peer
// and host verified against `caFile` alone when given, else the system
// store, redirects followed over https only, bodies decoded according to
// their Content-Encoding. Each request, connection and redirects included,
// ends with a Timeout PortalTransportError once `requestTimeout` has passed;
// TCP keep-alive probes notice sooner a peer that vanished without closing.
// A cancel of `cancel` ends a request under way within moments, with
// os::Cancelled.
class CurlSession {
  public:
    // Receives the body piece by piece; may throw, which aborts the transfer
    // and is rethrown from the request.
    using BodySink = std::function<void(std::string_view piece)>;

    // `headerLines` in libcurl's form: "Name: value", or "Name;" for a header
    // sent with an empty value. They replace libcurl's own Accept and add no
    // User-Agent of libcurl's.
    // `cancel` must outlive the session.
    CurlSession(const std::vector<std::string>& headerLines, const std::string& caFile,
                const os::CancelToken& cancel, std::chrono::milliseconds requestTimeout);
    ~CurlSession();
    CurlSession(CurlSession&&) noexcept;
    CurlSession& operator=(CurlSession&&) noexcept;
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // The decoded body of a GET; throws PortalTransportError (also when libcurl
    // refuses a setting, naming it). A body that grows
    // beyond `maxBodyBytes` ends the transfer with a TooLarge ReplyError.
    std::string get(const std::string& url, std::size_t maxBodyBytes = SIZE_MAX);
    // The decoded body of a POST of `jsonBody` as application/json.
    std::string post(const std::string& url, const std::string& jsonBody,
                     std::size_t maxBodyBytes = SIZE_MAX);
    // A GET whose decoded body goes to `sink` in pieces of at most
    // `pieceSize` bytes, as it arrives; nothing is gathered in memory beyond
    // libcurl's 16 KiB receive buffer. Fails with a BrokenBody PortalTransportError
    // when fewer bytes arrived than the reply announced.
    void stream(const std::string& url, const BodySink& sink, std::size_t pieceSize);
    // The HTTP status of the reply being received (callable from a sink, once
    // the body has begun) or of the last one; 0 before any reply.
    long responseCode() const;

  private:
    void perform(const std::string& url, const std::string* postBody, const BodySink& sink,
                 std::size_t pieceSize, bool checkLength);

    os::CurlHandle handle_;
    const os::CancelToken* cancel_;
    os::CurlHeaderList getHeaders_;
    os::CurlHeaderList postHeaders_;
};

} // namespace corvath::portal
