#include "GuiScript.h"
#include "LockedOutput.h"
#include "OurProcesses.h"
#include "TempFolder.h"
#include "app/CaptchaPanel.h"
#include "app/GUI.h"
#include "app/MainWindow.h"
#include "browser/BrowserLaunch.h"
#include "tests/support/ChromeTestHome.h"
#include "tests/support/LocalPortalProcess.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

using namespace corvath;
using namespace corvath::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kWrongAnswer = "999999";

nlohmann::json scenarioWith(const nlohmann::json& outcomes,
                            const nlohmann::json& replies = nlohmann::json::object()) {
    auto scenario = LocalPortalProcess::defaultScenario();
    scenario["signin"]["captchas"] = {"111111", "222222", "333333"};
    scenario["signin"]["outcomes"] = outcomes;
    scenario["replies"] = replies;
    return scenario;
}

// The program as it runs for the operator, with a local portal in place of
// the tax portal and a headless Chromium that trusts it.
void expectEverythingFits(GUI& gui);

struct SignInBench {
    explicit SignInBench(const nlohmann::json& scenario) : portal(scenario), home(portal.caFile()) {
        profile.write("Torvane/Login2.txt", "gstr3b,udayraj_fab,Demo@2024,2023-24,");
    }

    AppContext context() {
        portal::PortalHosts hosts;
        hosts.services = portal.servicesHost();
        hosts.returns = portal.returnsHost();
        hosts.gstr2b = portal.gstr2bHost();
        hosts.caFile = portal.caFile().string();
        AppContext context(FileLocations(profile.path()), Settings{}, hosts);
        context.out = &out;
        context.fetchVersion = [] { return std::string(); };
        context.startBrowser = [this](const std::filesystem::path&, const std::string&,
                                      browser::LaunchOptions options, browser::LaunchGuard& guard) {
            options.headless = true;
            options.extraArgs = home.chromeArguments();
            options.driverEnvironment = home.environment();
            return browser::launchBrowserFrom({CHROMEDRIVER_EXECUTABLE}, options, guard);
        };
        context.showErrorBox = [this](QWidget* parent, const QString& text) {
            errorBoxes.push_back(text);
            auto* label = parent->findChild<QLabel*>("processingLabel");
            statusAtErrorBox = label ? label->text() : QString();
            // The longest status texts must fit the window too.
            if (running)
                expectEverythingFits(*running);
        };
        context.whenWindowReady = [this](GUI& gui) {
            running = &gui;
            script.start(gui);
        };
        return context;
    }

    int authenticationRequests() const {
        int count = 0;
        for (const auto& entry : portal.journal())
            // A classic form post to "/", or the answer sent by script.
            count += entry["method"] == "POST" &&
                     (entry["path"] == "/" || entry["path"] == "/services/authenticate");
        return count;
    }

    bool requested(const std::string& path) const {
        for (const auto& entry : portal.journal())
            if (entry["path"] == path)
                return true;
        return false;
    }

    LocalPortalProcess portal;
    ChromeTestHome home;
    // After the portal: only the program's own browser processes carry the mark.
    ProcessMarker marker;
    TempFolder profile;
    LockedOutput out;
    GuiScript script;
    std::vector<QString> errorBoxes;
    QString statusAtErrorBox;
    GUI* running = nullptr;
};

template <class Widget> Widget* child(GUI& gui, const char* name) {
    return gui.mainwindow->findChild<Widget*>(name);
}

bool panelShown(GUI& gui) {
    return child<QLineEdit>(gui, "captchaInput") != nullptr;
}

QString status(GUI& gui) {
    return gui.processingLabel ? gui.processingLabel->text() : QString();
}

void typeAnswer(GUI& gui, const QString& answer) {
    auto* input = child<QLineEdit>(gui, "captchaInput");
    input->clear();
    QTest::keyClicks(input, answer);
}

// Every text shows whole inside its widget and every widget lies inside the
// window: a wider stand-in for Helvetica cuts texts off at the right.
void expectEverythingFits(GUI& gui) {
    // A label that just got a longer text is resized by the layout's next round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect window = gui.mainwindow->rect();
    for (QWidget* widget : gui.mainwindow->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget == gui.frame1)
            continue;
        const QRect placed(widget->mapTo(gui.mainwindow, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(window.contains(placed))
            << widget->objectName().toStdString() << " at " << placed.x() << "," << placed.y()
            << " size " << placed.width() << "x" << placed.height();
        QString text;
        int room = 0;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            room = label->contentsRect().width() - 2 * label->margin();
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            text = button->text();
            room = button->width();
        }
        if (!text.isEmpty()) {
            EXPECT_LE(widget->fontMetrics().horizontalAdvance(text), room)
                << widget->objectName().toStdString() << ": " << text.toStdString();
        }
    }
}

void waitForWorkersToEnd(const GUI& gui, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (gui.workers.running() > 0 && Clock::now() < end)
        std::this_thread::sleep_for(10ms);
}

std::vector<int> leftoversAfterSettling(const ProcessMarker& marker) {
    for (int i = 0; i < 100 && !marker.marked().empty(); ++i)
        std::this_thread::sleep_for(100ms);
    return marker.marked();
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(CaptchaPanel, TakesAnswersByReturnAndSubmitAndSignsIn) {
    SignInBench bench(scenarioWith({"signed_in"}));
    qint64 firstPicture = 0;
    Clock::time_point returnPressed, submitPressed, signedIn, popupsDone;
    bench.script
        .then("the captcha panel", panelShown,
              [&](GUI& gui) {
                  auto* image = child<QLabel>(gui, "captchaImage");
                  auto* title = child<QLabel>(gui, "centerTitle");
                  auto* input = child<QLineEdit>(gui, "captchaInput");
                  auto* button = child<QPushButton>(gui, "submitButton");
                  ASSERT_TRUE(image && title && input && button);
                  EXPECT_EQ(image->pos(), QPoint(222, 44));
                  EXPECT_EQ(title->pos(), QPoint(108, 111));
                  EXPECT_EQ(input->pos(), QPoint(258, 111));
                  EXPECT_EQ(button->pos(), QPoint(408, 109));
                  EXPECT_EQ(image->pixmap().size(), QSize(200, 56)) << "the portal's picture";
                  EXPECT_TRUE(image->alignment() & Qt::AlignCenter);
                  EXPECT_EQ(title->text(), "Enter Captcha Below:");
                  EXPECT_EQ(button->text(), "Submit");
                  for (auto [widget, size] :
                       {std::pair<QWidget*, int>{title, 11}, {input, 10}, {button, 10}}) {
                      EXPECT_EQ(widget->font().family(), "Helvetica");
                      EXPECT_EQ(widget->font().pointSize(), size);
                      // Helvetica's metrics, not whatever wider font is at hand.
                      EXPECT_TRUE(QFontInfo(widget->font()).family().contains("Nimbus Sans") ||
                                  QFontInfo(widget->font()).family().contains("Liberation Sans"))
                          << QFontInfo(widget->font()).family().toStdString();
                  }
                  for (QLabel* label : {image, title})
                      EXPECT_EQ(label->palette().color(QPalette::Window), QColor("#ADD8E6"));
                  EXPECT_EQ(gui.mainwindow->focusWidget(), input);
                  EXPECT_EQ(status(gui), "Please solve the captcha...");
                  EXPECT_EQ(gui.progressBar->value(), 10);
                  expectEverythingFits(gui);
                  firstPicture = gui.captchaPanel->captcha_photo.cacheKey();

                  QTest::keyClicks(input, "9999997");
                  EXPECT_EQ(input->text(), kWrongAnswer) << "a seventh character is cut off";

                  returnPressed = Clock::now();
                  QTest::keyClick(input, Qt::Key_Return);
                  // Answers while the first is checked must not reach the page.
                  QTest::keyClick(input, Qt::Key_Return);
                  QTest::mouseClick(button, Qt::LeftButton);
              })
        .then(
            "the rejection of the wrong answer",
            [](GUI& gui) {
                // The submission ends right after it has typed the password again.
                return status(gui) == "CAPTCHA Invalid, Please re-enter." &&
                       child<QLineEdit>(gui, "captchaInput")->text().isEmpty() &&
                       gui.workers.running() == 0;
            },
            [&](GUI& gui) {
                std::cout << "Return to captcha rejection: " << secondsSince(returnPressed) << " s"
                          << std::endl;
                EXPECT_EQ(bench.authenticationRequests(), 1);
                const QPixmap shown = child<QLabel>(gui, "captchaImage")->pixmap();
                EXPECT_NE(gui.captchaPanel->captcha_photo.cacheKey(), firstPicture);
                EXPECT_EQ(shown.cacheKey(), gui.captchaPanel->captcha_photo.cacheKey());
                typeAnswer(gui, "222222");
                submitPressed = Clock::now();
                QTest::mouseClick(child<QPushButton>(gui, "submitButton"), Qt::LeftButton);
            })
        .then(
            "the sign-in", [](GUI& gui) { return status(gui) == "Logged in Successfully..."; },
            [&](GUI& gui) {
                signedIn = Clock::now();
                EXPECT_FALSE(panelShown(gui));
                for (const char* name : {"captchaImage", "centerTitle", "submitButton"})
                    EXPECT_EQ(child<QWidget>(gui, name), nullptr) << name;
                EXPECT_EQ(gui.progressBar->value(), 20);
            })
        .then(
            "the job after the pop-ups",
            [](GUI& gui) { return status(gui) != "Logged in Successfully..."; },
            [&](GUI& gui) {
                popupsDone = Clock::now();
                gui.mainwindow->close();
            });

    auto* gui = new GUI(bench.context());
    EXPECT_EQ(bench.script.failures, std::vector<std::string>{});
    EXPECT_TRUE(bench.script.finished());
    EXPECT_EQ(bench.authenticationRequests(), 2);
    EXPECT_TRUE(bench.out.contains("this one is ignored")) << bench.out.text();
    EXPECT_TRUE(bench.errorBoxes.empty());
    std::cout << "Submit to \"Logged in Successfully...\": "
              << std::chrono::duration<double>(signedIn - submitPressed).count()
              << " s; to the job's start after the pop-ups: "
              << std::chrono::duration<double>(popupsDone - submitPressed).count() << " s"
              << std::endl;
    waitForWorkersToEnd(*gui, 5s);
    EXPECT_EQ(leftoversAfterSettling(bench.marker), std::vector<int>{});
}

struct EndingCase {
    const char* name;
    const char* outcome;
    const char* text;
    friend void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }
};

class SignInEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(SignInEnding, ShowsItsTextInTheStatusLineAndABoxThenTheProgramEnds) {
    SignInBench bench(scenarioWith({GetParam().outcome}));
    bench.script.then("the captcha panel", panelShown, [](GUI& gui) {
        typeAnswer(gui, "111111");
        QTest::keyClick(child<QLineEdit>(gui, "captchaInput"), Qt::Key_Return);
    });
    // Nothing closes the window here but the program itself.
    auto* gui = new GUI(bench.context());
    EXPECT_EQ(bench.script.failures, std::vector<std::string>{});
    const QString text = GetParam().text;
    EXPECT_EQ(bench.errorBoxes, std::vector<QString>{text});
    EXPECT_EQ(bench.statusAtErrorBox, text);
    EXPECT_TRUE(gui->closing());
    waitForWorkersToEnd(*gui, 5s);
    EXPECT_EQ(gui->workers.running(), 0);
    EXPECT_EQ(leftoversAfterSettling(bench.marker), std::vector<int>{}) << "the browser quit";
}

INSTANTIATE_TEST_SUITE_P(
    Portal, SignInEnding,
    ::testing::Values(
        EndingCase{"CredentialsRejected", "credentials_rejected",
                   "Invalid Username and Password. Please configure the config file."},
        EndingCase{"PasswordExpired", "password_expired",
                   "Your password has been expired. Kindly change your password."}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndlessCase {
    const char* name;
    nlohmann::json replies;
    // True once the submission is inside the loop that never ends by itself.
    std::function<bool(const SignInBench&)> looping;
    // Rounds of the loop to let pass before the close.
    std::chrono::milliseconds settle;
    friend void PrintTo(const EndlessCase& c, std::ostream* out) { *out << c.name; }
};

class EndlessLoop : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessLoop, ClosingTheWindowEndsTheProgramWithinASecond) {
    SignInBench bench(scenarioWith({"signed_in"}, GetParam().replies));
    Clock::time_point closed;
    bench.script
        .then("the captcha panel", panelShown,
              [](GUI& gui) {
                  typeAnswer(gui, "111111");
                  QTest::keyClick(child<QLineEdit>(gui, "captchaInput"), Qt::Key_Return);
              })
        .then(
            "the endless loop", [&](GUI&) { return GetParam().looping(bench); },
            [&](GUI&) { closed = Clock::now(); }, 60s)
        .then(
            "some rounds of the loop",
            [&](GUI&) { return Clock::now() - closed > GetParam().settle; },
            [&](GUI& gui) {
                closed = Clock::now();
                gui.mainwindow->close();
            });
    auto* gui = new GUI(bench.context());
    // The loops end at once; what the close then waits for is the browser's
    // orderly quit (Delete Session, the driver's own shutdown), which takes
    // about a second on a busy machine and is bounded.
    EXPECT_LT(secondsSince(closed), 5.0) << "the main loop ended once the browser had quit";
    EXPECT_EQ(bench.script.failures, std::vector<std::string>{});
    waitForWorkersToEnd(*gui, 1s);
    EXPECT_EQ(gui->workers.running(), 0) << "every worker ended within a second of the close";
    EXPECT_EQ(leftoversAfterSettling(bench.marker), std::vector<int>{});
}

// A welcome page whose third pop-up lies under a layer for good, so its
// link never takes the click.
const char* kCoveredPopupPage =
    R"(<html><body><div id="caNumpopupV" style="display: block;"><div><div><div>Notice</div>)"
    R"(<div><a href="#">Now</a><a href="#">Later</a></div></div></div></div>)"
    R"(<div style="position: fixed; inset: 0; z-index: 9999;"></div></body></html>)";

INSTANTIATE_TEST_SUITE_P(
    SignIn, EndlessLoop,
    ::testing::Values(EndlessCase{"NeitherOutcomePage",
                                  {{"/services/auth/fowelcome",
                                    {{"redirect_to", "/services/auth/fowelcome/"}}}},
                                  [](const SignInBench& bench) {
                                      return bench.requested("/services/auth/fowelcome/");
                                  },
                                  3s},
                      EndlessCase{"PopupLinkNeverClickable",
                                  {{"/services/auth/fowelcome", {{"raw", kCoveredPopupPage}}}},
                                  [](const SignInBench& bench) {
                                      const std::string out = bench.out.text();
                                      const auto first = out.find("case 2: ");
                                      return first != std::string::npos &&
                                             out.find("case 2: ", first + 1) != std::string::npos;
                                  },
                                  0s}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
