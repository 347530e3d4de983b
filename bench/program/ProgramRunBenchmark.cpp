// Whole-year GSTR-3B and GSTR-1 runs of the built program against the local
// portal, timed from the captcha's Return to the program's exit, against the
// pauses and waits the program must spend on that path for the scenario.
//
//   build/bench_program_run [gstr3b] [gstr1]
//   build/bench_program_run --floors      (the floors alone, nothing run)

#include "bench/program/MandatedPauses.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/ProgramUnderX.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using corvath::bench::MandatedFloor;
using corvath::testing::LocalPortalProcess;
using corvath::testing::ProgramUnderX;
using Clock = std::chrono::steady_clock;

namespace {

// The most a measured time may be, as a multiple of its floor: against a 100 s floor, 110 s still
// meets the goal.
constexpr double kGoal = 1.10;
constexpr const char* kFinancialYear = "2023-24";

// One job's outcome. Both times count from the same instant, so toExit includes toDashboard and is
// compared with returnToExit(), not with the floor's run part alone. An exitStatus of -1 stands
// until the program is seen to exit.
struct Measurement {
    std::string job;
    MandatedFloor floor;
    double toDashboard = 0;
    double toExit = 0;
    int exitStatus = -1;
    int pdfs = 0;
    std::size_t leftovers = 0;
};

// The steady clock doesn't follow changes to the system time, which matters over a run of many
// minutes.
double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

bool dashboardRequested(const LocalPortalProcess& portal) {
    // Rereads the whole journal on each call. The empty defaults let an entry without a method or
    // path simply fail to match instead of throwing.
    for (const auto& entry : portal.journal())
        if (entry.value("method", "") == "GET" &&
            entry.value("path", "") == "/returns/auth/dashboard")
            return true;
    return false;
}

int pdfsIn(const std::filesystem::path& folder) {
    int count = 0;
    // directory_iterator throws on a missing folder, so a run that never made one counts as zero
    // PDFs. Subfolders aren't searched, and the extension must be lower-case.
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().extension() == ".pdf";
    return count;
}

// The default year with no pop-ups after sign-in and every file delivered
// at once.
nlohmann::json benchmarkScenario() {
    nlohmann::json scenario = LocalPortalProcess::defaultScenario();
    // Replaces the whole popups object, so no pop-up setting of the default scenario survives
    // beside these three.
    scenario["popups"] = {{"coreTable", "absent"}, {"adhrtableV", false}, {"caNumpopupV", false}};
    return scenario;
}

Measurement measure(const std::string& job) {
    const nlohmann::json scenario = benchmarkScenario();
    Measurement result;
    result.job = job;
    // Worked out from the same scenario object the portal is given below, so floor and run
    // describe the same year. It comes before anything is started, so an UnmodelledScenario ends
    // the job with no process launched.
    result.floor = corvath::bench::mandatedFloor(scenario, job, kFinancialYear,
                                                 std::chrono::system_clock::now());

    LocalPortalProcess portal(scenario);
    const auto& credentials = scenario["credentials"];
    ProgramUnderX program(portal, job + "," + credentials["username"].get<std::string>() + "," +
                                      credentials["password"].get<std::string>() + "," +
                                      kFinancialYear + ",");
    std::string picture;
    // The zero point of both measured times.
    const auto returned =
        program.answerCaptcha(job == "gstr1" ? "GST - 1 PDF" : "GST - 3B PDF", 1, picture);

    const auto dashboardLimit = returned + std::chrono::seconds(120);
    // Polls every 50 ms, so toDashboard can read slightly late. The loop also ends when the
    // program exits or 120 s pass, and toDashboard then holds the time until that moment.
    while (!dashboardRequested(portal) && Clock::now() < dashboardLimit && program.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    result.toDashboard = secondsBetween(returned, Clock::now());

    const auto status = program.waitForExit(std::chrono::minutes(20));
    result.toExit = secondsBetween(returned, Clock::now());
    // No status means the 20 minutes ran out. The -1 then fails the soundness check in main.
    result.exitStatus = status.value_or(-1);
    const char* folder = job == "gstr1" ? "GSTR1_PDF" : "GSTR3B_PDF";
    result.pdfs = pdfsIn(program.dataFolder() / folder);
    result.leftovers = program.leftoversAfter(std::chrono::seconds(10)).size();
    if (!status)
        std::cerr << job << ": the program did not end within 20 minutes\n";
    return result;
}

void printRow(const std::string& job, const std::string& path, double floor, double measured) {
    // A zero floor gives ratio 0 instead of a division by zero. Otherwise 109 s over a floor of
    // 100 s prints 1.090 and "met", and 111 s prints 1.110 and "over".
    const double ratio = floor > 0 ? measured / floor : 0;
    std::printf("| %-6s | %-20s | %8.1f | %8.1f | %5.3f | %-4s |\n", job.c_str(), path.c_str(),
                floor, measured, ratio, ratio <= kGoal ? "met" : "over");
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> jobs;
    for (int i = 1; i < argc; ++i)
        jobs.emplace_back(argv[i]);
    // Recognised only as the first argument. It is removed before the empty check, so "--floors"
    // alone still covers both jobs.
    const bool floorsOnly = !jobs.empty() && jobs.front() == "--floors";
    if (floorsOnly)
        jobs.erase(jobs.begin());
    if (jobs.empty())
        jobs = {"gstr3b", "gstr1"};
    if (floorsOnly) {
        for (const auto& job : jobs) {
            const auto floor = corvath::bench::mandatedFloor(
                benchmarkScenario(), job, kFinancialYear, std::chrono::system_clock::now());
            std::printf(
                "%s: Return -> dashboard %.1f s, dashboard -> exit %.1f s, %d filed months\n",
                job.c_str(), floor.signInToDashboard, floor.run, floor.filedMonths);
        }
        return 0;
    }

    std::vector<Measurement> results;
    try {
        // Jobs run one after another, and the table waits for the last one. An exception in any
        // job therefore ends the benchmark with status 2 and no table.
        for (const auto& job : jobs) {
            std::cerr << "running a whole-year " << job << " job of " << kFinancialYear << " ...\n";
            results.push_back(measure(job));
        }
    } catch (const std::exception& failure) {
        std::cerr << "benchmark failed: " << failure.what() << "\n";
        return 2;
    }

    std::printf("\nWhole-year runs of %s, no pop-ups, files delivered at once. "
                "Goal: measured at most %.2f x the mandated floor.\n\n",
                kFinancialYear, kGoal);
    std::printf("| Job    | Path                 | Floor, s | Measured | Ratio | Goal |\n");
    std::printf("|--------|----------------------|----------|----------|-------|------|\n");
    bool allMet = true;
    for (const auto& result : results) {
        printRow(result.job, "Return -> dashboard", result.floor.signInToDashboard,
                 result.toDashboard);
        printRow(result.job, "Return -> exit", result.floor.returnToExit(), result.toExit);
        // Both paths of every job must meet the goal; one slow path is enough to turn the exit
        // status to 1.
        allMet = allMet && result.toExit <= kGoal * result.floor.returnToExit() &&
                 result.toDashboard <= kGoal * result.floor.signInToDashboard;
    }
    std::printf("\n");
    bool sound = true;
    for (const auto& result : results) {
        std::printf("%s: exit status %d, %d PDFs of %d filed months, %zu processes left\n",
                    result.job.c_str(), result.exitStatus, result.pdfs, result.floor.filedMonths,
                    result.leftovers);
        // A run counts only if it exited with 0, fetched exactly the PDFs the floor assumes and
        // left no process behind.
        sound = sound && result.exitStatus == 0 && result.pdfs == result.floor.filedMonths &&
                result.leftovers == 0;
    }
    // Tested before the goal, because a program that gave up early would look fast. So 2 means a
    // failed run, 1 a sound but slow one, and 0 a sound one within the goal.
    if (!sound)
        return 2;
    return allMet ? 0 : 1;
}
