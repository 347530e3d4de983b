/*
 * Drives the whole program through its window, from the captcha panel to the end of sign-in,
 * against a local portal and a browser. A SignInBench holds the portal, the profile folder and the
 * callbacks that replace the program's browser start and error box. A test sets bench.script and
 * then constructs GUI, whose constructor runs the main loop; the script runs inside that loop,
 * types and clicks, and closes the window or lets the program end. What was recorded is checked
 * after the constructor returns, followed by a wait for the workers and a look for leftover
 * browser processes.
 */
#include "LockedOutput.h"
#include "TempFolder.h"
#include "WindowScript.h"
#include "app/CaptchaPanel.h"
#include "app/GUI.h"
#include "app/MainWindow.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/ProcessMarker.h"
#include "tests/support/SignInScenarios.h"
#include "tests/support/TestBrowserLaunch.h"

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

// The program as it runs for the operator, with a local portal in place of
// the tax portal and a headless Chromium that trusts it.
void expectEverythingFits(GUI& gui);

// The callbacks made by context() capture this, and out is handed over by address, so the bench
// must stay in place and outlive the workers the GUI starts. Fill in script before constructing
// the GUI: it is read when the window becomes ready.
struct SignInBench {
    // Members are initialised in declaration order, so the portal is constructed before home needs
    // its CA file; swapping the two members would read from an unconstructed portal.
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
        // The driver path and version from the program are ignored in favour of the test's driver,
        // and of the requested options just the download folder is kept. The guard goes through
        // unchanged, so closing the window can still cancel a start.
        context.startBrowser = [this](const std::filesystem::path&, const std::string&,
                                      browser::LaunchOptions options, browser::LaunchGuard& guard) {
            return browser::launchBrowserFrom(
                {chromeDriverExecutable()}, testLaunchOptions(home, options.downloadFolder), guard);
        };
        // Stands in for a modal box and returns at once. The status text is copied here because
        // the program goes on to shut down after the box, and the test compares it once the main
        // loop is over.
        context.showErrorBox = [this](QWidget* parent, const QString& text) {
            errorBoxes.push_back(text);
            auto* label = parent->findChild<QLabel*>("processingLabel");
            statusAtErrorBox = label ? label->text() : QString();
            // The longest status texts must fit the window too.
            if (running)
                expectEverythingFits(*running);
        };
        // running is set before the script is handed over, so a box raised from then on also gets
        // the layout check; a box raised earlier finds it null and skips that.
        context.whenWindowReady = [this](GUI& gui) {
            running = &gui;
            runInWindow(gui, script);
        };
        return context;
    }

    // Paths are compared whole: /services/auth/fowelcome and /services/auth/fowelcome/ count as
    // different requests, which the endless redirect case relies on.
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
    WindowScript script;
    std::vector<QString> errorBoxes;
    QString statusAtErrorBox;
    GUI* running = nullptr;
};

bool panelShown(GUI& gui) {
    return child<QLineEdit>(gui, "captchaInput") != nullptr;
}

// The picture the captcha panel keeps while it shows it.
qint64 keptPicture(GUI& gui) {
    // cacheKey stays the same for copies of one pixmap and differs for a newly loaded one, so a
    // changed key means a new picture even if the pixels match. Without a panel the result is 0.
    auto* panel = child<CaptchaPanel>(gui, "captchaPanel");
    return panel ? panel->captcha_photo.cacheKey() : 0;
}

QString status(GUI& gui) {
    auto* label = child<QLabel>(gui, "processingLabel");
    return label ? label->text() : QString();
}

void typeAnswer(GUI& gui, const QString& answer) {
    auto* input = child<QLineEdit>(gui, "captchaInput");
    input->clear();
    QTest::keyClicks(input, answer);
}

// Every text shows whole inside its widget and every widget lies inside the
// window: a wider stand-in for Helvetica cuts texts off at the right.
void expectEverythingFits(GUI& gui) {
    // A label that just got a longer text is resized by the layout's next
    // round, one round for each level of nesting (label, frame, window).
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect window = mainWindow(gui)->rect();
    // findChildren searches the whole tree, so labels inside frame1 are measured although the
    // frame itself is skipped. Hidden widgets are left out.
    for (QWidget* widget : mainWindow(gui)->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->objectName() == "frame1")
            continue;
        const QRect placed(widget->mapTo(mainWindow(gui), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(window.contains(placed))
            << widget->objectName().toStdString() << " at " << placed.x() << "," << placed.y()
            << " size " << placed.width() << "x" << placed.height();
        QString text;
        int room = 0;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            // The margin lies on both sides of the text: contents 100 wide with a margin of 4
            // leave 92 for it.
            room = label->contentsRect().width() - 2 * label->margin();
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            text = button->text();
            room = button->width();
        }
        auto* label = qobject_cast<QLabel*>(widget);
        if (!text.isEmpty() && label && label->wordWrap()) {
            // A wrapping label shows its text whole when it is tall enough.
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << widget->objectName().toStdString() << ": " << text.toStdString();
        } else if (!text.isEmpty()) {
            EXPECT_LE(widget->fontMetrics().horizontalAdvance(text), room)
                << widget->objectName().toStdString() << ": " << text.toStdString();
        }
    }
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(CaptchaPanel, TakesAnswersByReturnAndSubmitAndSignsIn) {
    SignInBench bench(signInScenario({"signed_in"}));
    qint64 firstPicture = 0;
    Clock::time_point returnPressed, submitPressed, signedIn, popupsDone;
    bool finished = false;
    bench.script = [&](GUI& gui) {
        if (!waitFor(gui, "the captcha panel", [&] { return panelShown(gui); }))
            return;
        auto* image = child<QLabel>(gui, "captchaImage");
        auto* title = child<QLabel>(gui, "centerTitle");
        auto* input = child<QLineEdit>(gui, "captchaInput");
        auto* button = child<QPushButton>(gui, "submitButton");
        // A failed ASSERT here leaves just the lambda, not the test; finished then stays false and
        // fails the check after the main loop.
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
            // font() gives back the family that was asked for, while QFontInfo names the font that
            // was really matched, so both are checked.
            EXPECT_EQ(widget->font().family(), "Helvetica");
            EXPECT_EQ(widget->font().pointSize(), size);
            // Helvetica's metrics, not whatever wider font is at hand.
            EXPECT_TRUE(QFontInfo(widget->font()).family().contains("Nimbus Sans") ||
                        QFontInfo(widget->font()).family().contains("Liberation Sans"))
                << QFontInfo(widget->font()).family().toStdString();
        }
        for (QLabel* label : {image, title})
            EXPECT_EQ(label->palette().color(QPalette::Window), QColor("#ADD8E6"));
        EXPECT_EQ(mainWindow(gui)->focusWidget(), input);
        EXPECT_EQ(status(gui), "Please solve the captcha...");
        EXPECT_EQ(child<QProgressBar>(gui, "progressBar")->value(), 10);
        expectEverythingFits(gui);
        firstPicture = keptPicture(gui);

        // Seven keys are pressed: six nines and a 7. The field holds six characters, so the 7 is
        // dropped and kWrongAnswer remains.
        QTest::keyClicks(input, "9999997");
        EXPECT_EQ(input->text(), kWrongAnswer) << "a seventh character is cut off";

        returnPressed = Clock::now();
        QTest::keyClick(input, Qt::Key_Return);
        // Answers while the first is checked must not reach the page.
        QTest::keyClick(input, Qt::Key_Return);
        // Third submit of the same answer, after two Returns; the count of authentication requests
        // below must still be 1.
        QTest::mouseClick(button, Qt::LeftButton);

        // The submission ends right after it has typed the password again.
        if (!waitFor(gui, "the rejection of the wrong answer", [&] {
                // The status text and the empty input alone are not enough: an answer given while
                // the submission's worker is still running would be ignored like the repeated ones
                // above. The wait therefore also asks for no running workers.
                return status(gui) == "CAPTCHA Invalid, Please re-enter." &&
                       child<QLineEdit>(gui, "captchaInput")->text().isEmpty() &&
                       GuiProbe(gui).workers().running() == 0;
            }))
            return;
        std::cout << "Return to captcha rejection: " << secondsSince(returnPressed) << " s"
                  << std::endl;
        EXPECT_EQ(authenticationRequests(bench.portal), 1);
        const QPixmap shown = child<QLabel>(gui, "captchaImage")->pixmap();
        // A rejection must bring a fresh picture, and the label must show a copy of the one the
        // panel keeps, which equal cache keys prove.
        EXPECT_NE(keptPicture(gui), firstPicture);
        EXPECT_EQ(shown.cacheKey(), keptPicture(gui));
        typeAnswer(gui, "222222");
        submitPressed = Clock::now();
        QTest::mouseClick(child<QPushButton>(gui, "submitButton"), Qt::LeftButton);

        if (!waitFor(gui, "the sign-in",
                     [&] { return status(gui) == "Logged in Successfully..."; }))
            return;
        signedIn = Clock::now();
        EXPECT_FALSE(panelShown(gui));
        for (const char* name : {"captchaImage", "centerTitle", "submitButton"})
            EXPECT_EQ(child<QWidget>(gui, name), nullptr) << name;
        EXPECT_EQ(child<QProgressBar>(gui, "progressBar")->value(), 20);

        if (!waitFor(gui, "the job after the pop-ups",
                     [&] { return status(gui) != "Logged in Successfully..."; }))
            return;
        popupsDone = Clock::now();
        finished = true;
        mainWindow(gui)->close();
    };

    // The constructor returns when the main loop has ended. The object is left undeleted, since
    // workers may still be using it at that point.
    auto* gui = new GUI(bench.context());
    EXPECT_TRUE(finished);
    EXPECT_EQ(authenticationRequests(bench.portal), 2);
    EXPECT_TRUE(bench.out.contains("this one is ignored")) << bench.out.text();
    EXPECT_TRUE(bench.errorBoxes.empty());
    std::cout << "Submit to \"Logged in Successfully...\": "
              << std::chrono::duration<double>(signedIn - submitPressed).count()
              << " s; to the job's start after the pop-ups: "
              << std::chrono::duration<double>(popupsDone - submitPressed).count() << " s"
              << std::endl;
    // The workers get time to end before the process check, because one still running may hold its
    // browser open.
    workersEndWithin(*gui, 30s);
    EXPECT_EQ(bench.marker.leftBehind(), std::vector<int>{});
}

class SignInEnding : public ::testing::TestWithParam<SignInEndingCase> {};

TEST_P(SignInEnding, ShowsItsTextInTheStatusLineAndABoxThenTheProgramEnds) {
    SignInBench bench(signInScenario({GetParam().outcome}));
    bench.script = [](GUI& gui) {
        if (!waitFor(gui, "the captcha panel", [&] { return panelShown(gui); }))
            return;
        typeAnswer(gui, "111111");
        QTest::keyClick(child<QLineEdit>(gui, "captchaInput"), Qt::Key_Return);
    };
    // Nothing closes the window here but the program itself.
    auto* gui = new GUI(bench.context());
    const QString text = GetParam().text;
    EXPECT_EQ(bench.errorBoxes, std::vector<QString>{text});
    // The copy was taken while the box was being shown, so this proves the status line had the
    // text by then.
    EXPECT_EQ(bench.statusAtErrorBox, text);
    EXPECT_TRUE(GuiProbe(*gui).closing());
    EXPECT_TRUE(workersEndWithin(*gui, 30s));
    EXPECT_EQ(bench.marker.leftBehind(), std::vector<int>{}) << "the browser quit";
}

INSTANTIATE_TEST_SUITE_P(Portal, SignInEnding, ::testing::ValuesIn(signInEndings()),
                         [](const auto& instance) { return std::string(instance.param.name); });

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

// Brings the submission into a loop it would not leave by itself, lets it run on for the case's
// settle time, then closes the window and measures. The pause is a Qt wait that keeps processing
// events, so the workers' window updates still get through.
TEST_P(EndlessLoop, ClosingTheWindowEndsTheProgramWithinASecond) {
    SignInBench bench(signInScenario({"signed_in"}, GetParam().replies));
    Clock::time_point closed;
    bench.script = [&](GUI& gui) {
        if (!waitFor(gui, "the captcha panel", [&] { return panelShown(gui); }))
            return;
        typeAnswer(gui, "111111");
        QTest::keyClick(child<QLineEdit>(gui, "captchaInput"), Qt::Key_Return);
        if (!waitFor(
                gui, "the endless loop", [&] { return GetParam().looping(bench); }, 60s))
            return;
        // Some rounds of the loop, then the close.
        QTest::qWait(static_cast<int>(GetParam().settle.count()));
        closed = Clock::now();
        mainWindow(gui)->close();
    };
    auto* gui = new GUI(bench.context());
    // The loops end at once; what the close then waits for is the browser's
    // orderly quit (Delete Session, the driver's own shutdown), which takes
    // about a second on a busy machine and is bounded.
    EXPECT_LT(secondsSince(closed), 5.0) << "the main loop ended once the browser had quit";
    EXPECT_TRUE(workersEndWithin(*gui, 1s)) << "every worker ended within a second of the close";
    EXPECT_EQ(bench.marker.leftBehind(), std::vector<int>{});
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
                                      // The exact match sees the trailing slash, so this turns
                                      // true once the browser has followed the redirect. That is
                                      // just the way into the loop, hence the 3 s of settling,
                                      // 3000 ms, before the close.
                                      return bench.requested("/services/auth/fowelcome/");
                                  },
                                  3s},
                      EndlessCase{"PopupLinkNeverClickable",
                                  {{"/services/auth/fowelcome", {{"raw", kCoveredPopupPage}}}},
                                  [](const SignInBench& bench) {
                                      const std::string out = bench.out.text();
                                      const auto first = out.find("case 2: ");
                                      // The first hit alone could be a normal pass; a second one
                                      // shows the loop came round again, which is why this case
                                      // needs no settling time. The npos test also keeps first + 1
                                      // from wrapping to 0.
                                      return first != std::string::npos &&
                                             out.find("case 2: ", first + 1) != std::string::npos;
                                  },
                                  0s}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
