#pragma once

#include "jobs/CancelToken.h"
#include "jobs/RunContext.h"
#include "portal/API.h"
#include "portal/PortalHosts.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace corvath::testing {

// The DRC-03 run against the local portal over real HTTPS, with an API
// client built from a session the portal opens (no browser: the run uses
// the API alone). One portal for the test program; each test sets its
// scenario and starts from an empty journal.
class Drc3RunTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Replaces the running scenario, empties the journal and builds the
    // client on a fresh session.
    void useScenario(const nlohmann::json& scenario);
    // The journal once it holds at least `atLeast` entries (5 s at most:
    // requests with a body are journaled just after their answer).
    nlohmann::json journal(std::size_t atLeast = 0) const;
    // The journal entries of one path, in order.
    nlohmann::json requestsTo(const std::string& path, std::size_t atLeastInAll = 0) const;

    std::filesystem::path documentFolder() const { return dataFolder() / "DRC03_PDF"; }
    std::filesystem::path dataFolder() const { return root.path() / "Torvane"; }

    static LocalPortalProcess& portal();

    TempDir root{"corvath-drc3"};
    RecordingStatus status;
    jobs::CancelToken cancel;
    jobs::RunContext context;
};

// Every file below `folder`, as paths relative to it, sorted.
std::vector<std::string> filesBelow(const std::filesystem::path& folder);

// Scenario pieces: a case of the local portal and a document of it.
nlohmann::json caseOf(const std::string& date, const std::string& arn,
                      const std::vector<nlohmann::json>& documents);
nlohmann::json documentOf(const std::string& id, const std::string& text);
// appItem.itemJson text listing these dcupdtls entries as they stand.
std::string itemJsonListing(const nlohmann::json& entries);

constexpr const char* searchPath = "/litserv/auth/api/case/search";
constexpr const char* hashesPath = "/litserv/auth/api/usr/getEncrypDocIds";
constexpr const char* documentPath = "/downloadhb/download/new";

} // namespace corvath::testing
