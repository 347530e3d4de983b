// A request the portal holds open, before its reply or in the middle of a
// document's body: a cancel ends it at once, and without one its deadline
// ends it. Either way no temporary file stays behind.
#include "OperationCases.h"
#include "PortalTest.h"

#include "os/CancelToken.h"
#include "portal/PortalError.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace corvath::portal;
using namespace corvath::portal::testing;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

enum class Hold { BeforeTheReply, InTheBody };

std::string nameOf(Hold hold) {
    return hold == Hold::BeforeTheReply ? "BeforeTheReply" : "InTheBody";
}

void PrintTo(Hold hold, std::ostream* out) {
    *out << nameOf(hold);
}

class HeldRequest : public PortalTest, public ::testing::WithParamInterface<Hold> {
  protected:
    // Makes the portal hold the request the returned call makes.
    std::function<void(API&)> heldCall() {
        if (GetParam() == Hold::BeforeTheReply) {
            heldPath_ = "/returns/auth/api/gstr3b/summary";
            scriptReplies("/returns/auth/api/gstr3b/summary",
                          json::array({{{"delay_ms", 30000}, {"body", {{"status", 1}}}}}));
            return [](API& api) { further(api).getSummary("042023"); };
        }
        // 2 KiB a second of 50 MB: the body stays open for hours.
        heldPath_ = "/downloadhb/download/new";
        useScenario(
            {{"documents",
              {{"D1", {{"size", 50'000'000}, {"pace_piece", 1024}, {"pace_bytes_per_s", 2048}}}}}});
        return [](API& api) { api.getDRC_document("AD1", "D1", std::nullopt, "n"); };
    }

    // True once the portal has the request and, for a document, its first
    // bytes are in the temporary file.
    bool held() {
        const json entries = journal();
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const json& entry) { return entry.value("path", "") == heldPath_; }))
            return false;
        return GetParam() == Hold::BeforeTheReply ||
               (std::filesystem::exists(documentFolder()) && !namesIn(documentFolder()).empty());
    }
    void waitUntilHeld() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!held() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(held()) << "the portal did not hold the request within 20 s";
        // Long enough for the client to be waiting, not still sending.
        std::this_thread::sleep_for(200ms);
    }

    std::string heldPath_;

    bool noFileLeft() {
        return !std::filesystem::exists(documentFolder()) || namesIn(documentFolder()).empty();
    }
};

TEST_P(HeldRequest, ACancelEndsItAtOnceAndLaterRequestsSendNothing) {
    const auto call = heldCall();
    auto api = signedInApi();
    auto request = std::async(std::launch::async, [&] { call(*api); });
    waitUntilHeld();
    ASSERT_EQ(request.wait_for(0s), std::future_status::timeout) << "the request ended by itself";

    const auto cancelledAt = std::chrono::steady_clock::now();
    cancel.cancel();
    ASSERT_EQ(request.wait_for(30s), std::future_status::ready) << "the request ignores the cancel";
    const auto took = std::chrono::steady_clock::now() - cancelledAt;
    EXPECT_THROW(request.get(), corvath::os::Cancelled);
    EXPECT_LT(took, 500ms);
    EXPECT_TRUE(noFileLeft()) << "a temporary file stayed behind";

    const auto journaled = journal().size();
    EXPECT_THROW(api->getUserDetails(), corvath::os::Cancelled);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(journal().size(), journaled) << "a request went out after the cancel";
}

TEST_P(HeldRequest, ItsDeadlineEndsItWithATimeout) {
    const auto call = heldCall();
    auto h = hosts();
    h.requestTimeout = 1s;
    API api(sessionCookies(), h, documentFolder(), printSink(), cancel);
    const auto start = std::chrono::steady_clock::now();
    try {
        call(api);
        ADD_FAILURE() << "the held request succeeded";
    } catch (const PortalTransportError& failure) {
        EXPECT_EQ(failure.kind(), PortalTransportError::Kind::Timeout) << failure.what();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 15s) << "the portal held it for 30 s or more";
    EXPECT_TRUE(noFileLeft()) << "a temporary file stayed behind";
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldRequest,
                         ::testing::Values(Hold::BeforeTheReply, Hold::InTheBody),
                         [](const auto& instance) { return nameOf(instance.param); });

} // namespace
