// The driver cache and the fetch from Chrome for Testing, against the local
// stand-in of its download host, on Linux and under wine. The "driver" is a
// small program that answers --version as ChromeDriver does.

#include "browser/DriverFetch.h"
#include "DriverDownloadsStandIn.h"
#include "browser/BrowserLaunch.h"
#include "browser/DriverFetchError.h"
#include "os/CancelToken.h"
#include "os/FileLock.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipWriter.h"

#ifndef _WIN32
#include "tests/support/SmallMount.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <random>
#include <thread>

using namespace corvath::browser;
using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

constexpr const char* chromeVersion = "131.0.6778.204";
constexpr const char* knownGood = "/known-good-versions-with-downloads.json";
constexpr const char* latestPatch = "/latest-patch-versions-per-build-with-downloads.json";

// Fills an archive to a wanted size: random bytes hardly compress, so the zip stays about as large
// as what goes in. The fixed seed gives the same bytes on every run.
std::string randomBytes(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

class DriverFetchTest : public ::testing::Test {
  protected:
    DriverFetchSettings settings() const {
        DriverFetchSettings fetch;
        fetch.cacheFolder = cache();
        fetch.indexAddress = standIn.address();
        fetch.caFile = standIn.caFile().string();
        return fetch;
    }
    // Only names the folder and does not create it. Tests that need something in the cache
    // beforehand make the folders themselves.
    std::filesystem::path cache() const { return data.path() / "drivers"; }

    // What the cache holds besides its lock file.
    std::vector<std::string> cacheEntries() const {
        std::vector<std::string> names;
        // With the error code a missing cache folder lists as empty instead of throwing, so a
        // comparison with an empty list also holds when the cache was never created.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(cache(), ignored))
            if (entry.path().filename() != ".lock")
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::string driverEntry() const {
        return "chromedriver-" + platform + "/" + driverExecutableName();
    }
    // Chrome for Testing's layout: the driver and its notices in one folder.
    void writeDriverZip(const std::string& name = "driver.zip", std::string extra = {}) const {
        // The driver comes first because the damaged-archive case flips bytes at fixed offsets
        // near the start of the file. The extra text goes last and serves only to make the
        // download larger; the driver itself stays the same.
        std::vector<ZipEntry> entries{
            {driverEntry(), driverBytes},
            {"chromedriver-" + platform + "/LICENSE.chromedriver", "Copyright"}};
        if (!extra.empty())
            entries.push_back({"chromedriver-" + platform + "/THIRD_PARTY_NOTICES.chromedriver",
                               std::move(extra)});
        writeZip(standIn.folder() / name, entries);
    }

    DriverDownloadsStandIn standIn;
    TempDir data{"corvath-data"};
    corvath::os::CancelToken cancel;
    // The first of the platform names the code under test accepts; the index entries and the
    // folder inside the archive both use it.
    const std::string platform = driverPlatforms().front();
    const std::string driverBytes = fileBytes(CORVATH_VERSION_ONLY_DRIVER);
};

// The whole way once, then again from the cache. The request log is never emptied in between, so
// the count of 2 after the second call means that this call added nothing.
TEST_F(DriverFetchTest, FetchesChecksAndCachesTheDriverThenTakesItFromTheCacheWithoutARequest) {
    writeDriverZip();
    standIn.writeKnownGood(chromeVersion, {"mac-arm64", platform}, "/driver.zip");
    auto fetch = settings();
    std::vector<DriverFetchProgress> told;
    fetch.progress = [&told](const DriverFetchProgress& progress) { told.push_back(progress); };

    const auto fetched = driverForChrome(chromeVersion, fetch, cancel);
    const auto driver = fetched.file;
    EXPECT_EQ(driver, cache() / chromeVersion / driverExecutableName());
    EXPECT_EQ(fetched.version, chromeVersion);
    EXPECT_TRUE(fetched.fetched);
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{chromeVersion}) << "no unfinished folder";
    EXPECT_EQ(std::vector<std::string>({"GET " + std::string(knownGood), "GET /driver.zip"}),
              standIn.requests());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front().percent, 0);
    EXPECT_EQ(told.back().stage, DriverFetchProgress::Stage::ready) << "Chrome starts next";
    EXPECT_EQ(told.back().version, chromeVersion);
    // is_sorted with "less" lets equal percentages follow each other and fails only when one
    // falls. As the first is 0, this also rules out -1, the value for an unknown length, anywhere
    // in the list.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end(),
                               [](const auto& a, const auto& b) { return a.percent < b.percent; }));

    // Emptied so that what is told from here on belongs to the second call alone.
    told.clear();
    const auto cached = driverForChrome(chromeVersion, fetch, cancel);
    EXPECT_EQ(cached.file, driver);
    EXPECT_FALSE(cached.fetched);
    EXPECT_EQ(standIn.requests().size(), 2u) << "the second start asks for nothing";
    EXPECT_TRUE(told.empty()) << "nothing to show for a driver at hand";
}

TEST_F(DriverFetchTest, TakesTheLatestPatchOfTheBuildWhenTheExactVersionIsNotListed) {
    writeDriverZip();
    // Chrome is 131.0.6778.300 and this index has only 131.0.6778.100, a version of the same build
    // but not the exact one. The search has to go on to the other index, which names
    // 131.0.6778.204 for the build 131.0.6778. Taking the near miss would show as a request for
    // /other.zip.
    standIn.writeKnownGood("131.0.6778.100", {platform}, "/other.zip");
    standIn.writeLatestPatch("131.0.6778", chromeVersion, {platform}, "/driver.zip");
    const std::string newerChrome = "131.0.6778.300";

    const auto driver = driverForChrome(newerChrome, settings(), cancel).file;
    // The folder carries the version of the driver, 131.0.6778.204, not that of the Chrome it was
    // fetched for. This lets later versions of Chrome find it.
    EXPECT_EQ(driver, cache() / chromeVersion / driverExecutableName());
    EXPECT_EQ(standIn.requests(),
              std::vector<std::string>({"GET " + std::string(knownGood),
                                        "GET " + std::string(latestPatch), "GET /driver.zip"}));
    // The cache serves Chrome's next patch, and its next build, of the same major.
    EXPECT_EQ(findCachedDriver(cache(), "131.0.6778.400"), driver);
    EXPECT_EQ(findCachedDriver(cache(), "131.0.6800.10"), driver);
    EXPECT_EQ(findCachedDriver(cache(), "132.0.6834.6"), std::nullopt);
}

// One way for a fetch to fail, and what must be seen of it: words of the exception's text, its
// kind, and words of the advice made from that kind.
struct BadAnswer {
    const char* what;
    // Sets the stand-in up; returns the address to fetch from when not its own.
    std::function<std::string()> arrange;
    const char* expected;
    DriverFetchFailure kind;
    // Words of the advice the user is given for it.
    const char* advice;
};

class DriverFetchBadAnswers : public DriverFetchTest {
  public:
    // Sets one case up, fetches and checks the failure. Only DriverFetchError is caught; another
    // exception leaves run() and fails the test. The checks do not stop at the first mismatch, so
    // the cache is looked at in the end even when the message was wrong.
    void run(const BadAnswer& answer) {
        SCOPED_TRACE(answer.what);
        auto fetch = settings();
        if (auto address = answer.arrange(); !address.empty())
            fetch.indexAddress = address;
        try {
            driverForChrome(chromeVersion, fetch, cancel);
            ADD_FAILURE() << "the fetch succeeded";
        } catch (const DriverFetchError& failure) {
            const std::string text = failure.what();
            EXPECT_NE(text.find(answer.expected), std::string::npos) << text;
            // Whatever went wrong, the message has to name both the cache folder and the address
            // used, and the advice has to mention CHROME_DRIVER_PATH.
            EXPECT_NE(text.find(cache().string()), std::string::npos) << text;
            EXPECT_NE(text.find(fetch.indexAddress), std::string::npos) << text;
            EXPECT_EQ(failure.kind(), answer.kind) << text;
            const std::string advice = driverFetchAdvice(failure.kind(), "131", "the place");
            EXPECT_NE(advice.find(answer.advice), std::string::npos) << advice;
            EXPECT_NE(advice.find("CHROME_DRIVER_PATH"), std::string::npos) << advice;
        }
        EXPECT_EQ(cacheEntries(), std::vector<std::string>{}) << "nothing half-written stays";
    }
};

TEST_F(DriverFetchBadAnswers, EachEndsInItsOwnMessageAndLeavesTheCacheEmpty) {
    // Lists the wanted version for this platform, so that a case using it gets past the index and
    // fails at the archive. The path also picks how the archive is served: "/cut/driver.zip"
    // breaks off on the way, "/driver.zip" arrives complete.
    const auto listed = [this](const std::string& path) {
        standIn.writeKnownGood(chromeVersion, {platform}, path);
    };
    constexpr auto network = DriverFetchFailure::network;
    constexpr auto badAnswer = DriverFetchFailure::badAnswer;
    constexpr auto noDriver = DriverFetchFailure::noDriverForChrome;
    constexpr auto damaged = DriverFetchFailure::damagedDownload;
    constexpr auto unsafe = DriverFetchFailure::unsafeDownload;
    const char* const checkConnection = "check the internet connection";
    const char* const checkAddress = "check CHROME_DRIVER_DOWNLOADS";
    const char* const updateChrome = "update Chrome";
    const char* const nothingKept = "damaged; nothing of it was kept: try again later";
    const char* const refused = "refused as unsafe";
    const std::vector<BadAnswer> answers = {
        {"the host does not answer", [&] { return std::string("https://localhost:1"); },
         "could not be read", network, checkConnection},
        {"no index there", [&] { return std::string(); }, "answered HTTP 404", badAnswer,
         checkAddress},
        {"the index is not JSON",
         [&] {
             standIn.writeFile("known-good-versions-with-downloads.json", "<html>busy</html>");
             return std::string();
         },
         "did not answer JSON", badAnswer, checkAddress},
        {"neither index lists the version",
         [&] {
             // Both indexes are well formed and cover linux64 and win64, so the version is the
             // only thing missing. The expected text shows how the build is derived:
             // 131.0.6778.204 without its last number.
             standIn.writeKnownGood("120.0.6099.130", {"linux64", "win64"}, "/driver.zip");
             standIn.writeLatestPatch("120.0.6099", "120.0.6099.130", {"linux64", "win64"},
                                      "/driver.zip");
             return std::string();
         },
         "lists Chrome 131.0.6778.204 or its build 131.0.6778", noDriver, updateChrome},
        {"no driver for this platform",
         [&] {
             // The reverse of the case before: the version is listed, but only for platforms these
             // tests do not run on.
             standIn.writeKnownGood(chromeVersion, {"mac-arm64", "mac-x64"}, "/driver.zip");
             return std::string();
         },
         "has no ChromeDriver 131.0.6778.204 for", noDriver, updateChrome},
        {"the archive is cut short",
         [&] {
             writeDriverZip();
             const auto zip = standIn.folder() / "driver.zip";
             // A zip keeps its directory at the end, so half the file has none. The transfer
             // itself completes, as the host serves the shortened file as it is; that makes this a
             // damaged download, while a dropped connection counts as a network failure.
             std::filesystem::resize_file(zip, std::filesystem::file_size(zip) / 2);
             listed("/driver.zip");
             return std::string();
         },
         "not a whole zip archive", damaged, nothingKept},
        {"the connection drops mid-archive",
         [&] {
             writeDriverZip();
             listed("/cut/driver.zip");
             return std::string();
         },
         "could not be read", network, checkConnection},
        {"the archive is damaged",
         [&] {
             writeDriverZip();
             const auto zip = standIn.folder() / "driver.zip";
             // Offsets 200 to 259 are inverted, 60 bytes in all, and inverting changes each of
             // them for certain. The directory at the end stays intact, so the archive still opens
             // and the damage shows only when the driver is unpacked.
             std::string bytes = fileBytes(zip);
             // Inside the driver's compressed data, which comes first.
             for (std::size_t i = 200; i < 260; ++i)
                 bytes[i] = static_cast<char>(~bytes[i]);
             writeBytes(zip, bytes);
             listed("/driver.zip");
             return std::string();
         },
         "the download is damaged", damaged, nothingKept},
        {"the archive holds no driver",
         [&] {
             writeZip(standIn.folder() / "driver.zip", {{"chromedriver/LICENSE", "text"}});
             listed("/driver.zip");
             return std::string();
         },
         "holds no chromedriver", damaged, nothingKept},
        {"an entry climbs out of the folder",
         [&] {
             // The path goes into x, back to the folder, and then one level above it. It starts
             // with an ordinary name, so looking only for a leading ".." would miss it.
             writeZip(standIn.folder() / "driver.zip",
                      {{"x/../../" + driverExecutableName(), "evil"}});
             listed("/driver.zip");
             return std::string();
         },
         "holds a path that leaves its folder", unsafe, refused},
        {"an entry has an absolute path",
         [&] {
             // Joining with std::filesystem drops the left side when the right one is absolute, so
             // such an entry would land in /tmp whatever folder it was joined to.
             writeZip(standIn.folder() / "driver.zip",
                      {{"/tmp/" + driverExecutableName(), "evil"}});
             listed("/driver.zip");
             return std::string();
         },
         "holds a path that leaves its folder", unsafe, refused},
        {"the driver does not start",
         [&] {
             // The entry has the right name and place, so the archive passes as good and the
             // failure comes only when the unpacked file is run.
             writeZip(standIn.folder() / "driver.zip",
                      {{"chromedriver-" + platform + "/" + driverExecutableName(),
                        "not a program at all\n"}});
             listed("/driver.zip");
             return std::string();
         },
         "the driver does not start", DriverFetchFailure::driverDoesNotWork,
         "does not work with this Chrome and was not kept"},
    };
    for (const auto& answer : answers) {
        // Cache and host folder are emptied before each case, so each meets only what its own
        // arrange() wrote. The case without an index depends on this. The request log keeps
        // growing, which is why run() does not look at it.
        std::error_code ignored;
        std::filesystem::remove_all(cache(), ignored);
        for (const auto& entry : std::filesystem::directory_iterator(standIn.folder()))
            std::filesystem::remove_all(entry.path());
        run(answer);
    }
}

TEST_F(DriverFetchTest, ADriverOfAnotherVersionIsNeverCached) {
    writeDriverZip();
    standIn.writeKnownGood(chromeVersion, {platform}, "/driver.zip");
    ScopedEnvironment environment;
    // Index and archive both speak of 131.0.6778.204; the variable makes the program itself answer
    // with another version. Only running the driver can tell the difference, and it has to be run
    // before it gets its place in the cache.
    environment.set("FAKE_CHROMEDRIVER_VERSION", "120.0.6099.130");
    try {
        driverForChrome(chromeVersion, settings(), cancel);
        FAIL() << "a driver of Chrome 120 passed for 131";
    } catch (const DriverFetchError& failure) {
        EXPECT_NE(std::string(failure.what()).find("reports version 120.0.6099.130"),
                  std::string::npos)
            << failure.what();
        EXPECT_EQ(failure.kind(), DriverFetchFailure::driverDoesNotWork);
    }
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
}

TEST_F(DriverFetchTest, WithFetchingOffOnlyTheCacheIsLookedIn) {
    writeDriverZip();
    standIn.writeKnownGood(chromeVersion, {platform}, "/driver.zip");
    auto fetch = settings();
    // A fitting driver lies ready on the host, so this setting alone is what stops the fetch, and
    // the empty request log proves that not even the index was read.
    fetch.fetchAllowed = false;
    try {
        driverForChrome(chromeVersion, fetch, cancel);
        FAIL() << "fetched although fetching is off";
    } catch (const DriverFetchError& failure) {
        EXPECT_NE(std::string(failure.what()).find("fetching drivers is off"), std::string::npos)
            << failure.what();
        EXPECT_EQ(failure.kind(), DriverFetchFailure::fetchingOff);
    }
    EXPECT_EQ(standIn.requests(), std::vector<std::string>{});

    // A driver put there by hand is taken.
    const auto byHand = cachedDriverFile(cache(), chromeVersion);
    std::filesystem::create_directories(byHand.parent_path());
    std::filesystem::copy_file(CORVATH_VERSION_ONLY_DRIVER, byHand);
    EXPECT_EQ(driverForChrome(chromeVersion, fetch, cancel).file, byHand);
}

TEST_F(DriverFetchTest, TwoStartsAtOnceFetchOnce) {
    // Slow enough that the second start surely comes while the first fetches.
    writeDriverZip("driver.zip", randomBytes(256 * 1024));
    standIn.writeKnownGood(chromeVersion, {platform}, "/slow/driver.zip");
    const auto fetchOnce = [this] {
        return driverForChrome(chromeVersion, settings(), cancel).file;
    };
    // Both calls share the cache folder and the token, but each makes its own settings. Either may
    // come first. The one that waits has to look into the cache again when its turn comes, or it
    // would fetch a second time.
    auto first = std::async(std::launch::async, fetchOnce);
    auto second = std::async(std::launch::async, fetchOnce);
    const auto one = first.get();
    EXPECT_EQ(second.get(), one);
    const auto requests = standIn.requests();
    // The text after << is built only when the check fails; it then prints the whole request log.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET /slow/driver.zip"), 1) << [&] {
        std::string all;
        for (const auto& line : requests)
            all += line + "\n";
        return all;
    }();
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{chromeVersion});
}

TEST_F(DriverFetchTest, ACancelCutsTheDownloadShortAndLeavesNothing) {
    writeDriverZip("driver.zip", randomBytes(2 * 1024 * 1024)); // about 13 s at the slow pace
    standIn.writeKnownGood(chromeVersion, {platform}, "/slow/driver.zip");
    auto fetch = settings();
    // Set on the thread that fetches and read on this one, hence atomic.
    std::atomic<bool> downloading = false;
    fetch.progress = [&downloading](const DriverFetchProgress& progress) {
        // The first progress told is at 0 percent, so a value above that means the fetch is really
        // under way and the cancel will hit it in the middle.
        if (progress.percent > 0)
            downloading = true;
    };
    // Declared after the settings and the flag it uses: a future from std::async waits in its
    // destructor, so both outlive the thread even when an assertion ends the test early.
    auto fetching =
        std::async(std::launch::async, [&] { driverForChrome(chromeVersion, fetch, cancel); });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!downloading && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(downloading);
    const auto cancelled = std::chrono::steady_clock::now();
    cancel.cancel();
    // get() throws here what was thrown on the other thread. It has to be Cancelled, not a
    // DriverFetchError, so that a cancel is not taken for a failed fetch.
    EXPECT_THROW(fetching.get(), corvath::os::Cancelled);
    // The whole download takes about 13 s, so ending within 5 s of the cancel shows that it was
    // cut off and did not simply run to its end.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 5s);
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
}

#ifndef _WIN32
TEST_F(DriverFetchTest, AFullDiskIsNamedAndLeavesNothing) {
    // The small file system is mounted over the cache folder alone; the archive is written
    // elsewhere and is not limited by it. The mount lasts to the end of the test, so the last
    // check still looks at the full disk. Where mounting is not possible the test is skipped.
    SmallMount disk(cache(), 512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    writeDriverZip("driver.zip", randomBytes(1024 * 1024));
    standIn.writeKnownGood(chromeVersion, {platform}, "/driver.zip");
    try {
        driverForChrome(chromeVersion, settings(), cancel);
        FAIL() << "a megabyte fitted on half a megabyte";
    } catch (const DriverFetchError& failure) {
        EXPECT_NE(std::string(failure.what()).find("No space left on device"), std::string::npos)
            << failure.what();
        EXPECT_EQ(failure.kind(), DriverFetchFailure::cacheNotWritable);
    }
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
}
#endif

// An empty file stands for a driver cut short on disk; a script that
// reports another version for one that was replaced by hand.
struct DamagedDriver {
    const char* what;
    std::string cachedBytes;
    // When false, the archive holds text in place of the driver, so the replacement fails its
    // check as well.
    bool downloadWorks;
};

TEST_F(DriverFetchTest, ACachedDriverThatFailsItsCheckIsMovedAsideAndFetchedAgainOnce) {
    // The script is left out under Windows, where "#!/bin/sh" does not make a file runnable.
    const std::vector<DamagedDriver> cases = {
        {"an empty file", "", true},
#ifndef _WIN32
        {"a script that reports another version",
         "#!/bin/sh\necho 'ChromeDriver 120.0.6099.130 (0-refs/heads/main)'\n", true},
#endif
        {"an empty file, and a download no better", "", false},
    };
    // The log runs on through all cases, so each case compares the count before and after its own
    // fetch.
    const auto archiveRequests = [this] {
        const auto requests = standIn.requests();
        return std::count(requests.begin(), requests.end(), "GET /driver.zip");
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        std::error_code ignored;
        std::filesystem::remove_all(cache(), ignored);
        // Puts the damaged file exactly where the good driver would be. By its path it passes for
        // 131.0.6778.204; only running it shows otherwise.
        writeProgram(cachedDriverFile(cache(), chromeVersion), damaged.cachedBytes);
        if (damaged.downloadWorks)
            writeDriverZip();
        else
            writeZip(standIn.folder() / "driver.zip", {{driverEntry(), "not a program\n"}});
        standIn.writeKnownGood(chromeVersion, {platform}, "/driver.zip");
        auto fetch = settings();
        std::vector<DriverFetchProgress> told;
        fetch.progress = [&told](const DriverFetchProgress& progress) { told.push_back(progress); };
        std::string logged;
        fetch.log = [&logged](const std::string& line) { logged += line + "\n"; };
        const auto before = archiveRequests();

        if (damaged.downloadWorks) {
            const auto ready = driverForChrome(chromeVersion, fetch, cancel);
            EXPECT_TRUE(ready.fetched);
            EXPECT_EQ(ready.version, chromeVersion);
        } else {
            try {
                driverForChrome(chromeVersion, fetch, cancel);
                ADD_FAILURE() << "a driver that does not start was handed out";
            } catch (const DriverFetchError& failure) {
                EXPECT_EQ(failure.kind(), DriverFetchFailure::driverDoesNotWork) << failure.what();
            }
        }
        EXPECT_EQ(archiveRequests() - before, 1) << "fetched again once, never in a loop";
        const auto entries = cacheEntries();
        // The folder is moved as a whole and gets a suffix after its version, as in
        // "131.0.6778.204.broken-1800000000". Its end differs from run to run, so only the start
        // is compared.
        const auto aside = std::find_if(entries.begin(), entries.end(), [](const auto& name) {
            return name.rfind(std::string(chromeVersion) + ".broken-", 0) == 0;
        });
        ASSERT_NE(aside, entries.end()) << "the damaged driver is moved aside";
        // The damaged file is kept unchanged, byte for byte, under its old name in the new folder.
        EXPECT_EQ(fileBytes(cache() / *aside / driverExecutableName()), damaged.cachedBytes);
        // Two entries are the new driver and the one moved aside. When the download is no better
        // it is not kept, and only the one moved aside is left.
        EXPECT_EQ(entries.size(), damaged.downloadWorks ? 2u : 1u);
        EXPECT_NE(logged.find("moved aside"), std::string::npos) << logged;
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front().stage, DriverFetchProgress::Stage::replacingDamaged);
        EXPECT_NE(statusText(told.front()).find("does not work"), std::string::npos)
            << statusText(told.front());
    }
}

// The cached driver answers --version but does not serve WebDriver: the
// launch moves it aside and fetches a new one, once; that one failing too ends
// the launch with advice that fits.
TEST_F(DriverFetchTest, ALaunchWhoseCachedDriverDoesNotServeFetchesItAgainOnce) {
    const auto cached = cachedDriverFile(cache(), chromeVersion);
    std::filesystem::create_directories(cached.parent_path());
    std::filesystem::copy_file(CORVATH_VERSION_ONLY_DRIVER, cached);
    // The archive holds the same program as the cache. Both pass the version check and neither can
    // start Chrome, so the launch fails twice, and the exact list of requests shows that it
    // fetches no second replacement.
    writeDriverZip();
    standIn.writeKnownGood(chromeVersion, {platform}, "/driver.zip");
    LaunchOptions options;
    options.driverFetch = settings();
    std::string reported;
    options.diagnostics = [&reported](const std::string& line) { reported += line + "\n"; };
    LaunchGuard guard(cancel);
    try {
        launchBrowserFrom({}, options, guard, {}, chromeVersion);
        FAIL() << "a driver that only answers --version started Chrome";
    } catch (const NoDriverStarted& failure) {
        EXPECT_NE(std::string(failure.what()).find("ChromeDriver did not start Chrome"),
                  std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(standIn.requests(),
              std::vector<std::string>({"GET " + std::string(knownGood), "GET /driver.zip"}));
    EXPECT_NE(reported.find("moved aside"), std::string::npos) << reported;
    // The fetched driver stays in the cache although it did not serve either: only the first one
    // is moved aside.
    EXPECT_EQ(cacheEntries().size(), 2u) << "the fetched driver and the one moved aside";
}

TEST_F(DriverFetchTest, WithoutALengthTheProgressCountsMegabytes) {
    writeDriverZip("driver.zip", randomBytes(1024 * 1024));
    // Served this way the answer gives no length, so no percentage can be worked out: percent
    // stays -1 and the bytes are counted instead.
    standIn.writeKnownGood(chromeVersion, {platform}, "/unsized/driver.zip");
    auto fetch = settings();
    std::vector<DriverFetchProgress> counted;
    fetch.progress = [&counted](const DriverFetchProgress& progress) {
        if (progress.stage == DriverFetchProgress::Stage::fetching && progress.bytes > 0)
            counted.push_back(progress);
    };
    driverForChrome(chromeVersion, fetch, cancel);
    // A little over 1,000,000 bytes in steps of a tenth of a megabyte makes about ten reports;
    // five leaves room for larger steps.
    ASSERT_GE(counted.size(), 5u) << "a tenth of a megabyte at a time";
    for (std::size_t i = 0; i < counted.size(); ++i) {
        EXPECT_EQ(counted[i].percent, -1);
        if (i > 0) {
            EXPECT_GT(counted[i].bytes, counted[i - 1].bytes);
        }
    }
    // 1024 * 1024 random bytes are 1,048,576, more than one megabyte of 1,000,000. The text
    // therefore starts with "1.", which holds as long as the whole archive stays below two
    // megabytes.
    EXPECT_GT(counted.back().bytes, 1000 * 1000);
    const std::string text = statusText(counted.back());
    EXPECT_EQ(text.rfind("Fetching ChromeDriver 131.0.6778.204 \u2026 1.", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), " MB") << text;
}

TEST(DriverFetchProgressTest, TheStatusLineSaysWhatHappensNow) {
    using Stage = DriverFetchProgress::Stage;
    // The percentage is shown when it is known. At -1 the bytes are shown instead, in megabytes of
    // a million, so 3,240,000 gives 3.2 MB, and with no bytes yet there is no number at all. The
    // waiting text names only the major version.
    const std::vector<std::pair<DriverFetchProgress, std::string>> cases = {
        {{Stage::waitingForOtherFetch, chromeVersion, -1, 0, {}},
         "Another Corvath is fetching ChromeDriver 131 \u2026"},
        {{Stage::fetching, chromeVersion, 43, 0, {}},
         "Fetching ChromeDriver 131.0.6778.204 \u2026 43%"},
        {{Stage::fetching, chromeVersion, -1, 3'240'000, {}},
         "Fetching ChromeDriver 131.0.6778.204 \u2026 3.2 MB"},
        {{Stage::fetching, chromeVersion, -1, 0, {}},
         "Fetching ChromeDriver 131.0.6778.204 \u2026"},
        {{Stage::ready, chromeVersion, 100, 0, {}}, "Starting Chrome\u2026"},
    };
    for (const auto& [progress, expected] : cases)
        EXPECT_EQ(statusText(progress).substr(0, expected.size()), expected);
}

TEST_F(DriverFetchTest, TheSweepKeepsTheDriverInUseTheNewestOtherAndTheLatestSetAside) {
    const auto put = [this](const std::string& folder, const std::string& bytes) {
        writeProgram(cache() / folder / driverExecutableName(), bytes);
    };
    // Seven folders in all, of which three stay. The unfinished fetch goes, as do 128 and 129,
    // since 130 is the newest besides the one in use, and of the two set aside the one ending in
    // 1700000000. That makes the four log lines. 130 is created before 129, so the order of
    // creation does not give the right answer.
    put(".fetch-1234", randomBytes(1000));
    put("128.0.6613.137", "old");
    put("130.0.6723.116", "old");
    put("129.0.6668.100", "old");
    put("130.0.6723.116.broken-1700000000", "");
    put("131.0.6778.204.broken-1800000000", "");
    std::filesystem::create_directories(cache() / chromeVersion);
    std::filesystem::copy_file(CORVATH_VERSION_ONLY_DRIVER,
                               cachedDriverFile(cache(), chromeVersion));
    auto fetch = settings();
    // With fetching off the driver must come from the cache, which shows that the sweep runs on
    // such a start too and not only after a fetch.
    fetch.fetchAllowed = false;
    std::vector<std::string> logged;
    fetch.log = [&logged](const std::string& line) { logged.push_back(line); };

    EXPECT_FALSE(driverForChrome(chromeVersion, fetch, cancel).fetched);
    auto entries = cacheEntries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, std::vector<std::string>(
                           {"130.0.6723.116", chromeVersion, "131.0.6778.204.broken-1800000000"}));
    EXPECT_EQ(logged.size(), 4u) << "one line for each folder removed";
}

TEST_F(DriverFetchTest, WhileAnotherHoldsTheCacheItWaitsSaysSoAndLeavesItsFetchAlone) {
    std::filesystem::create_directories(cache() / ".fetch-live");
    const auto cached = cachedDriverFile(cache(), chromeVersion);
    std::filesystem::create_directories(cached.parent_path());
    std::filesystem::copy_file(CORVATH_VERSION_ONLY_DRIVER, cached);
    // Held in an optional so that the test can let go of the lock in the middle, with reset(). It
    // is the same ".lock" file that cacheEntries() leaves out.
    std::optional<corvath::os::FileLock> other(
        corvath::os::FileLock::acquire(cache() / ".lock", cancel));
    auto fetch = settings();
    std::promise<void> waiting;
    std::vector<DriverFetchProgress> told;
    fetch.progress = [&](const DriverFetchProgress& progress) {
        told.push_back(progress);
        // A promise takes a value only once and throws at a second one, so the waiting stage may
        // be told a single time however long the wait lasts.
        if (progress.stage == DriverFetchProgress::Stage::waitingForOtherFetch)
            waiting.set_value();
    };
    auto started = std::async(std::launch::async,
                              [&] { return driverForChrome(chromeVersion, fetch, cancel); });
    // From here on it is certain that the other thread has found the lock taken, so the check that
    // follows really looks at the folder during the wait.
    ASSERT_EQ(waiting.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(std::filesystem::exists(cache() / ".fetch-live"));
    other.reset();
    EXPECT_EQ(started.get().file, cached);
    EXPECT_FALSE(std::filesystem::exists(cache() / ".fetch-live"))
        << "once the holder is gone, what it left is a leftover";
    // Read only after get(), when the other thread is done with the list. The two are the wait and
    // the ready stage: once a wait was shown, the end of it is told as well, while a cached driver
    // found at once tells nothing.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told.back().stage, DriverFetchProgress::Stage::ready);
}

} // namespace
