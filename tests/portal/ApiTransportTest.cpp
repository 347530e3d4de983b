// Transport: connection and certificate failures, redirects, compressed and
// broken bodies, and a lapsed session.
#include "OperationCases.h"
#ifndef _WIN32
#include "TestCertificateAuthority.h"
#endif

#include "os/LoopbackPort.h"
#include "portal/PortalError.h"

using namespace corvath::portal;
using namespace corvath::portal::testing;
using nlohmann::json;

namespace {

// A loopback port that nothing listens on.
int closedPort() {
    // The port is looked up and not listened on, so a connection to it is refused. It has to stay
    // unused until the test has made its requests.
    return corvath::os::findFreeLoopbackPort();
}

// Only transport failures are caught. A failure of another type passes on and fails the test with
// its own message.
PortalTransportError::Kind failureKindOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PortalTransportError& error) {
        return error.kind();
    }
    // No Kind stands for "nothing failed", so this throws; GoogleTest reports the uncaught
    // exception as a failed test.
    throw std::runtime_error("the call did not fail");
}

} // namespace

class ApiTransport : public PortalTest {};

TEST_F(ApiTransport, NoListenerIsAConnectionFailure) {
    // Only the returns host is replaced, which is enough because both calls below go to it.
    auto h = hosts();
    h.returns = "127.0.0.1:" + std::to_string(closedPort());
    API api(sessionCookies(), h, documentFolder(), printSink(), cancel);
    EXPECT_EQ(failureKindOf([&] { api.getUserDetails(); }), PortalTransportError::Kind::ConnectionFailed);
    // The drop-down swallows it, as it swallows every failure.
    EXPECT_TRUE(api.getDropDown().is_null());
}

// wine's Schannel accepts a certificate that no trusted root signed, so
// under wine this would prove nothing; the CA is made with OpenSSL, which
// only the Linux build has.
#ifndef _WIN32
TEST_F(ApiTransport, ACertificateOutsideTheTrustedRootsIsRefusedBeforeAnyRequest) {
    // The file is a well-formed root certificate, so the refusal is due to who signed the portal's
    // certificate and not to an unreadable CA file.
    const auto otherCa = data.path() / "other-ca.pem";
    TestCertificateAuthority("Some Other Root").writeCertificate(otherCa);
    // An empty `caFile` means the system's own store. Neither that store nor the other root has
    // signed the local portal's certificate.
    for (const std::string& caFile : {otherCa.string(), std::string()}) {
        SCOPED_TRACE(caFile.empty() ? "system store" : "another CA");
        auto h = hosts();
        h.caFile = caFile;
        API api(sessionCookies(), h, documentFolder(), printSink(), cancel);
        // Starts an empty journal, so that the check below counts only what this round sent.
        useScenario(json::object());
        EXPECT_EQ(failureKindOf([&] { api.getUserDetails(); }), PortalTransportError::Kind::TlsFailure);
        EXPECT_EQ(failureKindOf([&] { api.getDRC_document("AD1", "D1", std::nullopt, "n"); }),
                  PortalTransportError::Kind::TlsFailure);
        // The handshake fails before HTTP begins, so no request line and no cookie may have
        // reached the portal.
        EXPECT_TRUE(journal().empty());
    }
    // The refused document download must not leave a file or folder behind, not even an empty one.
    EXPECT_EQ(namesIn(data.path()), std::vector<std::string>{"other-ca.pem"});
}
#endif

TEST_F(ApiTransport, RedirectsAreFollowedWithTheSameHeaders) {
    useScenario({{"replies",
                  {{"/returns/auth/api/gstr2a/b2b", {{{"redirect_to", "/returns/auth/api/moved"}}}},
                   {"/returns/auth/api/moved", {{{"body", {{"status", 1}, {"moved", true}}}}}}}}});
    const json cookies = sessionCookies();
    API api(cookies, hosts(), documentFolder(), printSink(), cancel);
    // The result is written out and parsed again to get from API::Json to the plain json type,
    // whose comparison takes no account of member order.
    EXPECT_EQ(json::parse(further(api).getGSTR2A_B2B("042023").dump()),
              json({{"status", 1}, {"moved", true}}));
    const json entries = journal();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].at("path"), "/returns/auth/api/moved");
    // The whole header lists are compared, cookie and order included. Both requests go to the same
    // host, so Host is the same as well.
    EXPECT_EQ(entries[0].at("headers"), entries[1].at("headers"));
}

TEST_F(ApiTransport, CompressedRepliesAreDecoded) {
    auto api = signedInApi();
    // The long run of one letter compresses well, and the two-byte letter at its end shows that
    // the text was decoded to its last byte.
    const json body = {{"status", 1}, {"data", {{"text", std::string(5000, 'x') + "\xC3\xA9"}}}};
    for (const char* encoding : {"gzip", "br"}) {
        SCOPED_TRACE(encoding);
        scriptReplies("/returns/auth/api/gstr3b/summary",
                      json::array({{{"body", body}, {"encoding", encoding}}}));
        // getSummary hands back the `data` member and not the whole reply, hence the comparison
        // with that part alone.
        EXPECT_EQ(json::parse(further(*api).getSummary("042023").dump()), body.at("data"));
    }
    // Unscripted replies come compressed as httplib chooses; they decode too.
    useScenario(json::object());
    EXPECT_TRUE(api->getDropDown().is_object());
}

TEST_F(ApiTransport, AReplyCutShortIsABrokenBodyAndTheNextRequestStillWorks) {
    auto api = signedInApi();
    const json body = {{"status", 1}, {"data", std::string(4000, 'd')}};
    // The gzip reply is cut earlier because 4000 equal letters shrink to a few dozen bytes; a cut
    // at 100 could lie beyond its end and break nothing.
    for (const json& reply : {json{{"body", body}, {"drop_after", 100}},
                              json{{"body", body}, {"encoding", "gzip"}, {"drop_after", 20}}}) {
        // The first 60 characters identify the case without printing the 4000 letters.
        SCOPED_TRACE(reply.dump().substr(0, 60));
        scriptReplies("/returns/auth/api/gstr3b/summary", json::array({reply}));
        EXPECT_EQ(failureKindOf([&] { further(*api).getSummary("042023"); }),
                  PortalTransportError::Kind::BrokenBody);
        // The same client is used after the cut, so it must give up the broken connection and must
        // not take leftover bytes for the next reply.
        scriptReplies("/returns/auth/api/gstr3b/summary", json::array({{{"body", body}}}));
        EXPECT_EQ(json::parse(further(*api).getSummary("042023").dump()), body.at("data"));
    }
}

// The server refuses the session in an ordinary reply, not by a transport failure, so nothing is
// thrown: role status gives an empty array, and the invoices call hands back the error with its
// code.
TEST_F(ApiTransport, ALapsedSessionGetsThePortalsRefusalAsAnyReply) {
    API api(json::array({{{"name", "AuthToken"}, {"value", "expired"}}}), hosts(), documentFolder(),
            printSink(), cancel);
    EXPECT_EQ(api.getRoleStatus("042023"), API::Json::array());
    const auto error = further(api).getInvoices("042023");
    EXPECT_EQ(error.at("errorCode"), "AUTH4033");
    EXPECT_EQ(journal().size(), 3u); // role status, then invoices and its retry
}
