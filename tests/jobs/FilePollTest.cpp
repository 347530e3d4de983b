// The pieces the two GSTR runs share around the downloaded file: the ten
// polls, the GSTIN that goes into its name and the wait for downloads still
// in flight before the browser may quit.
#include "jobs/files/FilePoll.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace corvath::jobs {
namespace {

using testing::RecordingStatus;
using testing::TempDir;
using Clock = std::chrono::steady_clock;

// Wires a run context to a recording status and a cancel token owned by the test. The context
// holds pointers to both, so a test can cancel or read the events while the polled code uses them.
class FilePollTest : public ::testing::Test {
  protected:
    FilePollTest() {
        context.status = &status;
        context.cancel = &cancel;
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // when this returns.
    void touch(const std::filesystem::path& file) { std::ofstream(file) << "%PDF-1.4"; }

    RecordingStatus status;
    CancelToken cancel;
    RunContext context;
    TempDir folder{"filepoll"};
};

TEST_F(FilePollTest, AFileThatArrivesOnTheThirdLookIsReportedOnceAfterItsPoints) {
    int looks = 0;
    bool found = pollForFile(
        context, [&] { return ++looks == 3; }, [&] { status.print("points and removal"); });
    EXPECT_TRUE(found);
    EXPECT_EQ(looks, 3);
    // Looks 1 and 2 fail and log one line each; look 3 succeeds, and the callback's line must come
    // before the "found file!" line.
    EXPECT_EQ(status.events(),
              (std::vector<std::string>{"debug: file not found!", "debug: file not found!",
                                        "print: points and removal", "debug: found file!"}));
}

TEST_F(FilePollTest, ClosingTheWindowEndsThePollingAtOnce) {
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.cancel();
    });
    const auto start = Clock::now();
    // The look never succeeds, so only the token can end this with Cancelled. The check is
    // non-fatal so that the join below is reached even on failure; destroying a joinable thread
    // would end the program.
    EXPECT_THROW(pollForFile(
                     context, [] { return false; }, [] {}),
                 Cancelled);
    closer.join();
    // The cancel comes about 300 ms in, which leaves some 1.7 s for the poll to notice it.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(Gstin, OnlyLettersAndDigitsMayGoIntoAFileName) {
    using Json = nlohmann::ordered_json;
    EXPECT_EQ(gstinOf(Json{{"gstin", "27AAPFU0939F1ZV"}}), "27AAPFU0939F1ZV");
    // In order: no key, empty, null, a number, path characters, a well-formed value with a slash
    // added, and an array instead of an object. The slash case shows that a good beginning is not
    // enough.
    for (const auto& profile :
         {Json::object(), Json{{"gstin", ""}}, Json{{"gstin", nullptr}}, Json{{"gstin", 42}},
          Json{{"gstin", "../../x"}}, Json{{"gstin", "27AAPFU0939F1ZV/"}}, Json::array()}) {
        SCOPED_TRACE(profile.dump());
        EXPECT_THROW(gstinOf(profile), std::runtime_error);
    }
}

TEST_F(FilePollTest, TheEndWaitsForADownloadStillBeingWritten) {
    // A second copy beside a finished one: the whole file must not end the wait while this one is
    // unfinished.
    const auto partial = folder.path() / "GSTR3B_27AAPFU0939F1ZV_012024 (1).pdf.crdownload";
    touch(folder.path() / "GSTR3B_27AAPFU0939F1ZV_012024.pdf");
    touch(partial);
    std::thread browser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::filesystem::rename(partial, folder.path() / "GSTR3B_27AAPFU0939F1ZV_012024 (1).pdf");
    });
    const auto start = Clock::now();
    waitForDownloadsInFlight(context, folder.path());
    const auto waited = Clock::now() - start;
    browser.join();
    // The lower bound shows that the wait outlasted the rename at 1.5 s. The upper one shows that
    // it ended because of the rename, since a download that never ends is waited for at least 5 s
    // in the next test.
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_FALSE(status.has("debug: a download was still in flight in " + folder.path().string() +
                            " when the run ended"));
}

TEST_F(FilePollTest, ADownloadThatNeverEndsIsGivenUpAfterABoundedWait) {
    touch(folder.path() / "Unconfirmed 123.crdownload");
    const auto start = Clock::now();
    waitForDownloadsInFlight(context, folder.path());
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(5));
    EXPECT_LT(waited, std::chrono::seconds(15));
    EXPECT_TRUE(status.has("debug: a download was still in flight in " + folder.path().string() +
                           " when the run ended"));
}

// The end comes seconds after the run's last click: a folder still since then
// needs no further watching, while one that changed just now is watched until
// it has been still for a moment.
TEST_F(FilePollTest, OnlyAFolderThatChangedJustNowIsWatchedBeforeTheEnd) {
    const auto file = folder.path() / "GSTR3B_27AAPFU0939F1ZV_012024.pdf";
    touch(file);
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    std::filesystem::last_write_time(file, longAgo);
    // Creating the file also stamped the folder with the current time, so both are set back a
    // minute to look untouched.
    std::filesystem::last_write_time(folder.path(), longAgo);
    auto start = Clock::now();
    waitForDownloadsInFlight(context, folder.path());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));

    touch(folder.path() / "GSTR3B_27AAPFU0939F1ZV_012024 (1).pdf");
    start = Clock::now();
    waitForDownloadsInFlight(context, folder.path());
    const auto waited = Clock::now() - start;
    // The new file makes the folder recent again. At least 700 ms here against under 500 ms above
    // keeps the watched and unwatched cases apart.
    EXPECT_GE(waited, std::chrono::milliseconds(700));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(FilePollTest, AQuietOrMissingFolderEndsTheWaitQuickly) {
    // The fixture has only just created the first folder, so the bound leaves room for a short
    // watch; the missing one must return without throwing.
    for (const auto& path : {folder.path(), folder.path() / "missing"}) {
        const auto start = Clock::now();
        waitForDownloadsInFlight(context, path);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    }
}

} // namespace
} // namespace corvath::jobs
