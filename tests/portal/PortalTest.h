#pragma once

#include "os/CancelToken.h"
#include "portal/API.h"
#include "portal/PortalHosts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvath::portal::testing {

using corvath::testing::fileText;
using corvath::testing::namesIn;
using corvath::testing::writeFile;

// One local portal for the whole test program; each test starts from an
// empty journal and the scenario it sets.
class PortalTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // Replaces the running scenario and empties the journal.
    void useScenario(const nlohmann::json& scenario);
    // Scripts the replies of one path (the rest of the scenario as default).
    void scriptReplies(const std::string& path, const nlohmann::json& replies);
    // The journal once it holds at least `atLeast` entries: the portal
    // journals a request with a body only after it has answered it, so the
    // entry may trail the reply by a moment (waits 5 s at most).
    nlohmann::json journal(std::size_t atLeast = 0);
    nlohmann::json handshakes();
    // The cookies of a fresh signed-in session.
    nlohmann::json sessionCookies();
    PortalHosts hosts();
    std::unique_ptr<API> signedInApi();
    std::unique_ptr<API> apiWith(const nlohmann::json& cookies);

    // The data folder of the API under test, and the document folder in it
    // that the API under test is given.
    corvath::testing::TempDir data{"corvath-portal-data"};
    std::filesystem::path documentFolder() const { return data.path() / "DRC03_PDF"; }
    // The cancellation the clients under test are given.
    os::CancelToken cancel;
    // The lines the API under test printed, in order.
    std::vector<std::string> printed;
    API::LineSink printSink() {
        return [this](std::string_view line) { printed.emplace_back(line); };
    }
};

} // namespace corvath::portal::testing
