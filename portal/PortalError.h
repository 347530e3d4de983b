#pragma once

#include <curl/curl.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvath::portal {

// Everything the portal client throws derives from this, so a step that talks
// to the portal can catch one type. No error text ever carries a cookie value.
class PortalError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The request could not be completed: nothing usable came back.
class PortalTransportError : public PortalError {
  public:
    enum class Kind {
        ConnectionFailed, // name not resolved, refused, unreachable
        TlsFailure,       // handshake failed or the certificate was not trusted
        Timeout,
        BrokenBody,  // connection broke while the answer arrived, or it was malformed
        BadEncoding, // the body did not decode according to its Content-Encoding
        TooManyRedirects,
        WriteFailed, // the body could not be stored
        Other,
    };

    PortalTransportError(Kind kind, CURLcode code, const std::string& what);

    Kind kind() const { return kind_; }
    CURLcode code() const { return code_; }

  private:
    Kind kind_;
    CURLcode code_;
};

// Builds the error for a failed transfer; `detail` is libcurl's error buffer
// (may be empty) and `url` names the request in the message.
PortalTransportError transportErrorFor(CURLcode code, std::string_view detail,
                                       std::string_view url);

// An answer came, but not the one the operation can read.
class ReplyError : public PortalError {
  public:
    enum class Kind {
        NotJson,
        MissingMember,
        TooLarge, // more than maxJsonReplyBytes
        TooDeep,  // nested deeper than maxJsonDepth
    };

    ReplyError(Kind kind, const std::string& what, std::string bodyExcerpt);

    Kind kind() const { return kind_; }
    // The first characters of the reply, to see what the portal sent instead.
    const std::string& bodyExcerpt() const { return bodyExcerpt_; }

  private:
    Kind kind_;
    std::string bodyExcerpt_;
};

// The JSON replies the client accepts. The portal's are a few kilobytes to
// a few megabytes and a handful of levels deep; anything far beyond that is
// not a reply the program can use, and reading it whole would cost memory
// (a reply is held once as text and again parsed) and, nested deeply, stack.
// Documents are streamed to their file and are not bound by this.
constexpr std::size_t maxJsonReplyBytes = 16 * 1024 * 1024;
constexpr std::size_t maxJsonDepth = 100;

// At most `limit` bytes of a reply, cut at a character boundary so the
// excerpt stays valid UTF-8 when the reply was.
std::string excerptOf(std::string_view body, std::size_t limit = 200);

} // namespace corvath::portal
