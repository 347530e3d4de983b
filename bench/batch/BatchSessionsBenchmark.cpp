// A list of 8 clients, each one quarter (Q1 2023-24) of gstr3b, run with 1,
// 2 and 4 sessions side by side in one go, captchas answered at once: the
// speedup over one session and the proportional memory each further session
// adds (this process with its ChromeDrivers and browsers).
//
//   build/bench_batch_sessions [--sessions 1,2,4] [--spacing 5,0] [--repeat N]

#include "bench/batch/BatchPauses.h"
#include "bench/batch/BatchScenario.h"
#include "bench/batch/BatchSitting.h"
#include "bench/batch/BenchOptions.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace corvath::bench;

// Sets both the size of each list and the PDFs expected from a sitting: one per client for each of
// quarterPeriods().
constexpr int kClients = 8;
// The goals this machine's two cores are held to; reported, not enforced.
const std::map<int, double> kSpeedupGoal{{2, 1.8}, {4, 3.2}};
// Held against the average over the added sessions, so one heavy session can be evened out by
// lighter ones.
constexpr double kAddedPssGoalMiB = 250;

// One sitting and the settings it ran under. The spacing is stored for one session too, though
// pick() and the tables pass over it there.
struct Row {
    int sessions = 0;
    int spacing = 0;
    SittingResult result;
};

// Sorts its own copy, so the caller's order is kept. An odd count gives the middle value and an
// even one the mean of the middle two: 7, 8, 9, 12 gives 8.5. No values give 0, which
// printSummary() tests for before dividing by a time.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The format must take exactly two doubles, the smallest first, and the text is cut at 63
// characters. A single run has no spread and shows as a dash.
std::string spread(std::vector<double> values, const char* format) {
    if (values.size() < 2)
        return "-";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, format, *low, *high);
    return text;
}

// Gathers one measure over the repeats of a configuration, in run order. One session matches
// whatever spacing is asked for, because main() runs it under the first spacing only; that is why
// the baseline can be fetched with spacing 0. The field is a plain function, so the four readers
// below serve every column.
std::vector<double> pick(const std::vector<Row>& rows, int sessions, int spacing,
                         double (*field)(const SittingResult&)) {
    std::vector<double> values;
    for (const auto& row : rows)
        if (row.sessions == sessions && (sessions == 1 || row.spacing == spacing))
            values.push_back(field(row.result));
    return values;
}

double seconds(const SittingResult& result) {
    return result.seconds;
}
double pss(const SittingResult& result) {
    return result.usage.peakPssMiB;
}
double cpu(const SittingResult& result) {
    return result.usage.cpuSeconds;
}
double busy(const SittingResult& result) {
    return result.usage.machineBusy;
}

// Rows come in the order they were run, with nothing averaged, so an outlier behind a median can
// be found here. Cores used is CPU time over elapsed time: 90 CPU seconds in a 60-second sitting
// is 1.50.
void printRaw(const std::vector<Row>& rows) {
    std::printf("Every sitting:\n\n");
    std::printf("| K | Spacing, s | Whole, s | Peak PSS, MiB | Peak RSS, MiB | Procs | CPU, s "
                "| Cores used | Machine busy | PDFs | Summary |\n");
    std::printf("|---|------------|----------|---------------|---------------|-------|--------"
                "|------------|--------------|------|---------|\n");
    for (const auto& row : rows) {
        const auto& r = row.result;
        std::printf("| %d | %10s | %8.1f | %13.0f | %13.0f | %5d | %6.1f | %10.2f | %11.0f%% "
                    "| %4d | %s |\n",
                    row.sessions, row.sessions == 1 ? "-" : std::to_string(row.spacing).c_str(),
                    r.seconds, r.usage.peakPssMiB, r.usage.peakRssMiB, r.usage.processesAtPeak,
                    r.usage.cpuSeconds, r.usage.cpuSeconds / r.seconds, 100 * r.usage.machineBusy,
                    r.pdfs, r.summary.c_str());
    }
    std::printf("\n");
}

void printSummary(const std::vector<Row>& rows, const std::vector<int>& sessions,
                  const std::vector<int>& spacings, const BatchPauses& pauses) {
    // The one-session medians are the base for every speedup and every added-memory figure below,
    // which is why main() puts 1 into the session counts when it is not asked for.
    const double oneTime = median(pick(rows, 1, 0, seconds));
    const double onePss = median(pick(rows, 1, 0, pss));
    std::printf("Medians (spread min..max where run more than once). Goals: K=2 at least 1.8x, "
                "K=4 at least 3.2x faster than K=1; each further session at most %.0f MiB PSS.\n"
                "Mandated pauses of the list, one session: %.1f s.\n\n",
                kAddedPssGoalMiB, pauses.totalSeconds());
    std::printf("| K | Spacing, s | Whole, s | Spread, s | Speedup | Goal | Peak PSS, MiB "
                "| Added PSS per session, MiB | Goal | CPU, s | Cores used | Machine busy |\n");
    std::printf("|---|------------|----------|-----------|---------|------|---------------"
                "|----------------------------|------|--------|------------|--------------|\n");
    for (const int spacing : spacings) {
        for (const int k : sessions) {
            // One session has a single row, under the first spacing, matching the sittings main()
            // runs.
            if (k == 1 && spacing != spacings.front())
                continue;
            const auto times = pick(rows, k, spacing, seconds);
            // A configuration without sittings gets no row, which also keeps a zero median out of
            // the division by time below.
            if (times.empty())
                continue;
            const double time = median(times);
            const double peak = median(pick(rows, k, spacing, pss));
            const double cpuSeconds = median(pick(rows, k, spacing, cpu));
            // With 120 s for one session and 60 s for two, this is 2.00, which meets the 1.8 goal
            // for K = 2.
            const double speedup = time > 0 ? oneTime / time : 0;
            const auto goal = kSpeedupGoal.find(k);
            // Session counts without an entry in the goals, such as 3, show a dash instead of a
            // verdict.
            const std::string speedGoal = goal == kSpeedupGoal.end() ? "-"
                                          : speedup >= goal->second  ? "met"
                                                                     : "missed";
            char added[32] = "-";
            std::string pssGoal = "-";
            if (k > 1) {
                // The first session's memory is taken off and the rest shared among the others:
                // 900 MiB at K = 1 and 1500 MiB at K = 4 give 600 / 3 = 200 MiB each, within the
                // goal.
                const double perSession = (peak - onePss) / (k - 1);
                std::snprintf(added, sizeof added, "%.0f", perSession);
                pssGoal = perSession <= kAddedPssGoalMiB ? "met" : "missed";
            }
            // Each column is a median of its own, so with repeats a row need not describe any
            // single sitting.
            std::printf("| %d | %10s | %8.1f | %9s | %6.2fx | %-4s | %13.0f | %26s | %-4s "
                        "| %6.1f | %10.2f | %11.0f%% |\n",
                        k, k == 1 ? "-" : std::to_string(spacing).c_str(), time,
                        spread(times, "%.0f..%.0f").c_str(), speedup, speedGoal.c_str(), peak,
                        added, pssGoal.c_str(), cpuSeconds, cpuSeconds / time,
                        100 * median(pick(rows, k, spacing, busy)));
        }
    }
    std::printf("\nK = 1 takes no spacing: the list waits between starts only when sessions "
                "run side by side. Cores used: CPU time of this process, its ChromeDrivers and "
                "browsers over the whole time (the machine has 2).\n");
}

} // namespace

// Reads the options, runs every configuration in turn, then prints the raw rows before the
// medians. Returns 0 when each sitting brought all its PDFs, and 2 for bad options, an exception
// or a missing PDF.
int main(int argc, char** argv) {
    std::vector<int> sessions{1, 2, 4};
    std::vector<int> spacings{5};
    int repeat = 1;
    try {
        // Each option takes the next argument as its value. One given last without a value fails
        // its test and ends in the throw, so it gets the usage text just as an unknown option or a
        // malformed number does.
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--sessions" && i + 1 < argc)
                sessions = numberList(argv[++i]);
            else if (argument == "--spacing" && i + 1 < argc)
                spacings = numberList(argv[++i]);
            else if (argument == "--repeat" && i + 1 < argc)
                repeat = std::stoi(argv[++i]);
            else
                throw std::invalid_argument(argument);
        }
        // The summary needs the baseline, so "2,4" becomes 1, 2, 4.
        if (std::find(sessions.begin(), sessions.end(), 1) == sessions.end())
            sessions.insert(sessions.begin(), 1);
    } catch (const std::exception&) {
        std::cerr << "usage: bench_batch_sessions [--sessions 1,2,4] [--spacing 5,0] "
                     "[--repeat N]\n";
        return 2;
    }

    adoptOrphans();
    // Built once and passed to every sitting, so all configurations face the same portal data and
    // the same mandated pauses.
    const auto scenario = batchScenario(kClients);
    const BatchPauses pauses = quarterPauses(scenario, kClients);

    std::vector<Row> rows;
    // A sitting short of PDFs does not stop the run; it only turns the exit status to 2 after the
    // tables are printed.
    bool sound = true;
    try {
        // Interleaved, so a busy spell of the shared machine spreads over
        // every configuration instead of spoiling one.
        for (int run = 1; run <= repeat; ++run) {
            for (const int spacing : spacings) {
                for (const int k : sessions) {
                    // Spacing has no effect on a single session, so repeating it for each spacing
                    // would only cost time.
                    if (k == 1 && spacing != spacings.front())
                        continue;
                    corvath::jobs::batch::BatchSettings settings;
                    settings.sessions = k;
                    settings.startSpacing = std::chrono::seconds(spacing);
                    std::cerr << "run " << run << " of " << repeat << ": K = " << k << ", spacing "
                              << spacing << " s ...\n";
                    // Blocks until the list is finished, so two sittings never run at once and
                    // load each other's figures.
                    Row row{k, spacing,
                            runSitting(scenario, quarterClientsText(kClients), settings)};
                    std::cerr << "  " << row.result.summary << ", " << row.result.seconds
                              << " s, peak PSS " << row.result.usage.peakPssMiB << " MiB\n";
                    // The count must match exactly, since a sitting that skipped work would look
                    // fast. It is read here, before the row is moved away.
                    sound = sound &&
                            row.result.pdfs == kClients * static_cast<int>(quarterPeriods().size());
                    rows.push_back(std::move(row));
                }
            }
        }
    } catch (const std::exception& failure) {
        // An exception from a sitting gives up the whole benchmark: the tables are not printed,
        // even for rows already gathered.
        std::cerr << "benchmark failed: " << failure.what() << "\n";
        return 2;
    }

    std::printf("\n%d clients x Q1 2023-24 gstr3b, headless Chromium, captchas answered at "
                "once.\n\n",
                kClients);
    printRaw(rows);
    printSummary(rows, sessions, spacings, pauses);
    return sound ? 0 : 2;
}
