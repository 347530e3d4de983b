// Two clients' sessions side by side in one process, against one local
// portal: two browsers, two download folders, both signed in through the
// captcha hand-off and running a one-month job at the same time.
#include "jobs/ClientSession.h"
#include "tests/jobs/GstrRunTestBench.h"
#include "tests/support/ProcessMarker.h"

#include <atomic>

namespace corvath::testing {
namespace {

using nlohmann::json;

// The `ordinal`-th "captcha answer: NNNNNN" line of the portal (1 for the
// first), waiting up to 20 s.
std::string captchaAnswer(const LocalPortalProcess& portal, std::size_t ordinal) {
    const std::string prefix = "captcha answer: ";
    std::string answer;
    const bool printed = pollUntil(std::chrono::seconds(20), std::chrono::milliseconds(50), [&] {
        std::size_t seen = 0;
        for (const auto& line : portal.outputLines())
            if (line.rfind(prefix, 0) == 0 && ++seen == ordinal)
                answer = line.substr(prefix.size());
        return !answer.empty();
    });
    if (!printed)
        throw std::runtime_error("the portal printed no captcha answer " + std::to_string(ordinal));
    return answer;
}

// The window's side of the captcha panel, without a window.
class NoWindow : public jobs::CaptchaView {
  public:
    void replacePicture(const jobs::PngBytes&) override { ++pictures; }
    void clearAnswer() override {}
    void closeCaptchaWindow() override { closed = true; }
    std::atomic<int> pictures{0};
    std::atomic<bool> closed{false};
};

// One client of the sitting: its own profile folder, data folder, status and
// workers around a ClientSession.
class Client {
  public:
    Client(const LocalPortalProcess& portal, const std::string& month)
        : home(portal.caFile()), dataFolder(home.home() / "Torvane") {
        jobs::ClientLogin login{"demo_user", "Secret#2024", {}};
        login.request.module_type = "gstr3b";
        login.request.financial_year = "2023-24";
        login.request.period = month;

        jobs::SessionParts parts;
        parts.startBrowser = [](const browser::LaunchOptions& options,
                                browser::LaunchGuard& guard) {
            return browser::launchBrowserFrom({chromeDriverExecutable()}, options, guard);
        };
        parts.launch = testLaunchOptions(home, downloadFolder());
        parts.hosts.services = portal.servicesHost();
        parts.hosts.returns = portal.returnsHost();
        parts.hosts.gstr2b = portal.gstr2bHost();
        parts.hosts.caFile = portal.caFile().string();
        parts.folders = {dataFolder / "GSTR1_PDF", downloadFolder(), dataFolder / "DRC03_PDF"};
        parts.status = &status;
        parts.startWorker = [this](const std::string&, std::function<void()> body) {
            workers.emplace_back([this, body = std::move(body)] {
                try {
                    body();
                    finished = "returned";
                } catch (const jobs::Cancelled&) {
                    finished = "cancelled";
                } catch (const std::exception& failure) {
                    finished = std::string("failed: ") + failure.what();
                }
            });
        };
        parts.apiLines = [this](std::string_view line) { status.print(std::string(line)); };
        session = std::make_unique<jobs::ClientSession>(std::move(login), std::move(parts));
        status.onClose = [this] { session->close(); };
    }
    ~Client() {
        session->close();
        for (auto& worker : workers)
            if (worker.joinable())
                worker.join();
    }

    std::filesystem::path downloadFolder() const { return dataFolder / "GSTR3B_PDF"; }

    ChromeTestHome home;
    std::filesystem::path dataFolder;
    RecordingStatus status;
    std::vector<std::thread> workers;
    std::string finished;
    NoWindow window;
    std::unique_ptr<jobs::ClientSession> session;
};

TEST(ClientSession, TwoClientsAtOnceEachGetExactlyTheirOwnFileAndLeaveNothingAfterTheClose) {
    ProcessMarker marker;
    // Both copies slow enough that the two runs overlap for certain.
    const json returns = {
        {"012024", {{"users", filed3b()}, {"download", {{"delay_ms", 2000}}}}},
        {"022024", {{"users", filed3b()}, {"download", {{"delay_ms", 2000}}}}},
    };
    LocalPortalProcess portal(runScenario({"2023-24"}, returns));
    {
        Client january(portal, "january");
        Client february(portal, "february");

        // The captcha pictures are asked for one after the other, so the
        // portal's answers come in that order.
        january.session->openSignInPage();
        const auto firstPicture = january.session->captchaPicture([](auto png) { return png; });
        const std::string januaryAnswer = captchaAnswer(portal, 1);
        february.session->openSignInPage();
        const auto secondPicture = february.session->captchaPicture([](auto png) { return png; });
        const std::string februaryAnswer = captchaAnswer(portal, 2);
        EXPECT_FALSE(firstPicture.empty());
        EXPECT_FALSE(secondPicture.empty());

        // Both answers at once: each sign-in opens its dashboard and starts
        // its job on a worker of its own client.
        jobs::SignInOutcome januaryOutcome{}, februaryOutcome{};
        std::thread januarySubmission([&] {
            januaryOutcome = january.session->submitCaptcha(januaryAnswer, january.window);
        });
        std::thread februarySubmission([&] {
            februaryOutcome = february.session->submitCaptcha(februaryAnswer, february.window);
        });
        januarySubmission.join();
        februarySubmission.join();
        ASSERT_EQ(januaryOutcome, jobs::SignInOutcome::SignedIn) << eventsText(january.status);
        ASSERT_EQ(februaryOutcome, jobs::SignInOutcome::SignedIn) << eventsText(february.status);
        EXPECT_TRUE(january.window.closed);
        EXPECT_TRUE(february.window.closed);

        for (Client* client : {&january, &february}) {
            EXPECT_TRUE(eventuallyTrue([&] { return client->status.has("close"); },
                                       std::chrono::seconds(120)))
                << "the run did not end within 120 s" << eventsText(client->status);
            for (auto& worker : client->workers)
                worker.join();
            EXPECT_EQ(client->finished, "returned");
            EXPECT_TRUE(client->session->closed());
        }
        EXPECT_EQ(filesIn(january.downloadFolder()), std::set<std::string>{file3b("012024")});
        EXPECT_EQ(filesIn(february.downloadFolder()), std::set<std::string>{file3b("022024")});
        EXPECT_EQ(january.status.progress(), Fraction(80));
        EXPECT_EQ(february.status.progress(), Fraction(80));
        EXPECT_NE(january.session->api(), february.session->api());
    }
    // Only the portal, which the test still holds, carries the mark now.
    EXPECT_TRUE(pollUntil(std::chrono::seconds(10), std::chrono::milliseconds(50), [&] {
        for (const int pid : marker.marked())
            if (processName(pid).rfind("chrom", 0) == 0)
                return false;
        return true;
    })) << "a browser or driver of the two sessions outlived them";
}

} // namespace
} // namespace corvath::testing
