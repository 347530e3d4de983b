/*
 * Checks the main window without a real browser: its texts, places and fonts, its progress sum,
 * and how the program behaves with no login file and after shutdown. GuiHarness supplies a context
 * whose browser start is a PendingBrowserStart, which blocks in a worker until the closing window
 * cancels it, so a test can inspect the status display meanwhile. Scripts are handed over in
 * whenWindowReady and run inside the main loop that GUI's constructor runs; once the constructor
 * has returned, a test waits for the workers before it reads what they wrote.
 */
#include "TempFolder.h"
#include "WindowScript.h"
#include "app/GUI.h"
#include "app/MainWindow.h"
#include "app/WindowLayout.h"
#include "browser/BrowserLaunch.h"
#include "browser/LaunchGuard.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

using namespace corvath;
using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

// A browser start that never finishes on its own: it waits until shutdown
// cancels it, as a real ChromeDriver start would be cut off.
struct PendingBrowserStart {
    // Atomic because a worker changes these two while the test may read them. The plain members
    // below are written by the same worker and may be read once it has ended.
    std::atomic<int> calls{0};
    std::atomic<bool> sawCancel{false};
    std::filesystem::path chromeDriverPath;
    std::string chromeVersion;
    browser::LaunchOptions request;

    // The returned function captures this, so the object must outlive the worker that runs it. The
    // loop has no time limit: a start that is not cancelled holds its worker for good.
    BrowserStarter starter() {
        return [this](const std::filesystem::path& driverPath, const std::string& version,
                      const browser::LaunchOptions& options, browser::LaunchGuard& guard) {
            chromeDriverPath = driverPath;
            chromeVersion = version;
            request = options;
            ++calls;
            while (!guard.cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sawCancel = true;
            // The loop is left just after cancellation, so the call is meant to end by this throw;
            // the empty pointer after it gives the lambda its return type.
            guard.throwIfCancelled();
            return std::shared_ptr<browser::Session>();
        };
    }
};

// context() hands out references to the members, so a harness must outlive the GUI's workers. No
// login file exists until writeLogin is called, which the missing-file test makes use of.
struct GuiHarness {
    TempFolder profile;
    std::ostringstream out;
    std::vector<QString> errorBoxes;
    PendingBrowserStart browser;

    AppContext context() {
        AppContext context(FileLocations(profile.path()), Settings{}, portal::PortalHosts{});
        // The driver need not exist, as the start is replaced; the path, the extra argument and
        // the version are recognisable values that must reach the browser start unchanged.
        context.settings.chromeDriverPath = "/nowhere/chromedriver";
        context.settings.chromeExtraArgs = {"--no-sandbox"};
        context.out = &out;
        context.fetchVersion = [] { return std::string("120.0.6099.130"); };
        context.startBrowser = browser.starter();
        context.showErrorBox = [this](QWidget*, const QString& text) {
            errorBoxes.push_back(text);
        };
        return context;
    }

    // The record's first field picks the form: drc3 gives the window title DRC-3 PDF, and GSTR3B
    // gives GST - 3B PDF with the download folder GSTR3B_PDF.
    void writeLogin(const std::string& record) { profile.write("Torvane/Login2.txt", record); }
};

// The status display is complete once its last label is there.
bool statusDisplayBuilt(GUI& gui) {
    return child<QLabel>(gui, "versionLabel") != nullptr;
}

// No script is needed to close the window: with no login file the program shows the box and ends
// its main loop by itself.
TEST(MainWindow, MissingLoginFileShowsTheBoxAndStartsNoBrowser) {
    GuiHarness harness;
    auto* gui = new GUI(harness.context());

    ASSERT_EQ(harness.errorBoxes.size(), 1u);
    EXPECT_EQ(harness.errorBoxes[0], "User Details File not found! Please configure it!");
    EXPECT_TRUE(GuiProbe(*gui).closing());
    EXPECT_EQ(harness.browser.calls, 0);
    EXPECT_EQ(child<QProgressBar>(*gui, "progressBar"), nullptr);
    EXPECT_FALSE(mainWindow(*gui)->isVisible());
    EXPECT_NE(harness.out.str().find("[DEBUG] - Corvath Version=27.10.24\n"), std::string::npos);
    QCoreApplication::processEvents();
}

TEST(MainWindow, StatusDisplayHasItsTitleGeometryFontsAndPlaces) {
    GuiHarness harness;
    harness.writeLogin("GSTR3B,user,pass,2023-24,");
    auto context = harness.context();
    bool checked = false;
    context.whenWindowReady = [&](GUI& started) {
        runInWindow(started, [&](GUI& gui) {
            if (!waitFor(gui, "the status display", [&] { return statusDisplayBuilt(gui); }))
                return;
            checked = true;
            QWidget* window = mainWindow(gui);
            auto* progressBar = child<QProgressBar>(gui, "progressBar");
            auto* processingLabel = child<QLabel>(gui, "processingLabel");
            auto* periodLabel = child<QLabel>(gui, "periodLabel");
            auto* versionLabel = child<QLabel>(gui, "versionLabel");
            auto* frame1 = child<QFrame>(gui, "frame1");
            ASSERT_TRUE(progressBar && processingLabel && periodLabel && versionLabel && frame1);
            EXPECT_EQ(window->windowTitle(), "GST - 3B PDF");
            const QSize screen = QGuiApplication::primaryScreen()->size();
            const auto expected = centredGeometry(screen.width(), screen.height());
            EXPECT_EQ(window->pos(), QPoint(expected.left, expected.top));
            EXPECT_EQ(window->size(), QSize(600, 370));
            EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "must not be resizable";
            EXPECT_EQ(window->palette().color(QPalette::Window), QColor("#ADD8E6"));
            EXPECT_FALSE(GuiProbe(gui).rootWindow()->isVisible());

            EXPECT_EQ(progressBar->pos(), QPoint(120, 150));
            EXPECT_EQ(progressBar->width(), 375);
            EXPECT_EQ(progressBar->orientation(), Qt::Horizontal);
            EXPECT_EQ(progressBar->minimum(), 0);
            EXPECT_EQ(progressBar->maximum(), 100);
            EXPECT_EQ(progressBar->value(), 10);

            EXPECT_EQ(processingLabel->text(), "Processing your request...");
            EXPECT_EQ(processingLabel->font().family(), "Helvetica");
            EXPECT_EQ(processingLabel->font().pointSize(), 12);
            EXPECT_EQ(processingLabel->parent(), frame1);
            // The frame sits centred in the window, the label centred in the frame.
            const QPoint labelCentre =
                processingLabel->mapTo(window, processingLabel->rect().center());
            // Half of 600 is 300 and half of 370 is 185. QRect::center rounds down, giving 299 for
            // a width of 600, so 2 pixels of tolerance are allowed.
            EXPECT_NEAR(labelCentre.x(), 300, 2);
            EXPECT_NEAR(frame1->geometry().center().y(), 185, 2);
            auto* spacer = frame1->findChild<QLabel*>("spacer");
            ASSERT_NE(spacer, nullptr);
            EXPECT_EQ(spacer->height(), 5 * spacer->fontMetrics().lineSpacing());
            EXPECT_GE(processingLabel->y(), spacer->height()) << "the spacer comes first";

            EXPECT_EQ(periodLabel->pos(), QPoint(230, 183));
            EXPECT_EQ(periodLabel->text(), "");
            EXPECT_EQ(periodLabel->font().pointSize(), 12);

            EXPECT_EQ(versionLabel->pos(), QPoint(550, 345));
            EXPECT_EQ(versionLabel->text(), "27.10.24");
            EXPECT_EQ(versionLabel->font().family(), "Helvetica");
            EXPECT_EQ(versionLabel->font().pointSize(), 10);
            EXPECT_TRUE(versionLabel->alignment() & Qt::AlignRight);
            for (QLabel* label : {processingLabel, periodLabel, versionLabel})
                EXPECT_EQ(label->palette().color(QPalette::Window), QColor("#ADD8E6"));
            mainWindow(gui)->close();
        });
    };
    auto* gui = new GUI(std::move(context));
    EXPECT_TRUE(checked);

    // Closing the window while the browser was starting cut the start off.
    ASSERT_TRUE(workersEndWithin(*gui, 30s));
    // Read after the worker has ended, since it writes the request, path and version without a
    // lock.
    EXPECT_TRUE(harness.browser.sawCancel);
    EXPECT_EQ(harness.browser.request.downloadFolder,
              harness.profile.path() / "Torvane" / "GSTR3B_PDF");
    EXPECT_EQ(harness.browser.chromeDriverPath, "/nowhere/chromedriver");
    EXPECT_EQ(harness.browser.chromeVersion, "120.0.6099.130");
    EXPECT_TRUE(harness.browser.request.headless);
    EXPECT_EQ(harness.browser.request.extraArgs, std::vector<std::string>{"--no-sandbox"});
}

TEST(MainWindow, ProgressFromAWorkerEndsExactlyAtOneHundred) {
    GuiHarness harness;
    harness.writeLogin("gstr1,user,pass,2023-24,");
    auto context = harness.context();
    std::atomic<bool> done{false};
    // -1 is outside the bar's range of 0 to 100, so a script that stopped early cannot look like a
    // result.
    int shownAtEnd = -1;
    Fraction totalAtEnd;
    context.whenWindowReady = [&](GUI& started) {
        runInWindow(started, [&](GUI& gui) {
            if (!waitFor(gui, "the status display", [&] { return statusDisplayBuilt(gui); }))
                return;
            // The worker reaches the widgets only through the GUI's calls, as a job does.
            const GuiProbe probe(gui);
            probe.workers().start("progress", [probe, &done] {
                probe.status().addProgress(10);
                // The bar starts at 10; the 10 above and twelve steps of 80/12 make 100.
                // Whole-number steps of 6 would end at 92, and binary floating point cannot hold
                // 20/3 exactly, so the steps are fractions.
                for (int month = 0; month < 12; ++month)
                    probe.status().addProgress(Fraction(80, 12));
                probe.status().period("2023-24 - March");
                // Set last, so the wait below cannot end before the twelve steps and the period
                // were sent.
                done = true;
            });
            if (!waitFor(gui, "the worker's last update", [&] { return done.load(); }))
                return;
            shownAtEnd = child<QProgressBar>(gui, "progressBar")->value();
            totalAtEnd = probe.progress();
            auto* periodLabel = child<QLabel>(gui, "periodLabel");
            EXPECT_EQ(periodLabel->text(), "2023-24 - March");
            EXPECT_EQ(periodLabel->pos(), QPoint(230, 183));
            mainWindow(gui)->close();
        });
    };
    auto* gui = new GUI(std::move(context));
    EXPECT_EQ(shownAtEnd, 100);
    EXPECT_EQ(totalAtEnd, Fraction(100));
    EXPECT_TRUE(workersEndWithin(*gui, 30s));
}

TEST(MainWindow, WorkerThatTouchesTheWindowAfterShutdownUnwinds) {
    GuiHarness harness;
    harness.writeLogin("drc3,user,pass,2023-24,");
    auto context = harness.context();
    std::atomic<bool> unwound{false};
    context.whenWindowReady = [&](GUI& gui) {
        const GuiProbe probe(gui);
        // Closing comes before the worker is started, so its first call surely meets a program in
        // shutdown.
        probe.shell().close();
        probe.workers().start("late", [probe, &unwound] {
            try {
                probe.status().processing("too late");
            } catch (const ProgramClosing&) {
                unwound = true;
                // Passed on so that the exception leaves the worker as it would leave a job that
                // does not catch it.
                throw;
            }
        });
    };
    auto* gui = new GUI(std::move(context));
    EXPECT_TRUE(workersEndWithin(*gui, 30s));
    EXPECT_TRUE(unwound);
    EXPECT_EQ(mainWindow(*gui)->windowTitle(), "DRC-3 PDF");
}

} // namespace
