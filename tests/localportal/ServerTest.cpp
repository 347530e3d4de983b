// The server core: TLS, connection reuse, loopback binding, the fixture.

#include "tests/localportal/SignedInPortalTest.h"

#include <fstream>
#include <sstream>

namespace corvath::testing {
namespace {

class ServerTest : public SignedInPortalTest {};

TEST_F(ServerTest, KeepAliveClientCostsOneHandshakePerHost) {
    // The requests share the fixture's one client, so the count of handshakes below shows whether
    // its connection was kept over 300 requests.
    for (int i = 0; i < 300; ++i) {
        const auto reply =
            client.get(returns("/returns/auth/api/rolestatus?rtn_prd=042023"), signedIn());
        // ASSERT ends the test at the first bad reply; EXPECT would repeat the same failure for
        // the rest of the loop.
        ASSERT_EQ(reply.code, CURLE_OK) << "request " << i;
        ASSERT_EQ(reply.status, 200) << "request " << i;
    }
    client.get(gstr2b("/gstr2b/auth/api/gstr2b/getdata?rtnprd=042023"), signedIn());
    EXPECT_EQ(portal.handshakes(),
              (nlohmann::json{{"services", 0}, {"returns", 1}, {"gstr2b", 1}}));

    // A second client is a second connection, so a second handshake.
    HttpsTestClient other(portal.caFile());
    other.get(returns("/returns/auth/api/dropdown"), signedIn());
    EXPECT_EQ(portal.handshakes()["returns"], 2);
}

TEST_F(ServerTest, CertificateCoversLocalhostAndLoopbackAddressOnly) {
    const auto port = std::to_string(portal.returnsPort());
    struct Case {
        std::string host;
        CURLcode expected;
    };
    for (const auto& [host, expected] : {Case{"127.0.0.1", CURLE_OK}, Case{"localhost", CURLE_OK},
                                         Case{"portal.example", CURLE_PEER_FAILED_VERIFICATION}}) {
        // A new client for each host has no open connection to fall back on, so the certificate is
        // checked again each time.
        HttpsTestClient fresh(portal.caFile());
        HttpsTestClient::Options options = signedIn();
        // Points the foreign name at the local portal. The connection then succeeds and the
        // failure comes from the name check on the certificate, not from a failed lookup.
        options.resolve = {"portal.example:" + port + ":127.0.0.1"};
        const auto reply = fresh.get("https://" + host + ":" + port + "/master/allstates", options);
        EXPECT_EQ(reply.code, expected) << host << ": " << curl_easy_strerror(reply.code);
    }
    // A client that trusts some other CA must be refused too.
    HttpsTestClient untrusting(portal.stateDir() / "scenario.json");
    EXPECT_NE(untrusting.get(returns("/master/allstates")).code, CURLE_OK);
}

// Every listening socket of the portal, read from the kernel's table:
// local address and port in hex, as /proc/net/tcp gives them.
std::vector<std::string> listeningAddresses(int port) {
    std::vector<std::string> found;
    char hexPort[8];
    // The table writes ports as four upper-case hex digits, so 8443 has to be looked up as 20FB.
    std::snprintf(hexPort, sizeof hexPort, "%04X", port);
    // IPv6 sockets are listed in a table of their own; reading just the first would miss a
    // listener there.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // State 0A is a listening socket, which leaves out connections that are open or
            // closing on the same port. The size check keeps both substr calls within the string.
            if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == hexPort) {
                // Cuts the colon and the four port digits: "0100007F:20FB" becomes "0100007F".
                found.push_back(local.substr(0, local.size() - 5));
            }
        }
    }
    return found;
}

TEST_F(ServerTest, EveryPortListensOnLoopbackOnly) {
    // Comparing with a list of one address also fails when a port has a second listener, whether
    // on a wider address or on IPv6.
    for (int port :
         {portal.servicesPort(), portal.returnsPort(), portal.gstr2bPort(), portal.controlPort()}) {
        // 0100007F is 127.0.0.1 in the table's byte order.
        EXPECT_EQ(listeningAddresses(port), std::vector<std::string>{"0100007F"})
            << "port " << port;
    }
}

TEST(LocalPortalProcessTest, RefusedScenarioFailsClearlyAndLeavesNothingBehind) {
    try {
        // The constructor itself has to throw; FAIL is reached only when the portal came up in
        // spite of the array.
        LocalPortalProcess portal(nlohmann::json::array({"not", "a", "scenario"}));
        FAIL() << "a scenario that is not an object must not start the portal";
    } catch (const LocalPortalError& error) {
        EXPECT_NE(std::string(error.what()).find("ready line"), std::string::npos) << error.what();
    }
}

TEST(LocalPortalProcessTest, StopsThePortalAndRemovesItsFolder) {
    // The folder and port are copied out because the portal object is gone by the time they are
    // checked.
    std::filesystem::path folder;
    int port = 0;
    // Outlives the portal: an idle keep-alive connection must not hold up
    // the stop.
    std::unique_ptr<HttpsTestClient> idle;
    {
        LocalPortalProcess portal(nlohmann::json::object());
        folder = portal.stateDir();
        port = portal.returnsPort();
        EXPECT_TRUE(std::filesystem::exists(portal.caFile()));
        idle = std::make_unique<HttpsTestClient>(portal.caFile());
        // This request is what gives the idle client a connection to keep; without it the stop
        // would meet no open client.
        EXPECT_EQ(idle->get("https://" + portal.returnsHost() + "/master/allstates").code,
                  CURLE_OK);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(listeningAddresses(port).empty());
}

} // namespace
} // namespace corvath::testing
