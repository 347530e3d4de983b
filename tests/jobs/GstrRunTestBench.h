#pragma once

#include "jobs/CancelToken.h"
#include "jobs/RunStopped.h"
#include "jobs/navigation/Dashboards.h"
#include "tests/support/JobTestBench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>

namespace corvath::testing {

inline constexpr const char* kRunGstin = "27AAPFU0939F1ZV";

// A scenario for whole runs: the years the dashboard offers and the months
// given, every other month unknown to the portal (role status 0).
inline nlohmann::json runScenario(const std::vector<std::string>& years,
                                  const nlohmann::json& returns) {
    return {{"gstin", kRunGstin},
            {"credentials", {{"username", "demo_user"}, {"password", "Secret#2024"}}},
            {"financial_years", years},
            {"returns", returns}};
}

// One user record holding the given return records. (A vector, since a
// braced single json would be taken as that json itself, not a list.)
inline nlohmann::json userWith(const std::vector<nlohmann::json>& records) {
    return {{"returns", records}};
}
inline nlohmann::json record(const std::string& type, const std::string& status,
                             const std::string& subtype = "") {
    nlohmann::json out = {{"return_ty", type}, {"status", status}};
    if (!subtype.empty()) {
        out["rtn_subtype"] = subtype;
    }
    return out;
}

// The name the portal gives a month's GSTR-3B PDF, as the run looks for it.
inline std::string file3b(const std::string& period) {
    return std::string("GSTR3B_") + kRunGstin + "_" + period + ".pdf";
}

// The user records of a month whose GSTR-3B return was filed.
inline nlohmann::json filed3b() {
    return nlohmann::json::array({userWith({record("GSTR3B", "FIL")})});
}

// How a run ended.
struct RunOutcome {
    std::string ending; // "returned", "run ended", "cancelled", "session lost" or "failed: <text>"
    bool finishedInTime = true;
};

// Signs in, opens the return dashboard as start_task does, and runs `run` on
// its own thread. A run still going after `limit` is cancelled, as closing
// the window would, so a looping run fails the test instead of hanging it.
inline RunOutcome runOnDashboard(JobTestBench& bench,
                                 const std::function<void(const jobs::RunContext&)>& run,
                                 std::chrono::seconds limit) {
    bench.signIn();
    jobs::getReturnDashboard(bench.context);
    std::packaged_task<std::string()> task([&] {
        try {
            run(bench.context);
            return std::string("returned");
        } catch (const jobs::RunEnded&) {
            return std::string("run ended");
        } catch (const jobs::Cancelled&) {
            return std::string("cancelled");
        } catch (const jobs::BrowserSessionLost&) {
            return std::string("session lost");
        } catch (const std::exception& failure) {
            return std::string("failed: ") + failure.what();
        }
    });
    auto ending = task.get_future();
    std::thread worker(std::move(task));
    RunOutcome outcome;
    if (ending.wait_for(limit) != std::future_status::ready) {
        outcome.finishedInTime = false;
        bench.cancel.cancel();
    }
    worker.join();
    outcome.ending = ending.get();
    return outcome;
}

// Looks every 100 ms whether `condition` holds, at most `limit` long.
inline bool eventuallyTrue(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit) {
    return pollUntil(limit, std::chrono::milliseconds(100), condition);
}

// The file names in a folder, partial downloads included.
inline std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// What the run reported, one event a line, for a failure message.
inline std::string eventsText(const RecordingStatus& status) {
    std::string text = "\nevents:\n";
    for (const auto& event : status.events()) {
        text += "  " + event + "\n";
    }
    return text;
}
inline std::string eventsText(const JobTestBench& bench) {
    return eventsText(bench.status);
}

inline int countOf(const std::vector<std::string>& events, const std::string& event) {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// The journal's requests to one path, in order.
inline std::vector<nlohmann::json> requestsTo(const JobTestBench& bench, const std::string& path) {
    std::vector<nlohmann::json> found;
    for (const auto& entry : bench.portal.journal()) {
        if (entry.value("path", "") == path) {
            found.push_back(entry);
        }
    }
    return found;
}

} // namespace corvath::testing
