/*
 * Gives each DRC-03 test a fresh API client and an emptied journal on a portal process that its
 * whole suite shares. Suite set-up starts the process; before each test SetUp fills the run
 * context and calls useScenario, which swaps the scenario and then the client. Afterwards journal
 * and requestsTo read back what reached the portal.
 */
#include "tests/jobs/Drc3RunTestBase.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace corvath::testing {

namespace {

// Set only between suite set-up and tear-down; portal() dereferences it unchecked, so call that
// only within this span.
std::unique_ptr<LocalPortalProcess> runningPortal;

} // namespace

LocalPortalProcess& Drc3RunTest::portal() {
    return *runningPortal;
}

void Drc3RunTest::SetUpTestSuite() {
    if (!runningPortal) {
        runningPortal = std::make_unique<LocalPortalProcess>(nlohmann::json::object());
    }
}

void Drc3RunTest::TearDownTestSuite() {
    runningPortal.reset();
}

void Drc3RunTest::SetUp() {
    context.request.module_type = "drc3";
    context.request.financial_year = "2023-24";
    context.folders.drc03Documents = documentFolder();
    context.status = &status;
    context.cancel = &cancel;
    // Comes last because the client is built with the documents folder set above.
    useScenario(nlohmann::json::object());
}

void Drc3RunTest::useScenario(const nlohmann::json& scenario) {
    portal().setScenario(scenario);
    portal().clearJournal();
    const portal::PortalHosts hosts{portal().servicesHost(), portal().returnsHost(),
                                    portal().gstr2bHost(), portal().caFile().string()};
    context.api = std::make_shared<portal::API>(
        portal().openSession(), hosts, context.folders.drc03Documents,
        [this](std::string_view line) { status.print(std::string(line)); }, cancel);
}

nlohmann::json Drc3RunTest::journal(std::size_t atLeast) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto entries = portal().journal();
    // Running out of time is no error: the short journal is returned, and the caller's own checks
    // must notice. With atLeast 0 the first read is final.
    while (entries.size() < atLeast && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        entries = portal().journal();
    }
    return entries;
}

// The wait counts entries of all paths, not just matching ones, so atLeastInAll must include the
// other requests expected.
nlohmann::json Drc3RunTest::requestsTo(const std::string& path, std::size_t atLeastInAll) const {
    nlohmann::json found = nlohmann::json::array();
    for (const auto& entry : journal(atLeastInAll)) {
        if (entry.at("path") == path) {
            found.push_back(entry);
        }
    }
    return found;
}

std::vector<std::string> filesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // Passing the error code makes a missing folder yield an empty list instead of an exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_directory()) {
            names.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

nlohmann::json caseOf(const std::string& date, const std::string& arn,
                      const std::vector<nlohmann::json>& documents) {
    return {{"date", date}, {"arn", arn}, {"documents", nlohmann::json(documents)}};
}

nlohmann::json documentOf(const std::string& id, const std::string& text) {
    return {{"id", id}, {"docName", id + ".pdf"}, {"text", text}};
}

std::string itemJsonListing(const nlohmann::json& entries) {
    // Each doubled brace makes a one-key object, so an empty array gives
    // {"vp":{"pysum":{"dcupdtls":[]}}}.
    return nlohmann::json{{"vp", {{"pysum", {{"dcupdtls", entries}}}}}}.dump();
}

} // namespace corvath::testing
