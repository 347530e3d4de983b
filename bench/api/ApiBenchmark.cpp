// Measures the portal client against the curl command-line tool on the local
// portal: (a) a 1 GiB document through getDRC_document, its peak memory
// growth and throughput; (b) 500 small API requests, the TLS handshakes they
// cost and their time. Prints a table; exits 1 when a goal is missed.
#include "bench/api/CurlTool.h"
#include "os/CancelToken.h"
#include "portal/API.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/TempDir.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using corvath::portal::API;
using corvath::portal::PortalHosts;
using namespace corvath::bench;

// In bytes: 2^30. The same constant sets the size the portal serves, the size check after each
// download and the throughput, so changing it here keeps all three in step; the "1 GiB" printed in
// the table is plain text and would need changing by hand.
constexpr std::uint64_t documentSize = 1ULL << 30;
constexpr int smallRequests = 500;
constexpr int rounds = 5;

// Adds up the counters of the three portal hosts, so a handshake with a host the requests were not
// meant for shows up too. Callers take the difference of two readings. `at` throws when a host is
// absent from the counts instead of taking it as 0.
int handshakesOf(const nlohmann::json& counts) {
    return counts.at("services").get<int>() + counts.at("returns").get<int>() +
           counts.at("gstr2b").get<int>();
}

} // namespace

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const nlohmann::json scenario = {{"documents", {{"big", {{"size", documentSize}}}}}};
    corvath::testing::LocalPortalProcess portal(scenario);
    corvath::testing::TempDir work("corvath-bench-api");
    const PortalHosts hosts{portal.servicesHost(), portal.returnsHost(), portal.gstr2bHost(),
                            portal.caFile().string()};
    const nlohmann::json cookies = portal.openSession();

    // (a) The document.
    const auto documentFolder = work.path() / "DRC03_PDF";
    const corvath::os::CancelToken neverCancelled;
    API api(cookies, hosts, documentFolder, discardLine, neverCancelled);
    const std::vector<std::string> curlCommon =
        curlArgumentsLike(api.headers(), work.path() / "headers.txt", hosts.caFile);
    const auto ourFile = documentFolder / "big.pdf";
    const auto curlFile = work.path() / "curl-big.pdf";
    const std::string documentUrl =
        PortalHosts::origin(hosts.services) + "/downloadhb/download/new?docId=big&arn=AD1";
    // Rounds alternate between curl and the client so that a busy machine
    // slows both alike; the best round of each counts.
    double ourBest = 1e9;
    double curlBest = 1e9;
    double ourCpu = 1e9;
    double curlCpu = 1e9;
    long peakGrowth = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> arguments = curlCommon;
        arguments.insert(arguments.end(), {"-o", curlFile.string(), documentUrl});
        // RUSAGE_CHILDREN covers only children that have been waited for. runCurl waits before it
        // returns, so the difference is the CPU time of that one curl.
        const double curlCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        curlBest = std::min(curlBest, runCurl(arguments));
        curlCpu = std::min(curlCpu, cpuSeconds(RUSAGE_CHILDREN) - curlCpuBefore);
        std::filesystem::remove(curlFile);

        // The baseline is read before the mark is reset and before the client works, so the later
        // VmHWM reading minus this one is what the download added, in KiB.
        const long before = statusKilobytes("VmRSS:");
        resetPeakMemory();
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        api.getDRC_document("AD1", "big", std::nullopt, "big.pdf");
        ourBest = std::min(ourBest, seconds(Clock::now() - start));
        ourCpu = std::min(ourCpu, cpuSeconds(RUSAGE_SELF) - cpuBefore);
        peakGrowth = std::max(peakGrowth, statusKilobytes("VmHWM:") - before);
        // The call's own result is not looked at; the size on disk decides. A short file ends the
        // program with 2, apart from the 1 that stands for a missed goal.
        if (std::filesystem::file_size(ourFile) != documentSize) {
            std::cerr << "the document arrived with a wrong size\n";
            return 2;
        }
        // A file left over from this round could pass the next round's size check even if that
        // download failed.
        std::filesystem::remove(ourFile);
    }

    // (b) 500 small requests, each round on a fresh client, against curl's
    // keep-alive loop over the same addresses in one invocation.
    const auto config = work.path() / "urls.txt";
    {
        std::ofstream out(config);
        // curl pairs each url with an output, so the output line has to be repeated for every
        // request; with a single one the other bodies would go to standard output and into the
        // table.
        for (int i = 0; i < smallRequests; ++i) {
            out << "url = \"" << PortalHosts::origin(hosts.returns)
                << "/returns/auth/api/rolestatus?rtn_prd=042023&userType=NT\"\n"
                << "output = \"/dev/null\"\n";
        }
    }
    double ourLoop = 1e9;
    double curlLoop = 1e9;
    int ourHandshakes = 0;
    int curlHandshakes = 0;
    for (int round = 0; round < rounds; ++round) {
        // Only differences of the portal's counters are used, so `before` is read anew ahead of
        // each contender. Without the second reading, curl's handshakes would be charged to the
        // client.
        int before = handshakesOf(portal.handshakes());
        std::vector<std::string> arguments = curlCommon;
        arguments.insert(arguments.end(), {"-K", config.string()});
        curlLoop = std::min(curlLoop, runCurl(arguments));
        curlHandshakes = std::max(curlHandshakes, handshakesOf(portal.handshakes()) - before);

        before = handshakesOf(portal.handshakes());
        const auto start = Clock::now();
        // Built inside the timed span, so setting up the client and its connection counts, just as
        // curl's start counts in its wall time.
        API loop(cookies, hosts, documentFolder, discardLine, neverCancelled);
        for (int i = 0; i < smallRequests; ++i) {
            loop.getRoleStatus("042023");
        }
        ourLoop = std::min(ourLoop, seconds(Clock::now() - start));
        // The most handshakes of any round count, so a single round that had to connect again is
        // enough to miss the goal.
        ourHandshakes = std::max(ourHandshakes, handshakesOf(portal.handshakes()) - before);
    }

    const double mib = static_cast<double>(documentSize) / (1 << 20);
    // Both fetch the same bytes, so the ratio of throughputs is the inverse ratio of times: curl
    // at 2.0 s and the client at 2.5 s give 0.80, a miss. The loop ratio below is the client's
    // time over curl's, where lower is better.
    const double throughputRatio = curlBest / ourBest;
    const double loopRatio = ourLoop / curlLoop;
    std::printf("%-44s %12s %12s %8s %s\n", "measure", "API", "curl", "ratio", "goal");
    std::printf("%-44s %12.0f %12.0f %8.2f %s\n", "1 GiB document, MiB/s (best of 5)",
                mib / ourBest, mib / curlBest, throughputRatio, ">= 0.90 of curl");
    std::printf("%-44s %12.2f %12.2f %8.2f %s\n", "1 GiB document, CPU seconds (least of 5)",
                ourCpu, curlCpu, ourCpu / curlCpu, "(for reading)");
    std::printf("%-44s %12.1f %12s %8s %s\n", "peak resident growth, MiB",
                static_cast<double>(peakGrowth) / 1024.0, "-", "-", "< 16 MiB");
    std::printf("%-44s %12.3f %12.3f %8.2f %s\n", "500 role-status requests, s (best of 5)",
                ourLoop, curlLoop, loopRatio, "<= 1.20 of curl");
    std::printf("%-44s %12d %12d %8s %s\n", "TLS handshakes per 500 requests (most)", ourHandshakes,
                curlHandshakes, "-", "1 (one host)");

    // The growth is in KiB, hence 16 * 1024 for 16 MiB. CPU time and curl's own handshakes are
    // printed but decide nothing.
    const bool met =
        throughputRatio >= 0.9 && peakGrowth < 16 * 1024 && loopRatio <= 1.2 && ourHandshakes == 1;
    std::printf("%s\n", met ? "all goals met" : "a goal was missed");
    curl_global_cleanup();
    return met ? 0 : 1;
}
