// Starting, quitting and cancelling the browser, each with its own Chrome, and
// checking after each that no driver or browser process of ours is left.

#include "browser/BrowserLaunch.h"
#include "DriverDownloadsStandIn.h"
#include "LocalWebServer.h"
#include "browser/BrowserError.h"
#include "browser/ChromeVersion.h"
#include "os/Utf8Path.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBrowserLaunch.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>

using namespace corvath::browser;
using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

// A page whose Set-Cookie lets a test tell that the browser loaded it.
void servePlainPage(LocalWebServer& web) {
    // The route is registered before the server starts, so the page is there from the first
    // request on.
    web.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><p id='p'>ready</p></body></html>", "text/html");
    });
    web.start();
}

TEST(BrowserLaunchTest, FallsBackToTheFixedFolderWhenTheConfiguredDriverFails) {
    ChromeTestHome home;
    TempDir fixedFolder("corvath-drivers");
    const std::string version = fetch_version("");
    // The version becomes part of the driver's file name below, so the test cannot go on without
    // one.
    ASSERT_FALSE(version.empty());
    // The installed driver appears in the fixed folder under the name the search derives from the
    // Chrome version.
    std::filesystem::create_symlink(chromeDriverExecutable(),
                                    fixedFolder.path() / driverFileName(version));
    // A file that runs, starts a child and never serves WebDriver: the first
    // attempt starts it, and the fallback must take it down again.
    const auto notADriver = home.home() / "not-a-driver";
    // The shell leaves one sleep in the background and then turns into another, so ending only the
    // process that was started would leave the child running.
    writeProgram(notADriver, "#!/bin/sh\nsleep 300 &\nexec sleep 300\n");

    LocalWebServer web;
    servePlainPage(web);
    // Three ways to fail: a path that does not exist, a folder, which cannot be executed, and a
    // program that runs but never answers.
    const std::filesystem::path firstAttempts[] = {home.home() / "missing", home.home(),
                                                   notADriver};
    for (const auto& first : firstAttempts) {
        SCOPED_TRACE(first.string());
        auto candidates = driverCandidates(first, version, fixedFolder.path());
        ASSERT_GE(candidates.size(), 2u);
        candidates.resize(2); // not the PATH fallback: the fixed folder must do it
        // A fresh token and guard for each launch; the guard is declared second and so is
        // destroyed before its token.
        corvath::os::CancelToken cancel;
        LaunchGuard guard(cancel);
        auto options = testLaunchOptions(home);
        // The real driver in the fixed folder keeps the full limit.
        options.limitsOf[notADriver] = {3s, options.newSessionTimeout};
        auto session = launchBrowserFrom(candidates, options, guard);
        session->navigate(web.url("/"));
        EXPECT_EQ(session->findElement(Locator::id("p")).text(), "ready");
        session->quit();
        // Processes are found by the HOME entry in their environment, which also catches children
        // whose parent has already gone. Checking inside the loop ties a leftover to the attempt
        // that caused it.
        EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});
    }
}

TEST(BrowserLaunchTest, FailureOfTheLastAttemptPropagatesAndLeavesNothing) {
    ChromeTestHome home;
    corvath::os::CancelToken cancel;
    LaunchGuard guard(cancel);
    // The first candidate cannot be started at all; the second starts but exits at once without
    // serving.
    const std::vector<std::filesystem::path> candidates{home.home() / "missing", "/bin/true"};
    EXPECT_THROW(launchBrowserFrom(candidates, testLaunchOptions(home), guard), DriverStartError);
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});

    // A driver that starts but whose browser cannot: New Session fails.
    auto options = testLaunchOptions(home);
    // The driver itself is healthy and running when the session fails, so the launch has to end it
    // before reporting the failure.
    options.chromeBinary = (home.home() / "no-chrome-here").string();
    EXPECT_THROW(launchBrowserFrom({chromeDriverExecutable()}, options, guard), NoDriverStarted);
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});
}

// Points the temporary folder (TMPDIR) of this process, and so of every
// driver it starts, at a fresh empty folder while it lives. A short name:
// Chrome's socket path inside it is limited.
class OwnTemporaryFolder {
  public:
    // The variable is set in the constructor body, after both members exist, and must be in place
    // before the launch because a driver inherits its environment when it starts.
    OwnTemporaryFolder() : folder_("cv") { environment_.set("TMPDIR", folder_.path().string()); }
    std::vector<std::string> entries() const { return namesIn(folder_.path()); }

  private:
    // Declared before the environment so that it is destroyed after it: TMPDIR stops pointing here
    // before the folder is removed.
    TempDir folder_;
    ScopedEnvironment environment_;
};

TEST(BrowserLaunchTest, QuitLeavesNothingInTheTemporaryFolder) {
    ChromeTestHome home;
    LocalWebServer web;
    web.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "portal_session=secret; Path=/");
        res.set_content("<html><body><p id='p'>ready</p></body></html>", "text/html");
    });
    web.start();
    // Created after the home and the server, so whatever they set up earlier is not among the
    // entries counted below.
    OwnTemporaryFolder temporary;
    {
        // The inner block destroys the session, the guard and the token before the final checks
        // for leftovers.
        corvath::os::CancelToken cancel;
        LaunchGuard guard(cancel);
        auto session =
            launchBrowserFrom({chromeDriverExecutable()}, testLaunchOptions(home), guard);
        session->navigate(web.url("/"));
        ASSERT_EQ(session->findElement(Locator::id("p")).text(), "ready");
        // Chrome keeps its profile, with the cookie, in the launch's own folder.
        const auto entries = temporary.entries();
        // Fatal on a mismatch, because the next check indexes the first entry.
        ASSERT_EQ(entries.size(), 1u) << "one scratch folder for the launch";
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(std::getenv("TMPDIR")) /
                                                  entries[0] / "profile" / "Default"));

        // The window's shutdown cancels the token: the session's commands
        // stop, but the running session is no longer the guard's to kill, so
        // its driver is still there for Delete Session.
        cancel.cancel();
        // The session is cancelled but not yet closed, so the error is Cancelled and not
        // SessionClosedError.
        EXPECT_THROW(session->currentUrl(), corvath::os::Cancelled);
        EXPECT_FALSE(liveProcessesWithEnvironment(home.homeEntry()).empty());
        // Quitting must still work under a cancelled token; otherwise the driver and Chrome would
        // stay behind.
        session->quit();
    }
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});
    // Checked after the processes have ended, since a browser still running could write to its
    // profile again.
    EXPECT_EQ(temporary.entries(), std::vector<std::string>{});
}

// The fake driver's log lines, once `last` has been written (bounded wait).
std::vector<std::string> driverLog(const std::filesystem::path& file, const std::string& last) {
    // On timeout the lines read so far are returned rather than an error, and the caller's
    // comparison then shows what is missing.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::vector<std::string> lines;
    for (;;) {
        lines.clear();
        // The file is opened and read from the start on each round; while it does not exist yet,
        // the read simply yields no lines.
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if ((!lines.empty() && lines.back() == last) || std::chrono::steady_clock::now() > deadline)
            return lines;
        std::this_thread::sleep_for(20ms);
    }
}

TEST(BrowserLaunchTest, QuitDeletesTheSessionThenLetsTheDriverExitByItself) {
    ChromeTestHome home;
    const auto log = home.home() / "driver.log";
    auto options = testLaunchOptions(home);
    // The log path reaches the driver through its environment, and the test reads the same file
    // afterwards.
    options.driverEnvironment.emplace_back("FAKE_DRIVER_LOG", log.string());
    corvath::os::CancelToken cancel;
    LaunchGuard guard(cancel);
    auto session = launchBrowserFrom({CORVATH_FAKE_CHROMEDRIVER}, options, guard);
    cancel.cancel(); // as the window's shutdown does first
    session->quit();
    // The driver writes its last line while exiting, which may be after quit has returned, so the
    // log is polled for it.
    const auto lines = driverLog(log, "exited by itself");
    // The order matters: the session is deleted first, then the driver is asked to shut down. A
    // driver killed by a signal would not get to write the last line.
    const std::vector<std::string> ending{"DELETE /session/fake-session", "GET /shutdown",
                                          "exited by itself"};
    // Guards the iterator arithmetic below. Earlier requests may precede these three lines, so
    // only the tail is compared.
    ASSERT_GE(lines.size(), ending.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), ending);
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});
}

TEST(BrowserLaunchTest, EveryFailedDriverIsReportedAndTheFinalMessageNamesTheSearch) {
    ChromeTestHome home;
    TempDir fixedFolder("corvath-drivers");
    auto options = testLaunchOptions(home);
    options.driverEnvironment.emplace_back("FAKE_DRIVER_MODE", "silent");
    // The silent driver is given two seconds to open a session, which keeps the expected failure
    // short.
    options.newSessionTimeout = 2s;
    std::vector<std::string> reported;
    options.diagnostics = [&reported](const std::string& line) { reported.push_back(line); };
    // No driver of this version is needed: the fixed folder is new and empty, so the last
    // candidate fails because its file is absent.
    const std::string version = "120.0.6099.130";
    const std::vector<std::filesystem::path> candidates{
        home.home() / "missing", CORVATH_FAKE_CHROMEDRIVER,
        fixedFolder.path() / driverFileName(version)};
    corvath::os::CancelToken cancel;
    LaunchGuard guard(cancel);
    const std::string note = "Chrome version found: " + version +
                             "; driver file looked for: " + driverFileName(version) + ".";
    try {
        launchBrowserFrom(candidates, options, guard, note);
        FAIL() << "no candidate can work";
    } catch (const NoDriverStarted& failure) {
        const std::string text = failure.what();
        // The final error must name every path tried, not just the one that failed last.
        for (const auto& candidate : candidates)
            EXPECT_NE(text.find(candidate.string()), std::string::npos) << text;
        EXPECT_NE(text.find(note), std::string::npos) << text;
    }
    // One report per candidate, in the order tried. The size is checked first because the loop
    // indexes both lists together.
    ASSERT_EQ(reported.size(), candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
        EXPECT_NE(reported[i].find(candidates[i].string()), std::string::npos) << reported[i];
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});
}

TEST(BrowserLaunchTest, ADriverThatNeverOpensTheBrowserGivesWayToTheNext) {
    ChromeTestHome home;
    auto options = testLaunchOptions(home);
    // Only the fake reads it; the real driver next in line ignores it.
    options.driverEnvironment.emplace_back("FAKE_DRIVER_MODE", "silent");
    // The real driver keeps the full limit: a busy machine can take long to
    // open its Chrome.
    options.limitsOf[CORVATH_FAKE_CHROMEDRIVER] = {options.driverStartTimeout, 2s};
    // The failure of the first driver is expected here, so its report is discarded.
    options.diagnostics = [](const std::string&) {};
    corvath::os::CancelToken cancel;
    LaunchGuard guard(cancel);
    auto session =
        launchBrowserFrom({CORVATH_FAKE_CHROMEDRIVER, chromeDriverExecutable()}, options, guard);
    // No page is served in this test; any address returned shows that the second driver has a
    // working session.
    EXPECT_FALSE(session->currentUrl().empty());
    session->quit();
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});
}

TEST(BrowserLaunchTest, QuitFromAnotherThreadEndsAnOperationUnderWay) {
    ChromeTestHome home;
    LocalWebServer web;
    servePlainPage(web);
    corvath::os::CancelToken cancel;
    LaunchGuard guard(cancel);
    auto session = launchBrowserFrom({chromeDriverExecutable()}, testLaunchOptions(home), guard);
    session->navigate(web.url("/"));

    std::atomic<bool> started{false};
    auto worker = std::async(std::launch::async, [&] {
        // Set before the wait begins, so it proves only that the thread runs. The pause further
        // down gives the call time to get under way.
        started = true;
        // Would poll for a minute; the quit must end it.
        session->waitForXPath("//div[@id='never']", 60s);
    });
    const auto startDeadline = std::chrono::steady_clock::now() + 10s;
    while (!started && std::chrono::steady_clock::now() < startDeadline)
        std::this_thread::yield();
    ASSERT_TRUE(started) << "the worker thread did not start within 10 s";
    std::this_thread::sleep_for(300ms);

    // Two closers at once, as when the window closes while the program ends.
    auto secondQuit = std::async(std::launch::async, [&] { session->quit(); });
    session->quit();
    // Rethrows whatever the second quit may have thrown, so both closers must succeed.
    secondQuit.get();

    // Thirty seconds is well below the operation's own sixty, so an end within it comes from the
    // quit and not from the wait running out.
    ASSERT_EQ(worker.wait_for(30s), std::future_status::ready) << "the operation hangs";
    // get() rethrows the worker's exception, which must say that the session was closed, not that
    // the element was not found.
    EXPECT_THROW(worker.get(), SessionClosedError);
    EXPECT_TRUE(session->isClosed());
    EXPECT_THROW(session->currentUrl(), SessionClosedError);
    EXPECT_THROW(session->findElement(Locator::id("p")), SessionClosedError);
    // Quitting a closed session again does nothing and does not throw, unlike the commands above.
    EXPECT_NO_THROW(session->quit());
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});
}

// Which stage of the launch is under way when cancel() comes.
enum class Stage { BeforeLaunch, DriverRunning, BrowserRunning };

const char* stageName(Stage stage) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // stage added later.
    switch (stage) {
    case Stage::BeforeLaunch:
        return "BeforeLaunch";
    case Stage::DriverRunning:
        return "DriverRunning";
    case Stage::BrowserRunning:
        return "BrowserRunning";
    }
    return "";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Stage. Failures then show the stage's name instead of its raw bytes.
void PrintTo(Stage stage, std::ostream* out) {
    *out << stageName(stage);
}

class CancelLaunchTest : public ::testing::TestWithParam<Stage> {};

TEST_P(CancelLaunchTest, CancelEndsEverythingAndTheLaunchFails) {
    ChromeTestHome home;
    corvath::os::CancelToken cancel;
    LaunchGuard guard(cancel);
    // With the token already cancelled, the launch must fail even though its only candidate would
    // work.
    if (GetParam() == Stage::BeforeLaunch)
        cancel.cancel();

    // The launch blocks until the browser is ready, so it runs on its own thread while this one
    // watches the processes and cancels.
    auto launch = std::async(std::launch::async, [&] {
        return launchBrowserFrom({chromeDriverExecutable()}, testLaunchOptions(home), guard);
    });
    if (GetParam() != Stage::BeforeLaunch) {
        // Chrome's processes carry the same HOME as the driver: two or more
        // processes mean Chrome is starting.
        const size_t wanted = GetParam() == Stage::DriverRunning ? 1 : 2;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // Polling every 5 ms keeps the cancel close to the moment the stage is reached; the launch
        // may still have moved on a little by then.
        while (liveProcessesWithEnvironment(home.homeEntry()).size() < wanted &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_GE(liveProcessesWithEnvironment(home.homeEntry()).size(), wanted)
            << "the launch did not reach the stage " << stageName(GetParam()) << " within 20 s";
        cancel.cancel();
    }
    ASSERT_EQ(launch.wait_for(30s), std::future_status::ready) << "the launch hangs";
    // Cancelling has its own exception, so it is not mistaken for a driver that could not start.
    EXPECT_THROW(launch.get(), LaunchCancelled);
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Stages, CancelLaunchTest,
                         ::testing::Values(Stage::BeforeLaunch, Stage::DriverRunning,
                                           Stage::BrowserRunning),
                         [](const auto& instance) { return stageName(instance.param); });

} // namespace

namespace {

TEST(BrowserLaunchTest, ADownloadFolderWithANonAsciiNameGetsTheDownloads) {
    ChromeTestHome home;
    LocalWebServer web;
    web.server().Get("/report", [](const httplib::Request&, httplib::Response& res) {
        // Marking the response as an attachment makes Chrome save it instead of showing it in its
        // viewer.
        res.set_header("Content-Disposition", "attachment; filename=\"report.pdf\"");
        res.set_content("%PDF-1.4 report", "application/pdf");
    });
    web.start();
    auto options = testLaunchOptions(home);
    // The name mixes Latin letters with umlauts, a blank and Devanagari, and the folder is
    // deliberately not created here.
    options.downloadFolder = home.downloadFolder() / "Überträge ठीक";
    corvath::os::CancelToken cancel;
    LaunchGuard guard(cancel);
    auto session = launchBrowserFrom({chromeDriverExecutable()}, options, guard);
    // The launch makes the folder: nothing else on the way to Chrome does.
    EXPECT_TRUE(std::filesystem::is_directory(options.downloadFolder));
    session->navigate(web.url("/report"));
    const auto file = options.downloadFolder / "report.pdf";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Existence is tested first because file_size throws for a missing file. A size above zero is
    // awaited since the name can appear before the content.
    while (!(std::filesystem::exists(file) && std::filesystem::file_size(file) > 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(std::filesystem::exists(file)) << "the download into " << file << " within 20 s";
    session->quit();
}

TEST(BrowserLaunchTest, ADownloadFolderThatIsNotUtf8IsRefusedBeforeAnythingStarts) {
    ChromeTestHome home;
    auto options = testLaunchOptions(home);
    // E9 opens a three-byte sequence in UTF-8, and nothing follows it here, so the path has no
    // valid UTF-8 form.
    options.downloadFolder = home.downloadFolder() / "Caf\xE9";
    corvath::os::CancelToken cancel;
    LaunchGuard guard(cancel);
    try {
        launchBrowserFrom({chromeDriverExecutable()}, options, guard);
        FAIL() << "a Latin-1 byte in the download folder";
    } catch (const corvath::os::UnrepresentablePath& failure) {
        // The message must spell the byte as a backslash, x and two hex digits, which keeps the
        // text itself printable.
        EXPECT_NE(std::string(failure.what()).find("Caf\\xE9"), std::string::npos)
            << failure.what();
    }
    // Listed at once rather than after a grace period, which could hide a process that had started
    // and was just ending.
    EXPECT_EQ(liveProcessesWithEnvironment(home.homeEntry()), std::vector<int>{});
}

// A configured driver of another Chrome version, none in the fixed folder:
// the launch fetches the installed ChromeDriver, zipped as Chrome for Testing
// ships it, from the stand-in, and the next launch takes it from the cache
// without asking.
TEST(BrowserLaunchTest, AWrongDriverGivesWayToAFetchedOneThatTheNextLaunchTakesFromTheCache) {
    ChromeTestHome home;
    DriverDownloadsStandIn standIn;
    TempDir data("corvath-data");
    TempDir fixedFolder("corvath-drivers");
    const std::string version = fetch_version("");
    ASSERT_FALSE(version.empty());
    const auto zip = standIn.folder() / "chromedriver-linux64.zip";
    const std::string driverBytes = fileBytes(std::filesystem::canonical(chromeDriverExecutable()));
    // The driver sits in a subfolder beside another file, so unpacking has to pick the right entry
    // instead of taking the archive as a single file.
    writeZip(zip, {{"chromedriver-linux64/chromedriver", driverBytes},
                   {"chromedriver-linux64/LICENSE.chromedriver", "Copyright"}});
    // The index names the installed Chrome's version and gives the path of the zip written above
    // for linux64.
    standIn.writeKnownGood(version, {"linux64"}, "/chromedriver-linux64.zip");
    const auto wrongDriver = home.home() / "chromedriver";
    // This program prints a version line and exits, so it can never serve a session.
    writeProgram(wrongDriver,
                 "#!/bin/sh\necho 'ChromeDriver 120.0.6099.130 (0-refs/heads/main)'\n");

    LocalWebServer web;
    servePlainPage(web);
    auto options = testLaunchOptions(home);
    options.diagnostics = [](const std::string&) {};
    // The cache lies in a folder of the test's own and starts out empty, so the first launch
    // cannot find a driver there.
    options.driverFetch.cacheFolder = data.path() / "drivers";
    options.driverFetch.indexAddress = standIn.address();
    options.driverFetch.caFile = standIn.caFile().string();
    std::vector<int> percents;
    options.driverFetch.progress = [&percents](const DriverFetchProgress& progress) {
        percents.push_back(progress.percent);
    };
    const std::vector<std::filesystem::path> candidates{wrongDriver, fixedFolder.path() /
                                                                         driverFileName(version)};
    // Both launches share the candidates, the options and the cache folder; only the token and the
    // guard are new. What differs the second time is therefore the content of the cache.
    const auto launch = [&] {
        corvath::os::CancelToken cancel;
        LaunchGuard guard(cancel);
        const auto started = std::chrono::steady_clock::now();
        // The empty fourth argument is the search note. The version comes last and tells the
        // launch which driver to fetch.
        auto session = launchBrowserFrom(candidates, options, guard, {}, version);
        // The clock stops before the page is loaded, so the time covers the launch alone.
        const auto took = std::chrono::steady_clock::now() - started;
        session->navigate(web.url("/"));
        EXPECT_EQ(session->findElement(Locator::id("p")).text(), "ready");
        session->quit();
        EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<int>{});
        return std::chrono::duration<double>(took).count();
    };

    const double fetching = launch();
    const auto cached = cachedDriverFile(data.path() / "drivers", version);
    EXPECT_TRUE(std::filesystem::is_regular_file(cached));
    // Exactly two requests in this order: the index first, then the zip it points to.
    EXPECT_EQ(standIn.requests(),
              std::vector<std::string>({"GET /known-good-versions-with-downloads.json",
                                        "GET /chromedriver-linux64.zip"}));
    // Fatal when empty, because back() on an empty vector is undefined.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);

    const double fromCache = launch();
    EXPECT_EQ(standIn.requests().size(), 2u) << "the cached driver needs no request";
    // The times are printed and not checked, since they depend on the machine.
    std::cout << "Launch with the fetch: " << fetching << " s; from the cache: " << fromCache
              << " s; zip " << std::filesystem::file_size(zip) << " bytes, driver "
              << std::filesystem::file_size(cached) << " bytes" << std::endl;
}

TEST(BrowserLaunchTest, WithFetchingOffTheMessageSaysWhereToPutTheDriver) {
    ChromeTestHome home;
    TempDir data("corvath-data");
    auto options = testLaunchOptions(home);
    options.diagnostics = [](const std::string&) {};
    options.driverFetch.cacheFolder = data.path() / "drivers";
    options.driverFetch.fetchAllowed = false;
    // The address stays on this machine, so even an attempted fetch would not reach an outside
    // server.
    options.driverFetch.indexAddress = "https://localhost:1";
    const std::string version = "131.0.6778.204";
    corvath::os::CancelToken cancel;
    LaunchGuard guard(cancel);
    try {
        launchBrowserFrom({home.home() / "missing"}, options, guard, {}, version);
        FAIL() << "no driver can work";
    } catch (const NoDriverStarted& failure) {
        const std::string text = failure.what();
        // The message must give the reader a way forward: the path tried, the cache path where a
        // driver can be placed, the fact that fetching is off and the setting that names a driver.
        for (const std::string& part :
             {(home.home() / "missing").string(),
              cachedDriverFile(data.path() / "drivers", version).string(),
              std::string("Fetching drivers is off"), std::string("CHROME_DRIVER_PATH")})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
}

} // namespace
