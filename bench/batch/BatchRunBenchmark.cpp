// A list of 4 clients, each one quarter (Q1 2023-24) of gstr3b, one session,
// against the local portal: the whole time against the pauses the batch
// must take on that path, and the peak memory of this process with its
// ChromeDrivers and browsers.
//
//   build/bench_batch_run [--repeat N]

#include "bench/batch/BatchPauses.h"
#include "bench/batch/BatchScenario.h"
#include "bench/batch/BatchSitting.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace corvath::bench;

constexpr int kClients = 4;

// Runs before the first sitting, so the table is out even when a sitting fails later.
void printPauses(const BatchPauses& pauses) {
    std::printf("Mandated pauses of the list, from the scenario:\n\n");
    std::printf("| %-56s | Each, s | Times | Total, s |\n", "Step");
    // 58 dashes are the 56 characters of the step column and the space on either side.
    std::printf("|%s|---------|-------|----------|\n", std::string(58, '-').c_str());
    for (const auto& step : pauses.steps())
        std::printf("| %-56s | %7.1f | %5d | %8.1f |\n", step.step.c_str(), step.seconds,
                    step.times, step.total());
    std::printf("\nFixed pauses %.1f s + empty finds %.1f s = %.1f s\n\n", pauses.fixedSeconds(),
                pauses.emptyFindSeconds(), pauses.totalSeconds());
}

} // namespace

// Exits 0 only when every sitting brought all its PDFs; a wrong option, an exception or a missing
// PDF gives 2. The ratio to the pauses is reported but has no goal, so it never changes the exit
// code.
int main(int argc, char** argv) {
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // `--repeat` as the last word has no value to take and ends in the usage text.
        if (argument == "--repeat" && i + 1 < argc) {
            repeat = std::stoi(argv[++i]);
        } else {
            std::cerr << "usage: bench_batch_run [--repeat N]\n";
            return 2;
        }
    }
    adoptOrphans();
    const auto scenario = batchScenario(kClients);
    // Every run plays the same scenario, so one calculation serves as the divisor for all rows. A
    // scenario that cannot be modelled throws here, before any sitting has begun.
    const BatchPauses pauses = quarterPauses(scenario, kClients);
    printPauses(pauses);

    corvath::jobs::batch::BatchSettings settings;
    // With one session the clients follow one another and their pauses add up. More sessions would
    // let pauses overlap, and the total would no longer be the least time the list can take.
    settings.sessions = 1;
    std::vector<SittingResult> results;
    bool sound = true;
    try {
        for (int run = 1; run <= repeat; ++run) {
            std::cerr << "run " << run << " of " << repeat << ": " << kClients
                      << " clients x Q1 gstr3b, 1 session ...\n";
            // Progress goes to standard error and the tables to standard output, so the report can
            // be redirected alone. An exception ends the program without printing the runs already
            // finished.
            results.push_back(runSitting(scenario, quarterClientsText(kClients), settings));
            std::cerr << "  " << results.back().summary << ", " << results.back().seconds << " s\n";
        }
    } catch (const std::exception& failure) {
        std::cerr << "benchmark failed: " << failure.what() << "\n";
        return 2;
    }

    std::printf("%d clients x Q1 2023-24 gstr3b, 1 session, headless Chromium.\n\n", kClients);
    std::printf("| Run | Whole, s | Pauses, s | Ratio | Peak PSS, MiB | Peak RSS, MiB | Procs "
                "| CPU, s | Machine busy | PDFs | Summary |\n");
    std::printf("|-----|----------|-----------|-------|---------------|---------------|-------"
                "|--------|--------------|------|---------|\n");
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& result = results[i];
        // The ratio is whole time over mandated pauses: 195 s against 150 s would print 1.30, so
        // 0.30 of the pauses' length went on everything else.
        std::printf("| %3zu | %8.1f | %9.1f | %5.2f | %13.0f | %13.0f | %5d | %6.1f | %11.0f%% "
                    "| %4d | %s |\n",
                    i + 1, result.seconds, pauses.totalSeconds(),
                    result.seconds / pauses.totalSeconds(), result.usage.peakPssMiB,
                    result.usage.peakRssMiB, result.usage.processesAtPeak, result.usage.cpuSeconds,
                    100 * result.usage.machineBusy, result.pdfs, result.summary.c_str());
        // 4 clients with 3 filed months each must give 12 PDFs. One bad run keeps `sound` false,
        // while the remaining rows are still printed.
        sound = sound && result.pdfs == kClients * static_cast<int>(quarterPeriods().size());
    }
    std::printf("\nPSS and RSS: this process, its ChromeDrivers and browsers, summed, sampled "
                "every 200 ms (not the portal). CPU: their user + system time.\n");
    return sound ? 0 : 2;
}
