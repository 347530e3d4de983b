// A program killed outright (SIGKILL: no shutdown runs) in the middle of a
// DRC-03 document: its temporary part file must go with it, and the earlier
// complete copy of the document must stay as it was.
#include "PortalTest.h"

#include "tests/support/LiveProcesses.h"
#include "tests/support/SpawnedProcess.h"

#include <csignal>
#include <string>

using namespace corvath::portal::testing;
using corvath::testing::pollUntil;
using corvath::testing::SpawnedProcess;
using namespace std::chrono_literals;

namespace {

// The size of the part file being written, 0 while there is none.
std::uintmax_t partFileSize(const std::filesystem::path& folder, const std::string& target) {
    for (const auto& name : namesIn(folder)) {
        if (name.rfind("." + target + ".part-", 0) == 0) {
            std::error_code ignored;
            return std::filesystem::file_size(folder / name, ignored);
        }
    }
    return 0;
}

} // namespace

class DocumentKill : public PortalTest {};

TEST_F(DocumentKill, AKilledDownloadLeavesNoPartFileAndKeepsTheEarlierCopy) {
    // 8 MiB at 256 KiB/s: half a minute, far longer than the test waits.
    useScenario({{"documents",
                  {{"slow",
                    {{"size", 8 * 1024 * 1024},
                     {"pace_piece", 16 * 1024},
                     {"pace_bytes_per_s", 256 * 1024}}}}}});
    const auto folder = documentFolder();
    writeFile(folder / "slow.pdf", "the earlier complete copy");
    const auto portal = hosts();
    SpawnedProcess download({CORVATH_DOCUMENT_DOWNLOAD_PROBE, portal.services, portal.returns,
                             portal.gstr2b, portal.caFile, sessionCookies().dump(), folder.string(),
                             "slow"},
                            SpawnedProcess::Options{});

    ASSERT_TRUE(pollUntil(20s, 10ms, [&] { return partFileSize(folder, "slow.pdf") > 0; }))
        << "no part file with data appeared; in the folder: "
        << ::testing::PrintToString(namesIn(folder));
    ASSERT_TRUE(download.running()) << "the download ended before the kill";
    download.signal(SIGKILL);
    download.waitForExit(10s);

    EXPECT_TRUE(pollUntil(5s, 10ms, [&] { return namesIn(folder).size() == 1; }))
        << "5 s after the kill the folder holds " << ::testing::PrintToString(namesIn(folder));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"slow.pdf"});
    EXPECT_EQ(fileText(folder / "slow.pdf"), "the earlier complete copy");
}
