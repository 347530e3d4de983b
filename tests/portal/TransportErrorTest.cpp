// How a failed transfer is named: its kind from libcurl's code, and a message
// that names the endpoint but never its query (which may carry ids).

#include "portal/PortalError.h"

#include <gtest/gtest.h>

#include <string>

using corvath::portal::PortalTransportError;
using corvath::portal::transportErrorFor;
using Kind = PortalTransportError::Kind;

TEST(TransportErrorFor, EachFamilyOfCodesGetsItsKindAndLabel) {
    struct Case {
        CURLcode code;
        Kind kind;
        const char* label;
    };
    const Case cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, Kind::ConnectionFailed, "connection failed"},
        {CURLE_COULDNT_CONNECT, Kind::ConnectionFailed, "connection failed"},
        {CURLE_PEER_FAILED_VERIFICATION, Kind::TlsFailure, "TLS failure"},
        {CURLE_USE_SSL_FAILED, Kind::TlsFailure, "TLS failure"},
        {CURLE_OPERATION_TIMEDOUT, Kind::Timeout, "timed out"},
        {CURLE_PARTIAL_FILE, Kind::BrokenBody, "connection broken during the reply"},
        {CURLE_HTTP2_STREAM, Kind::BrokenBody, "connection broken during the reply"},
        {CURLE_BAD_CONTENT_ENCODING, Kind::BadEncoding, "reply body could not be decoded"},
        {CURLE_TOO_MANY_REDIRECTS, Kind::TooManyRedirects, "too many redirects"},
        {CURLE_WRITE_ERROR, Kind::WriteFailed, "reply body could not be stored"},
        {CURLE_UNSUPPORTED_PROTOCOL, Kind::Other, "request failed"},
    };
    for (const auto& c : cases) {
        // The cases share the same expectations, so the trace tells which code a failure belongs
        // to.
        SCOPED_TRACE(curl_easy_strerror(c.code));
        const PortalTransportError error =
            transportErrorFor(c.code, "", "https://h.test/x/y?docId=D1&arn=SECRET");
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.code(), c.code);
        // Comparing the whole message rather than a part also fails the test if docId or arn from
        // the query turns up in it.
        EXPECT_EQ(std::string(error.what()),
                  std::string(c.label) + " (https://h.test/x/y): " + curl_easy_strerror(c.code));
    }
}

// A detail text that is not empty takes the place of curl_easy_strerror's words, while the label
// and the endpoint stay. The endpoint "u" has no query and must come through unchanged.
TEST(TransportErrorFor, LibcurlsOwnWordsReplaceItsGeneralText) {
    const PortalTransportError error =
        transportErrorFor(CURLE_COULDNT_CONNECT, "Failed to connect to h.test port 443", "u");
    EXPECT_STREQ(error.what(), "connection failed (u): Failed to connect to h.test port 443");
}
