// Starting, quitting and cancelling the browser, each with its own Chrome, and
// checking after each that no driver or browser process of ours is left.

#include "browser/BrowserLaunch.h"
#include "BrowserProcesses.h"
#include "LocalWebServer.h"
#include "tests/support/TempDir.h"
#include "browser/BrowserError.h"
#include "browser/ChromeVersion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

using namespace corvath::browser;
using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

// A page whose Set-Cookie lets a test tell that the browser loaded it.
void servePlainPage(LocalWebServer& web) {
    web.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><p id='p'>ready</p></body></html>", "text/html");
    });
    web.start();
}

TEST(BrowserLaunchTest, FallsBackToTheFixedFolderWhenTheConfiguredDriverFails) {
    BrowserHome home;
    TempDir fixedFolder("corvath-drivers");
    const std::string version = fetch_version();
    ASSERT_FALSE(version.empty());
    std::filesystem::create_symlink(chromeDriverExecutable(),
                                    fixedFolder.path() / driverFileName(version));
    // A file that runs, starts a child and never serves WebDriver: the first
    // attempt starts it, and the fallback must take it down again.
    const auto notADriver = home.home() / "not-a-driver";
    {
        std::ofstream script(notADriver);
        script << "#!/bin/sh\nsleep 300 &\nexec sleep 300\n";
    }
    std::filesystem::permissions(notADriver, std::filesystem::perms::owner_all);

    LocalWebServer web;
    servePlainPage(web);
    const std::filesystem::path firstAttempts[] = {home.home() / "missing", home.home(),
                                                   notADriver};
    for (const auto& first : firstAttempts) {
        SCOPED_TRACE(first.string());
        auto candidates = driverCandidates(first, version, fixedFolder.path());
        ASSERT_GE(candidates.size(), 2u);
        candidates.resize(2); // not the PATH fallback: the fixed folder must do it
        LaunchGuard guard;
        auto options = home.options();
        options.driverStartTimeout = 3s;
        auto session = launchBrowserFrom(candidates, options, guard);
        session->navigate(web.url("/"));
        EXPECT_EQ(session->findElement(Locator::id("p")).text(), "ready");
        session->quit();
        EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<long>{});
    }
}

TEST(BrowserLaunchTest, FailureOfTheLastAttemptPropagatesAndLeavesNothing) {
    BrowserHome home;
    LaunchGuard guard;
    const std::vector<std::filesystem::path> candidates{home.home() / "missing", "/bin/true"};
    EXPECT_THROW(launchBrowserFrom(candidates, home.options(), guard), DriverStartError);
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<long>{});

    // A driver that starts but whose browser cannot: New Session fails.
    auto options = home.options();
    options.chromeBinary = (home.home() / "no-chrome-here").string();
    EXPECT_THROW(launchBrowserFrom({chromeDriverExecutable()}, options, guard), WebDriverError);
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<long>{});
}

TEST(BrowserLaunchTest, QuitFromAnotherThreadEndsAnOperationUnderWay) {
    BrowserHome home;
    LocalWebServer web;
    servePlainPage(web);
    LaunchGuard guard;
    auto session = launchBrowserFrom({chromeDriverExecutable()}, home.options(), guard);
    session->navigate(web.url("/"));

    std::atomic<bool> started{false};
    auto worker = std::async(std::launch::async, [&] {
        started = true;
        // Would poll for a minute; the quit must end it.
        session->waitForXPath("//div[@id='never']", 60s);
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(300ms);

    // Two closers at once, as when the window closes while the program ends.
    auto secondQuit = std::async(std::launch::async, [&] { session->quit(); });
    session->quit();
    secondQuit.get();

    ASSERT_EQ(worker.wait_for(30s), std::future_status::ready) << "the operation hangs";
    EXPECT_THROW(worker.get(), SessionClosedError);
    EXPECT_TRUE(session->isClosed());
    EXPECT_THROW(session->currentUrl(), SessionClosedError);
    EXPECT_THROW(session->findElement(Locator::id("p")), SessionClosedError);
    EXPECT_NO_THROW(session->quit());
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<long>{});
}

// Which stage of the launch is under way when cancel() comes.
enum class Stage { BeforeLaunch, DriverRunning, BrowserRunning };

const char* stageName(Stage stage) {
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

void PrintTo(Stage stage, std::ostream* out) {
    *out << stageName(stage);
}

class CancelLaunchTest : public ::testing::TestWithParam<Stage> {};

TEST_P(CancelLaunchTest, CancelEndsEverythingAndTheLaunchFails) {
    BrowserHome home;
    LaunchGuard guard;
    if (GetParam() == Stage::BeforeLaunch)
        guard.cancel();

    auto launch = std::async(std::launch::async, [&] {
        return launchBrowserFrom({chromeDriverExecutable()}, home.options(), guard);
    });
    if (GetParam() != Stage::BeforeLaunch) {
        // Chrome's processes carry the same HOME as the driver: two or more
        // processes mean Chrome is starting.
        const size_t wanted = GetParam() == Stage::DriverRunning ? 1 : 2;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (liveProcessesWithEnvironment(home.homeEntry()).size() < wanted &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        guard.cancel();
    }
    ASSERT_EQ(launch.wait_for(30s), std::future_status::ready) << "the launch hangs";
    EXPECT_THROW(launch.get(), LaunchCancelled);
    EXPECT_EQ(processesLeftBehind(home.homeEntry()), std::vector<long>{});
}

INSTANTIATE_TEST_SUITE_P(Stages, CancelLaunchTest,
                         ::testing::Values(Stage::BeforeLaunch, Stage::DriverRunning,
                                           Stage::BrowserRunning),
                         [](const auto& info) { return stageName(info.param); });

} // namespace
