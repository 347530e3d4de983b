// The driver cache and the fetch from Chrome for Testing, against the local
// stand-in of its download host, on Linux and under wine. The "driver" is a
// small program that answers --version as ChromeDriver does.

#include "browser/DriverFetch.h"
#include "DriverDownloadsStandIn.h"
#include "browser/DriverFetchError.h"
#include "os/CancelToken.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#ifndef _WIN32
#include "tests/support/SmallMount.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <random>
#include <thread>

using namespace corvath::browser;
using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

constexpr const char* chromeVersion = "131.0.6778.204";
constexpr const char* knownGood = "/known-good-versions-with-downloads.json";
constexpr const char* latestPatch = "/latest-patch-versions-per-build-with-downloads.json";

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
    std::filesystem::path cache() const { return data.path() / "drivers"; }

    // What the cache holds besides its lock file.
    std::vector<std::string> cacheEntries() const {
        std::vector<std::string> names;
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
    const std::string platform = driverPlatforms().front();
    const std::string driverBytes = fileBytes(CORVATH_VERSION_ONLY_DRIVER);
};

TEST_F(DriverFetchTest, FetchesChecksAndCachesTheDriverThenTakesItFromTheCacheWithoutARequest) {
    writeDriverZip();
    standIn.writeKnownGood(chromeVersion, {"mac-arm64", platform}, "/driver.zip");
    auto fetch = settings();
    std::vector<DriverFetchProgress> told;
    fetch.progress = [&told](const DriverFetchProgress& progress) { told.push_back(progress); };

    const auto driver = driverForChrome(chromeVersion, fetch, cancel);
    EXPECT_EQ(driver, cache() / chromeVersion / driverExecutableName());
    EXPECT_EQ(checkedDriverVersion(driver, chromeVersion), chromeVersion);
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{chromeVersion}) << "no unfinished folder";
    EXPECT_EQ(std::vector<std::string>({"GET " + std::string(knownGood), "GET /driver.zip"}),
              standIn.requests());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front().percent, 0);
    EXPECT_EQ(told.back().percent, 100);
    EXPECT_EQ(told.back().version, chromeVersion);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end(),
                               [](const auto& a, const auto& b) { return a.percent < b.percent; }));

    EXPECT_EQ(driverForChrome(chromeVersion, fetch, cancel), driver);
    EXPECT_EQ(standIn.requests().size(), 2u) << "the second start asks for nothing";
}

TEST_F(DriverFetchTest, TakesTheLatestPatchOfTheBuildWhenTheExactVersionIsNotListed) {
    writeDriverZip();
    standIn.writeKnownGood("131.0.6778.100", {platform}, "/other.zip");
    standIn.writeLatestPatch("131.0.6778", chromeVersion, {platform}, "/driver.zip");
    const std::string newerChrome = "131.0.6778.300";

    const auto driver = driverForChrome(newerChrome, settings(), cancel);
    EXPECT_EQ(driver, cache() / chromeVersion / driverExecutableName());
    EXPECT_EQ(standIn.requests(),
              std::vector<std::string>({"GET " + std::string(knownGood),
                                        "GET " + std::string(latestPatch), "GET /driver.zip"}));
    // The cache serves Chrome's next patch, and its next build, of the same major.
    EXPECT_EQ(findCachedDriver(cache(), "131.0.6778.400"), driver);
    EXPECT_EQ(findCachedDriver(cache(), "131.0.6800.10"), driver);
    EXPECT_EQ(findCachedDriver(cache(), "132.0.6834.6"), std::nullopt);
}

struct BadAnswer {
    const char* what;
    // Sets the stand-in up; returns the address to fetch from when not its own.
    std::function<std::string()> arrange;
    const char* expected;
};

class DriverFetchBadAnswers : public DriverFetchTest {
  public:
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
            EXPECT_NE(text.find(cache().string()), std::string::npos) << text;
            EXPECT_NE(text.find(fetch.indexAddress), std::string::npos) << text;
        }
        EXPECT_EQ(cacheEntries(), std::vector<std::string>{}) << "nothing half-written stays";
    }
};

TEST_F(DriverFetchBadAnswers, EachEndsInItsOwnMessageAndLeavesTheCacheEmpty) {
    const auto listed = [this](const std::string& path) {
        standIn.writeKnownGood(chromeVersion, {platform}, path);
    };
    const std::vector<BadAnswer> answers = {
        {"the host does not answer", [&] { return std::string("https://localhost:1"); },
         "could not be read"},
        {"no index there", [&] { return std::string(); }, "answered HTTP 404"},
        {"the index is not JSON",
         [&] {
             standIn.writeFile("known-good-versions-with-downloads.json", "<html>busy</html>");
             return std::string();
         },
         "did not answer JSON"},
        {"neither index lists the version",
         [&] {
             standIn.writeKnownGood("120.0.6099.130", {"linux64", "win64"}, "/driver.zip");
             standIn.writeLatestPatch("120.0.6099", "120.0.6099.130", {"linux64", "win64"},
                                      "/driver.zip");
             return std::string();
         },
         "lists Chrome 131.0.6778.204 or its build 131.0.6778"},
        {"no driver for this platform",
         [&] {
             standIn.writeKnownGood(chromeVersion, {"mac-arm64", "mac-x64"}, "/driver.zip");
             return std::string();
         },
         "has no ChromeDriver 131.0.6778.204 for"},
        {"the archive is cut short",
         [&] {
             writeDriverZip();
             const auto zip = standIn.folder() / "driver.zip";
             std::filesystem::resize_file(zip, std::filesystem::file_size(zip) / 2);
             listed("/driver.zip");
             return std::string();
         },
         "not a whole zip archive"},
        {"the connection drops mid-archive",
         [&] {
             writeDriverZip();
             listed("/cut/driver.zip");
             return std::string();
         },
         "could not be read"},
        {"the archive is damaged",
         [&] {
             writeDriverZip();
             const auto zip = standIn.folder() / "driver.zip";
             std::string bytes = fileBytes(zip);
             // Inside the driver's compressed data, which comes first.
             for (std::size_t i = 200; i < 260; ++i)
                 bytes[i] = static_cast<char>(~bytes[i]);
             writeBytes(zip, bytes);
             listed("/driver.zip");
             return std::string();
         },
         "the download is damaged"},
        {"the archive holds no driver",
         [&] {
             writeZip(standIn.folder() / "driver.zip", {{"chromedriver/LICENSE", "text"}});
             listed("/driver.zip");
             return std::string();
         },
         "holds no chromedriver"},
        {"an entry climbs out of the folder",
         [&] {
             writeZip(standIn.folder() / "driver.zip",
                      {{"x/../../" + driverExecutableName(), "evil"}});
             listed("/driver.zip");
             return std::string();
         },
         "holds a path that leaves its folder"},
        {"an entry has an absolute path",
         [&] {
             writeZip(standIn.folder() / "driver.zip",
                      {{"/tmp/" + driverExecutableName(), "evil"}});
             listed("/driver.zip");
             return std::string();
         },
         "holds a path that leaves its folder"},
        {"the driver does not start",
         [&] {
             writeZip(standIn.folder() / "driver.zip",
                      {{"chromedriver-" + platform + "/" + driverExecutableName(),
                        "not a program at all\n"}});
             listed("/driver.zip");
             return std::string();
         },
         "the driver does not start"},
    };
    for (const auto& answer : answers) {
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
    environment.set("FAKE_CHROMEDRIVER_VERSION", "120.0.6099.130");
    try {
        driverForChrome(chromeVersion, settings(), cancel);
        FAIL() << "a driver of Chrome 120 passed for 131";
    } catch (const DriverFetchError& failure) {
        EXPECT_NE(std::string(failure.what()).find("reports version 120.0.6099.130"),
                  std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
}

TEST_F(DriverFetchTest, WithFetchingOffOnlyTheCacheIsLookedIn) {
    writeDriverZip();
    standIn.writeKnownGood(chromeVersion, {platform}, "/driver.zip");
    auto fetch = settings();
    fetch.fetchAllowed = false;
    try {
        driverForChrome(chromeVersion, fetch, cancel);
        FAIL() << "fetched although fetching is off";
    } catch (const DriverFetchError& failure) {
        EXPECT_NE(std::string(failure.what()).find("fetching drivers is off"), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(standIn.requests(), std::vector<std::string>{});

    // A driver put there by hand is taken.
    const auto byHand = cachedDriverFile(cache(), chromeVersion);
    std::filesystem::create_directories(byHand.parent_path());
    std::filesystem::copy_file(CORVATH_VERSION_ONLY_DRIVER, byHand);
    EXPECT_EQ(driverForChrome(chromeVersion, fetch, cancel), byHand);
}

TEST_F(DriverFetchTest, TwoStartsAtOnceFetchOnce) {
    // Slow enough that the second start surely comes while the first fetches.
    writeDriverZip("driver.zip", randomBytes(256 * 1024));
    standIn.writeKnownGood(chromeVersion, {platform}, "/slow/driver.zip");
    const auto fetchOnce = [this] { return driverForChrome(chromeVersion, settings(), cancel); };
    auto first = std::async(std::launch::async, fetchOnce);
    auto second = std::async(std::launch::async, fetchOnce);
    const auto one = first.get();
    EXPECT_EQ(second.get(), one);
    const auto requests = standIn.requests();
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
    std::atomic<bool> downloading = false;
    fetch.progress = [&downloading](const DriverFetchProgress& progress) {
        if (progress.percent > 0)
            downloading = true;
    };
    auto fetching =
        std::async(std::launch::async, [&] { driverForChrome(chromeVersion, fetch, cancel); });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!downloading && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(downloading);
    const auto cancelled = std::chrono::steady_clock::now();
    cancel.cancel();
    EXPECT_THROW(fetching.get(), corvath::os::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 5s);
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
}

#ifndef _WIN32
TEST_F(DriverFetchTest, AFullDiskIsNamedAndLeavesNothing) {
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
    }
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
}
#endif

} // namespace
