// The job table after sign-in: which dashboard each job opens in the real
// browser, which run it starts, and how a job without a run is refused.
#include "jobs/Dispatch.h"
#include "tests/support/JobTestBench.h"

#include <gtest/gtest.h>

namespace corvath::testing {
namespace {

nlohmann::json withoutPopups() {
    auto scenario = LocalPortalProcess::defaultScenario();
    // Any user name and password sign in.
    scenario.erase("credentials");
    scenario["popups"] = {{"coreTable", "absent"}, {"adhrtableV", false}, {"caNumpopupV", false}};
    return scenario;
}

const std::vector<std::string> kRefused = {
    "processing: Invalid Import Type, please configure the config file...",
    "error box: Invalid Import Type, please configure the config file!",
    "close",
};

TEST(DispatchTest, EachJobOpensItsDashboardThenStartsItsRunOrIsRefused) {
    struct Case {
        std::string module_type;
        std::string page;   // where the browser ends up
        std::string worker; // the run started; empty: none
    };
    const std::string welcome = "/services/auth/fowelcome";
    const Case cases[] = {
        {"gstr3b", "/returns/auth/dashboard", "GSTR-3B download"},
        {"gstr1", "/returns/auth/dashboard", "GSTR-1 download"},
        {"drc3", welcome, "DRC-03 download"},
        {"cmp08", "/returns/auth/dashboard", ""},
        {"gstr9", "/returns2/auth/annualreturn", ""},
        {"gstr4", "/returns2/auth/annualreturn", ""},
        {"gstr2b", welcome, ""},
        {"gstr2a", welcome, ""},
        {"", welcome, ""},
    };

    JobTestBench bench(withoutPopups());
    bench.signIn();
    for (const auto& c : cases) {
        SCOPED_TRACE("module type \"" + c.module_type + "\"");
        bench.session->navigate(bench.services(welcome));
        RecordingStatus status;
        std::vector<std::string> started;
        auto context = bench.context;
        context.status = &status;
        context.request.module_type = c.module_type;
        context.startWorker = [&](const std::string& name, std::function<void()> body) {
            EXPECT_TRUE(body);
            started.push_back(name);
        };

        jobs::start_task(context);

        const std::string expected =
            c.page == welcome ? bench.services(welcome) : bench.returns(c.page);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (bench.session->currentUrl() != expected && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(bench.session->currentUrl(), expected);
        if (c.worker.empty()) {
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(status.events(), kRefused);
        } else {
            EXPECT_EQ(started, std::vector<std::string>{c.worker});
            EXPECT_TRUE(status.events().empty());
        }
    }
}

// The refusal comes only after the dashboard step: a cmp08 job whose
// dashboard button is missing keeps looking for it and shows no box.
TEST(DispatchTest, RefusalWaitsForTheDashboardStep) {
    JobTestBench bench(withoutPopups());
    bench.signIn();
    bench.session->navigate(bench.returns("/returns/auth/gstr3b?rtn_prd=012024"));
    bench.context.request.module_type = "cmp08";
    std::thread task([&] {
        try {
            jobs::start_task(bench.context);
        } catch (const jobs::Cancelled&) {
        }
    });
    const bool retried = bench.status.waitFor(
        [](const std::vector<std::string>& events) {
            return std::count_if(events.begin(), events.end(), [](const std::string& event) {
                       return event.rfind("print: case 2: ", 0) == 0;
                   }) >= 2;
        },
        std::chrono::seconds(20));
    bench.cancel.cancel();
    task.join();
    EXPECT_TRUE(retried) << "no two \"case 2:\" lines within 20 s";
    EXPECT_FALSE(bench.status.has("close"));
    EXPECT_TRUE(bench.status.texts("error box").empty());
}

} // namespace
} // namespace corvath::testing
