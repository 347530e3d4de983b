// Nothing half-written stays behind: the program ends without unwinding
// when the window closes, so the closing itself must remove the document in
// flight, and a run removes what an earlier one could not.
#include "tests/jobs/Drc3RunTestBase.h"

#include "jobs/runs/Drc3Run.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace corvath::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

bool hasPartFile(const std::filesystem::path& folder, const std::string& prefix) {
    for (const auto& name : filesBelow(folder)) {
        if (name.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(Drc3RunTest, ClosingMidDocumentRemovesItsPartFileAndLeftoversGoAtTheStart) {
    writeFile(documentFolder() / "OLD.pdf", "an earlier complete copy");
    writeFile(documentFolder() / ".OLD.pdf.part-deadbeef", "left by a run that was closed");
    // 8 MiB at 256 KiB/s: the document is still arriving when the window
    // closes.
    const json slow = {{"id", "P1"},       {"docName", "slow.pdf"}, {"hash", nullptr},
                       {"size", 8u << 20}, {"pace_piece", 16384},   {"pace_bytes_per_s", 262144}};
    useScenario({{"drc03", {{"cases", {caseOf("01/05/2023", "AD31", {slow})}}}}});

    auto run = std::async(std::launch::async, [this] {
        try {
            jobs::startDRC3(context);
            return std::string("ended");
        } catch (const jobs::Cancelled&) {
            return std::string("cancelled");
        } catch (const std::exception& error) {
            return std::string("failed: ") + error.what();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!hasPartFile(documentFolder(), ".P1.pdf.part-") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(hasPartFile(documentFolder(), ".P1.pdf.part-")) << "no part file of P1 within 10 s";
    const auto atStart = filesBelow(documentFolder());
    EXPECT_EQ(std::count(atStart.begin(), atStart.end(), ".OLD.pdf.part-deadbeef"), 0)
        << "the leftover of an earlier run is gone once the run has begun";
    EXPECT_EQ(atStart.size(), 2u) << "OLD.pdf and the part file of P1";

    // What on_close does before the process ends: by the time cancel()
    // returns, the part file must be gone, since nothing runs after it.
    cancel.cancel();
    EXPECT_EQ(filesBelow(documentFolder()), std::vector<std::string>{"OLD.pdf"});

    ASSERT_EQ(run.wait_for(10s), std::future_status::ready)
        << "the run did not stop within 10 s of the closing";
    EXPECT_EQ(run.get(), "cancelled");
    EXPECT_EQ(filesBelow(documentFolder()), std::vector<std::string>{"OLD.pdf"});
    EXPECT_FALSE(status.has("print: downloaded "));
    EXPECT_FALSE(status.has("close"));
}

TEST_F(Drc3RunTest, ARunStartedAfterTheClosingAsksNothing) {
    useScenario({{"drc03", {{"cases", {caseOf("01/05/2023", "AD32", {documentOf("Q1", "x")})}}}}});
    cancel.cancel();
    EXPECT_THROW(jobs::startDRC3(context), jobs::Cancelled);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(filesBelow(documentFolder()).empty());
}

TEST(CancelActions, RunOnceWhileRegisteredAndAtOnceWhenAlreadyCancelled) {
    jobs::CancelToken token;
    int kept = 0;
    int ended = 0;
    auto keep = token.whenCancelled([&] { ++kept; });
    {
        auto end = token.whenCancelled([&] { ++ended; });
    }
    token.cancel();
    token.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(ended, 0);

    int late = 0;
    auto lateRegistration = token.whenCancelled([&] { ++late; });
    EXPECT_EQ(late, 1);
}

} // namespace
} // namespace corvath::testing
