#include "portal/PortalError.h"

namespace corvath::portal {

PortalTransportError::PortalTransportError(Kind kind, CURLcode code, const std::string& what)
    : PortalError(what), kind_(kind), code_(code) {}

PortalTransportError transportErrorFor(CURLcode code, std::string_view detail,
                                       std::string_view url) {
    using Kind = PortalTransportError::Kind;
    Kind kind = Kind::Other;
    const char* label = "request failed";
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        kind = Kind::ConnectionFailed;
        label = "connection failed";
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        kind = Kind::TlsFailure;
        label = "TLS failure";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        kind = Kind::Timeout;
        label = "timed out";
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        kind = Kind::BrokenBody;
        label = "connection broken during the reply";
        break;
    case CURLE_BAD_CONTENT_ENCODING:
        kind = Kind::BadEncoding;
        label = "reply body could not be decoded";
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        kind = Kind::TooManyRedirects;
        label = "too many redirects";
        break;
    case CURLE_WRITE_ERROR:
        kind = Kind::WriteFailed;
        label = "reply body could not be stored";
        break;
    default:
        break;
    }
    // The query is left out: the error names the endpoint, not the arguments.
    std::string what =
        std::string(label) + " (" + std::string(url.substr(0, url.find('?'))) + "): ";
    what += detail.empty() ? curl_easy_strerror(code) : std::string(detail);
    return PortalTransportError(kind, code, what);
}

ReplyError::ReplyError(Kind kind, const std::string& what, std::string bodyExcerpt)
    : PortalError(what), kind_(kind), bodyExcerpt_(std::move(bodyExcerpt)) {}

std::string excerptOf(std::string_view body, std::size_t limit) {
    if (body.size() <= limit) {
        return std::string(body);
    }
    std::size_t end = limit;
    // Step back over UTF-8 continuation bytes so no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(body.substr(0, end)) + "...";
}

} // namespace corvath::portal
