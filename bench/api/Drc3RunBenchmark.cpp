// Measures the DRC-03 run against the curl command-line tool on the local
// portal: 200 documents of 1 MiB in one case, the run (four searches, one
// hash query, 200 downloads) against curl fetching the same 200 documents
// one after the other over one connection. Twice: at full speed, and paced
// (the portal sends each document in small pieces at a steady rate, alike
// for both), where the CPU time per GiB tells the cost of the small reads.
// Prints a table; exits 1 when a goal is missed.
#include "bench/api/CurlTool.h"
#include "jobs/CancelToken.h"
#include "jobs/RunContext.h"
#include "jobs/StatusSink.h"
#include "jobs/runs/Drc3Run.h"
#include "portal/API.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/TempDir.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using corvath::portal::API;
using corvath::portal::PortalHosts;
using namespace corvath::bench;

constexpr int documentCount = 200;
constexpr std::uint64_t documentSize = 1ULL << 20;
constexpr int rounds = 3;
constexpr const char* arn = "AD270623011452P";

// A slow line: 4 KiB pieces at 32 MiB/s.
constexpr int pacePiece = 4096;
// At this rate the 200 MiB of one round take about 6.25 s, and each 1 MiB document arrives in 256
// pieces.
constexpr double paceBytesPerSecond = 32.0 * (1 << 20);

// The run's window surfaces, unseen; only the outcome is kept.
class QuietStatus : public corvath::jobs::StatusSink {
  public:
    // `last` is shared with errorBox, so it holds whichever text came latest. It only goes into
    // the exception's message when a run falls short.
    void processing(const std::string& text) override { last = text; }
    void period(const std::string&) override {}
    void addProgress(corvath::Fraction) override {}
    // Keeps the closing count by its prefix and drops other debug lines. measureMode compares the
    // kept line word for word, so a change to the run's wording makes the benchmark throw.
    void debug(const std::string& text) override {
        if (text.rfind("DRC-03 documents:", 0) == 0) {
            summary = text;
        }
    }
    void print(const std::string&) override {}
    void errorBox(const std::string& text) override { last = text; }
    void close() override { closed = true; }

    std::string last;
    std::string summary;
    bool closed = false;
};

// Six digits with leading zeros: 7 becomes DRC03000007. The id also names the file, in the
// client's folder as in curl's.
std::string documentId(int i) {
    char id[32];
    std::snprintf(id, sizeof id, "DRC03%06d", i);
    return id;
}

// Carries the three characters that formEncoded escapes, so the addresses need real encoding:
// number 7 is bench+/=7 here and bench%2B%2F%3D7 in curl's address.
std::string hashOf(int i) {
    return "bench+/=" + std::to_string(i);
}

// Puts all the documents into one case. The pace members are added only for the paced mode; at
// full speed they are absent, not zero.
nlohmann::json scenarioOf(bool paced) {
    nlohmann::json documents = nlohmann::json::array();
    for (int i = 0; i < documentCount; ++i) {
        nlohmann::json document = {{"id", documentId(i)},
                                   {"docName", documentId(i) + ".pdf"},
                                   {"hash", hashOf(i)},
                                   {"size", documentSize}};
        if (paced) {
            document["pace_piece"] = pacePiece;
            document["pace_bytes_per_s"] = paceBytesPerSecond;
        }
        documents.push_back(document);
    }
    return {
        {"drc03", {{"cases", {{{"date", "14/06/2023"}, {"arn", arn}, {"documents", documents}}}}}}};
}

// Escapes only +, / and =, which is enough for what hashOf makes. Other reserved characters such
// as & or % would pass through unchanged, so a new form of hash needs more cases here.
std::string formEncoded(const std::string& text) {
    std::string encoded;
    for (const char c : text) {
        encoded += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
    }
    return encoded;
}

// The starting values suit how each member is folded: the times take the minimum, so they begin
// huge, and the peak takes the maximum, so it begins at 0.
struct Measure {
    double wall = 1e9;
    double cpu = 1e9;
    long peakKilobytes = 0;
};

// The peak is filled in for the run only, since the memory readings are of this process and curl
// is a separate one.
struct ModeResult {
    Measure run;
    Measure curl;
};

// Gives the portal the scenario of one mode, opens a session on it and plays the rounds, curl
// first in each. A round enters the result only after its documents have been checked; a run that
// saved less throws, so no ratio is ever worked out from a partial run.
ModeResult measureMode(corvath::testing::LocalPortalProcess& portal, bool paced,
                       const std::filesystem::path& work) {
    portal.setScenario(scenarioOf(paced));
    const PortalHosts hosts{portal.servicesHost(), portal.returnsHost(), portal.gstr2bHost(),
                            portal.caFile().string()};
    const nlohmann::json cookies = portal.openSession();
    const auto dataFolder = work / "Torvane";
    const auto documentFolder = dataFolder / "DRC03_PDF";
    const auto curlFolder = work / "curl";
    // curl does not create the folder of an output file by itself, so it has to exist before the
    // first round and again after each clearing.
    std::filesystem::create_directories(curlFolder);

    // curl: the same 13 headers, the same 200 addresses, one invocation so
    // that one connection carries them all.
    const auto config = work / "documents.txt";
    const corvath::jobs::CancelToken neverCancelled;
    // This client lives only long enough to hand over its header lines; each round builds its own
    // client for the run.
    std::vector<std::string> curlArguments = curlArgumentsLike(
        API(cookies, hosts, documentFolder, discardLine, neverCancelled).headers(),
        work / "headers.txt", hosts.caFile);
    // Only the path is added here. The file itself is written just below, before the first runCurl
    // reads it.
    curlArguments.insert(curlArguments.end(), {"-K", config.string()});
    {
        std::ofstream out(config);
        for (int i = 0; i < documentCount; ++i) {
            out << "url = \"" << PortalHosts::origin(hosts.services)
                << "/downloadhb/download/new?docId=" << documentId(i) << "&arn=" << arn
                << "&eh=" << formEncoded(hashOf(i)) << "\"\n"
                << "output = \"" << (curlFolder / (documentId(i) + ".pdf")).string() << "\"\n";
        }
    }

    ModeResult result;
    for (int round = 0; round < rounds; ++round) {
        // Rounds alternate between curl and the run so that a busy machine
        // slows both alike; the best round of each counts.
        const double curlCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        result.curl.wall = std::min(result.curl.wall, runCurl(curlArguments));
        result.curl.cpu = std::min(result.curl.cpu, cpuSeconds(RUSAGE_CHILDREN) - curlCpuBefore);
        // Every round starts with an empty folder, so curl creates its files anew each time, as
        // the run does.
        std::filesystem::remove_all(curlFolder);
        std::filesystem::create_directories(curlFolder);

        QuietStatus status;
        corvath::jobs::CancelToken cancel;
        corvath::jobs::RunContext context;
        // Client and context are built before the baseline readings, so their construction counts
        // neither as time nor as memory growth. `status` and `cancel` are handed over as plain
        // pointers to locals of this round and must outlive the run.
        context.api = std::make_shared<API>(cookies, hosts, documentFolder, discardLine, cancel);
        context.request = {"drc3", "2023-24", std::nullopt};
        context.folders.drc03Documents = documentFolder;
        context.status = &status;
        context.cancel = &cancel;

        const long before = statusKilobytes("VmRSS:");
        resetPeakMemory();
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        // The checks below read `status` as soon as this call returns, so the measurement relies
        // on the whole run being over by then.
        corvath::jobs::startDRC3(context);
        const double wall = seconds(Clock::now() - start);
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        // The time, CPU and memory readings are all taken before the checks, so the cost of
        // looking at 200 files is left out.
        const long peak = statusKilobytes("VmHWM:") - before;

        // The full line must match: "DRC-03 documents: 200 saved, 0 not downloaded, 0 skipped".
        // One document missed or skipped changes the text and ends the benchmark.
        const std::string expected = "DRC-03 documents: " + std::to_string(documentCount) +
                                     " saved, 0 not downloaded, 0 skipped";
        if (!status.closed || status.summary != expected) {
            throw std::runtime_error("the run did not save every document: " + status.summary +
                                     " / " + status.last);
        }
        // The summary is the run's own word; this looks at the disk. `file_size` throws by itself
        // when a file is missing.
        for (int i = 0; i < documentCount; ++i) {
            const auto file = documentFolder / (documentId(i) + ".pdf");
            if (std::filesystem::file_size(file) != documentSize) {
                throw std::runtime_error("a document arrived with a wrong size");
            }
        }
        // Clears the whole data folder, not just the documents, so the next round finds nothing
        // that an earlier one saved.
        std::filesystem::remove_all(dataFolder);
        result.run.wall = std::min(result.run.wall, wall);
        result.run.cpu = std::min(result.run.cpu, cpu);
        result.run.peakKilobytes = std::max(result.run.peakKilobytes, peak);
    }
    return result;
}

} // namespace

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Starts with an empty scenario because measureMode sets the right one for each mode. One
    // portal process serves both.
    corvath::testing::LocalPortalProcess portal(nlohmann::json::object());
    corvath::testing::TempDir work("corvath-bench-drc3");
    const ModeResult full = measureMode(portal, false, work.path());
    const ModeResult paced = measureMode(portal, true, work.path());

    // 200 MiB is about 0.195 GiB, so 0.1 s of CPU prints as 0.512 s per GiB. The divisor cancels
    // out in the CPU ratios, which therefore use the plain seconds.
    const double gib = static_cast<double>(documentCount * documentSize) / (1 << 30);
    const double timeRatio = full.run.wall / full.curl.wall;
    const double fullCpuRatio = full.run.cpu / full.curl.cpu;
    const double pacedCpuRatio = paced.run.cpu / paced.curl.cpu;
    std::printf("%-48s %10s %10s %8s %s\n", "measure (200 documents of 1 MiB)", "run", "curl",
                "ratio", "goal");
    std::printf("%-48s %10.3f %10.3f %8.2f %s\n", "full speed: wall seconds (best of 3)",
                full.run.wall, full.curl.wall, timeRatio, "<= 1.10 of curl");
    std::printf("%-48s %10.3f %10.3f %8.2f %s\n", "full speed: CPU seconds per GiB (least of 3)",
                full.run.cpu / gib, full.curl.cpu / gib, fullCpuRatio, "<= 1.20 of curl");
    // No goal here: the portal's pace sets most of the wall time for both sides, so the ratio says
    // little about the client.
    std::printf("%-48s %10.3f %10.3f %8.2f %s\n", "paced 4 KiB @ 32 MiB/s: wall seconds",
                paced.run.wall, paced.curl.wall, paced.run.wall / paced.curl.wall, "(for reading)");
    std::printf("%-48s %10.3f %10.3f %8.2f %s\n", "paced: CPU seconds per GiB (least of 3)",
                paced.run.cpu / gib, paced.curl.cpu / gib, pacedCpuRatio, "<= 1.20 of curl");
    // One memory goal covers both modes, so the worse of the two peaks is held against it.
    const long peak = std::max(full.run.peakKilobytes, paced.run.peakKilobytes);
    std::printf("%-48s %10.1f %10s %8s %s\n", "peak resident growth of the run, MiB",
                static_cast<double>(peak) / 1024.0, "-", "-", "< 16 MiB");

    const bool met =
        timeRatio <= 1.10 && fullCpuRatio <= 1.20 && pacedCpuRatio <= 1.20 && peak < 16 * 1024;
    std::printf("%s\n", met ? "all goals met" : "a goal was missed");
    curl_global_cleanup();
    return met ? 0 : 1;
}
