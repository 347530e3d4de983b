/*
 * Connects the fixture to one local portal process that outlives the single tests. Because that
 * process is shared, set-up and each new scenario replace what the previous test left and empty
 * the journal. Clients are built from the portal's hosts and certificate file plus the fixture's
 * own folder, sink and cancel token.
 */
#include "PortalTest.h"

#include "tests/support/LocalPortalProcess.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace corvath::portal::testing {

namespace {

// One portal for the whole test program, stopped by static destruction.
std::unique_ptr<corvath::testing::LocalPortalProcess> portal;

} // namespace

// Runs once per suite, so the null check keeps later suites on the process already started.
void PortalTest::SetUpTestSuite() {
    if (!portal) {
        portal = std::make_unique<corvath::testing::LocalPortalProcess>(nlohmann::json::object());
    }
}

void PortalTest::SetUp() {
    // When the suite's set-up failed there is no portal: each test fails
    // here, with the reason, instead of crashing on it.
    ASSERT_NE(portal, nullptr) << "the local portal did not start (see the suite's set-up)";
    useScenario(nlohmann::json::object());
}

void PortalTest::useScenario(const nlohmann::json& scenario) {
    portal->setScenario(scenario);
    portal->clearJournal();
}

void PortalTest::scriptReplies(const std::string& path, const nlohmann::json& replies) {
    // For a path /p this builds {"replies":{"/p":replies}}, dropping any earlier script.
    useScenario({{"replies", {{path, replies}}}});
}

// With the default of 0 the journal is read once, without waiting. On a timeout the short list is
// still returned after the failure is recorded, so callers check the size before indexing.
nlohmann::json PortalTest::journal(std::size_t atLeast) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    nlohmann::json entries = portal->journal();
    while (entries.size() < atLeast && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        entries = portal->journal();
    }
    if (entries.size() < atLeast) {
        ADD_FAILURE() << "the portal's journal did not reach " << atLeast << " entries within 5 s ("
                      << entries.size() << ")";
    }
    return entries;
}

nlohmann::json PortalTest::handshakes() {
    return portal->handshakes();
}

nlohmann::json PortalTest::sessionCookies() {
    return portal->openSession();
}

PortalHosts PortalTest::hosts() {
    return {portal->servicesHost(), portal->returnsHost(), portal->gstr2bHost(),
            portal->caFile().string()};
}

std::unique_ptr<API> PortalTest::signedInApi() {
    return apiWith(sessionCookies());
}

std::unique_ptr<API> PortalTest::apiWith(const nlohmann::json& cookies) {
    // The sink points back at this fixture, so the client must not print after the test object is
    // gone.
    return std::make_unique<API>(cookies, hosts(), documentFolder(), printSink(), cancel);
}

} // namespace corvath::portal::testing
