// What the runs make of their download folder without a browser: which files
// are a dead browser's remains, and whether the folder can take files at all.
#include "jobs/ListPolicy.h"
#include "jobs/files/BrowserLeftovers.h"
#include "jobs/files/FolderCannotTakeFiles.h"
#include "jobs/files/FolderCheck.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/SmallMount.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

namespace corvath::testing {
namespace {

const std::string kGstin = "27AAPFU0939F1ZV";
// Built from kGstin, which must stay defined above: strings of one source file are constructed in
// the order of their definitions. January reads "GSTR3B_27AAPFU0939F1ZV_012024.pdf".
const std::string kJanuary = "GSTR3B_" + kGstin + "_012024.pdf";
const std::string kFebruary = "GSTR3B_" + kGstin + "_022024.pdf";

// Makes the parent folders first, since an ofstream creates none. The stream is a temporary, so
// the file is flushed and closed before the function returns.
void plant(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Looks at one level and returns a sorted set, so comparisons do not depend on the order in which
// the disk lists its entries.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct FolderState {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    std::set<std::string> leftAfterClearing;
};

// A dead browser's remains are its temporaries and the empty final names
// they had reserved; whatever else is there is the user's and stays.
TEST(DownloadFolder, OnlyADeadDownloadsRemainsAreCleared) {
    const std::string pdf = "%PDF-1.4 whole";
    // An empty final name goes when its ".crdownload" lies beside it; alone it stays, as nothing
    // shows that a browser reserved it. A final name with bytes in it stays even beside a
    // temporary.
    const std::vector<FolderState> states = {
        {"an empty final name alone", {{kJanuary, ""}}, {kJanuary}},
        {"an empty final name reserved by a download",
         {{kJanuary, ""}, {kJanuary + ".crdownload", "%PDF-1.4 half"}},
         {}},
        {"a whole file beside a later copy in flight",
         {{kJanuary, pdf}, {kJanuary + ".crdownload", "%PDF"}},
         {kJanuary}},
        {"an unnamed temporary, another month's whole file and a note",
         {{"Unconfirmed 418.crdownload", "%PDF"}, {kFebruary, pdf}, {"notes.txt", ""}},
         {kFebruary, "notes.txt"}},
    };
    for (const auto& state : states) {
        TempDir folder;
        for (const auto& [name, bytes] : state.files)
            plant(folder.path() / name, bytes);
        const auto removed = jobs::clearDeadDownloads(folder.path());
        EXPECT_EQ(namesIn(folder.path()), state.leftAfterClearing) << state.what;
        // Ties the returned list to what has really gone: in the last state 3 files go in and 2
        // stay, so exactly 1 removal must be reported.
        EXPECT_EQ(removed.size(), state.files.size() - state.leftAfterClearing.size())
            << state.what;
    }
}

TEST(FolderCheck, AWritableFolderOrOneStillToBeMadeHasNoProblemAndKeepsNoTrace) {
    TempDir home;
    const auto existing = home.path() / "GSTR3B_PDF";
    std::filesystem::create_directories(existing);
    EXPECT_EQ(jobs::folderProblem(existing), std::nullopt);
    EXPECT_EQ(jobs::folderProblem(home.path() / "DRC03_PDF"), std::nullopt);
    // The check must leave the disk as it found it: no trial file in the existing folder, and the
    // absent folder still absent.
    EXPECT_TRUE(std::filesystem::is_empty(existing));
    EXPECT_FALSE(std::filesystem::exists(home.path() / "DRC03_PDF"));
}

// Two folders that cannot take files: one on a read-only disk, one on a
// disk with 12 KB left. Small mounts need root; elsewhere the tests skip.
class FolderCheckOnProblemDisks : public ::testing::Test {
  protected:
    // A failed first mount skips the test, but once that one has worked a failed second is an
    // error. The filler goes in after both checks, or it would land in an ordinary folder: 52 KB
    // on a 64 KB disk leaves the 12 KB named in the expected texts.
    void SetUp() override {
        if (!readOnlyDisk_.mounted())
            GTEST_SKIP() << readOnlyDisk_.failure();
        ASSERT_TRUE(smallDisk_.mounted()) << smallDisk_.failure();
        plant(home_.path() / "full" / "filler", std::string(52 * 1024, 'x'));
    }

    // Declared before the mounts because they lie below its path. Members are destroyed in reverse
    // order, so the mounts go before the folder that holds them.
    TempDir home_;
    const SmallMount readOnlyDisk_{home_.path() / "ro", 1 << 20, true};
    const SmallMount smallDisk_{home_.path() / "full", 64 * 1024};
    // Neither of these two folders is created by the fixture, so the problem has to be found from
    // the disk above them.
    const std::filesystem::path readOnly = home_.path() / "ro" / "GSTR3B_PDF";
    const std::filesystem::path full = home_.path() / "full" / "DRC03_PDF";
};

TEST_F(FolderCheckOnProblemDisks, AReadOnlyOrFullDiskIsSaidInWords) {

    EXPECT_EQ(jobs::folderProblem(readOnly),
              "The download folder \"" + readOnly.string() + "\" is read-only");
    EXPECT_EQ(jobs::folderProblem(full),
              "The disk holding \"" + full.string() + "\" is full: 12 KB free");
}

TEST(FolderCheck, TheRunWaitsSayingWhyUntilTheFolderCanBeWrittenThenGoesOn) {
    TempDir home;
    const auto folder = home.path() / "disk" / "GSTR3B_PDF";
    // The mount covers the parent of the download folder and starts read-only, so the folder
    // cannot be made until the other thread lifts that.
    const SmallMount disk(home.path() / "disk", 1 << 21, true);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    RecordingStatus status;
    jobs::CancelToken cancel;
    jobs::RunContext context;
    context.status = &status;
    context.cancel = &cancel;

    // Makes the disk writable after 2 seconds, while the main thread is already inside the wait.
    std::thread freeing([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        disk.setReadOnly(false);
    });
    // The last argument is the run's own status line, which the wait has to show again once the
    // problem is over.
    jobs::waitUntilFolderCanTakeFiles(context, folder, "Downloading GSTR-3B Filed PDFs..");
    freeing.join();

    const std::string problem = "The download folder \"" + folder.string() + "\" is read-only";
    EXPECT_EQ(status.texts("processing"),
              (std::vector<std::string>{problem, "Downloading GSTR-3B Filed PDFs.."}));
    EXPECT_TRUE(
        status.has("debug: " + problem +
                   "; the run looks again every 10 seconds and goes on once the files fit"));
}

// A client of a list waits for its folder no longer than the list allows,
// then ends with the folder and why in words.
TEST_F(FolderCheckOnProblemDisks, AListsClientWaitsNoLongerThanTheListAllowsAndSaysWhy) {

    // The opening words depend on the problem, "cannot write in" or "no room in"; the sentence of
    // folderProblem follows unchanged.
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {readOnly, "cannot write in the download folder for 3 seconds: The download folder \"" +
                       readOnly.string() + "\" is read-only"},
        {full, "no room in the download folder for 3 seconds: The disk holding \"" + full.string() +
                   "\" is full: 12 KB free"},
    };
    jobs::ListPolicy::Bounds bounds;
    // Short enough for a test, and repeated in the expected words as "for 3 seconds".
    bounds.noProgressLimit = std::chrono::seconds(3);
    const jobs::ListPolicy list(bounds);
    for (const auto& [folder, words] : cases) {
        RecordingStatus status;
        jobs::CancelToken cancel;
        jobs::RunContext context;
        context.status = &status;
        context.cancel = &cancel;
        context.policy = list;
        try {
            jobs::waitUntilFolderCanTakeFiles(context, folder, "Downloading DRC-3 Filed PDFs..");
            // Returning would mean that the folder was taken as usable, so reaching this line
            // fails the case.
            ADD_FAILURE() << "the wait returned for " << folder;
        } catch (const jobs::FolderCannotTakeFiles& stalled) {
            EXPECT_EQ(stalled.words(), words);
        }
        // The problem is shown once, and the run's own line does not follow it, since the wait
        // ended in an exception.
        EXPECT_EQ(status.texts("processing"),
                  std::vector<std::string>{*jobs::folderProblem(folder)})
            << folder;
    }
}

// Kilobytes round up, so 1 byte reads "1 KB" and one byte short of a megabyte reads "1024 KB".
// From 1 MB on there is one decimal: 3 MB and 400 KB is 3.39, given as "3.4 MB". The 5ULL keeps
// the last product from overflowing an int.
TEST(FolderCheck, AFreeSpaceFigureReadsAsTheOperatorWouldSayIt) {
    const std::vector<std::pair<std::uintmax_t, std::string>> cases = {
        {0, "0 KB"},
        {1, "1 KB"},
        {12 * 1024, "12 KB"},
        {1024 * 1024 - 1, "1024 KB"},
        {1024 * 1024, "1.0 MB"},
        {3 * 1024 * 1024 + 400 * 1024, "3.4 MB"},
        {5ULL * 1024 * 1024 * 1024, "5.0 GB"},
    };
    for (const auto& [bytes, words] : cases)
        EXPECT_EQ(jobs::byteSizeInWords(bytes), words) << bytes;
}

} // namespace
} // namespace corvath::testing
