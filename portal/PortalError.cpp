/*
 * Turns failures into the exceptions the portal client throws. A failed transfer's libcurl code is
 * looked up in a constant table, which gives the kind callers branch on and a short label; the
 * label, the request's address and libcurl's own detail then form the message. Reply errors
 * instead carry an excerpt of the body, cut by a helper that keeps UTF-8 characters whole.
 */
#include "portal/PortalError.h"

#include <utility>

namespace corvath::portal {

PortalTransportError::PortalTransportError(Kind kind, CURLcode code, const std::string& what)
    : PortalError(what), kind_(kind), code_(code) {}

namespace {

using Kind = PortalTransportError::Kind;

// The label opens the error message. It is a plain pointer to a string literal, so the table can
// be constexpr and copying an entry costs nothing.
struct FailureFamily {
    Kind kind;
    const char* label;
};

constexpr FailureFamily connection{Kind::ConnectionFailed, "connection failed"};
constexpr FailureFamily tls{Kind::TlsFailure, "TLS failure"};
constexpr FailureFamily brokenBody{Kind::BrokenBody, "connection broken during the reply"};

// The libcurl codes the callers tell apart; any other is Kind::Other.
constexpr std::pair<CURLcode, FailureFamily> familyOfCode[] = {
    {CURLE_COULDNT_RESOLVE_HOST, connection},
    {CURLE_COULDNT_RESOLVE_PROXY, connection},
    {CURLE_COULDNT_CONNECT, connection},
    {CURLE_SSL_CONNECT_ERROR, tls},
    {CURLE_PEER_FAILED_VERIFICATION, tls},
    {CURLE_SSL_CACERT_BADFILE, tls},
    {CURLE_SSL_CERTPROBLEM, tls},
    {CURLE_SSL_CIPHER, tls},
    {CURLE_SSL_ENGINE_NOTFOUND, tls},
    {CURLE_SSL_ENGINE_SETFAILED, tls},
    {CURLE_SSL_ENGINE_INITFAILED, tls},
    {CURLE_SSL_CRL_BADFILE, tls},
    {CURLE_SSL_ISSUER_ERROR, tls},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, tls},
    {CURLE_SSL_INVALIDCERTSTATUS, tls},
    {CURLE_SSL_SHUTDOWN_FAILED, tls},
    {CURLE_USE_SSL_FAILED, tls},
    {CURLE_OPERATION_TIMEDOUT, {Kind::Timeout, "timed out"}},
    {CURLE_PARTIAL_FILE, brokenBody},
    {CURLE_RECV_ERROR, brokenBody},
    {CURLE_SEND_ERROR, brokenBody},
    {CURLE_GOT_NOTHING, brokenBody},
    {CURLE_WEIRD_SERVER_REPLY, brokenBody},
    {CURLE_HTTP2, brokenBody},
    {CURLE_HTTP2_STREAM, brokenBody},
    {CURLE_BAD_CONTENT_ENCODING, {Kind::BadEncoding, "reply body could not be decoded"}},
    {CURLE_TOO_MANY_REDIRECTS, {Kind::TooManyRedirects, "too many redirects"}},
    {CURLE_WRITE_ERROR, {Kind::WriteFailed, "reply body could not be stored"}},
};

// Linear search, first match wins. The family is returned by value, so a code outside the table
// still gets a usable kind and label.
FailureFamily familyOf(CURLcode code) {
    for (const auto& [known, family] : familyOfCode) {
        if (known == code) {
            return family;
        }
    }
    return {Kind::Other, "request failed"};
}

} // namespace

// With CURLE_OPERATION_TIMEDOUT and the url "host/api?x=1" the text starts "timed out (host/api):
// ". A url without "?" is shown whole, because find then gives npos and substr runs to the end.
PortalTransportError transportErrorFor(CURLcode code, std::string_view detail, std::string_view url) {
    const FailureFamily family = familyOf(code);
    // The query is left out: the error names the endpoint, not the arguments.
    std::string what =
        std::string(family.label) + " (" + std::string(url.substr(0, url.find('?'))) + "): ";
    // An empty detail falls back to libcurl's general text for the code, so the message does not
    // end at the colon.
    what += detail.empty() ? curl_easy_strerror(code) : std::string(detail);
    return PortalTransportError(family.kind, code, what);
}

ReplyError::ReplyError(Kind kind, const std::string& what, std::string bodyExcerpt)
    : PortalError(what), kind_(kind), bodyExcerpt_(std::move(bodyExcerpt)) {}

std::string excerptOf(std::string_view body, std::size_t limit) {
    if (body.size() <= limit) {
        return std::string(body);
    }
    // body[end] is the first byte left out; the size check above keeps this index in range. With
    // limit 4, "abcé" has five bytes and body[4] is the second byte of "é", so end moves to 3 and
    // the result is "abc...". The dots come on top of the limit.
    std::size_t end = limit;
    // Step back over UTF-8 continuation bytes so no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(body.substr(0, end)) + "...";
}

} // namespace corvath::portal
