#include "TempFolder.h"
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
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

using namespace corvath;
using corvath::testing::TempFolder;

namespace {

// A browser start that never finishes on its own: it waits until shutdown
// cancels it, as a real ChromeDriver start would be cut off.
struct PendingBrowserStart {
    std::atomic<int> calls{0};
    std::atomic<bool> sawCancel{false};
    std::filesystem::path chromeDriverPath;
    std::string chromeVersion;
    browser::LaunchOptions request;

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
            guard.throwIfCancelled();
            return std::shared_ptr<browser::Session>();
        };
    }
};

struct GuiHarness {
    TempFolder profile;
    std::ostringstream out;
    std::vector<QString> errorBoxes;
    PendingBrowserStart browser;

    AppContext context() {
        AppContext context(FileLocations(profile.path()), Settings{}, portal::PortalHosts{});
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

    void writeLogin(const std::string& record) { profile.write("Torvane/Login2.txt", record); }
};

// Runs check on the GUI thread once ready() holds, then closes the window the
// way the window manager would.
void whenThenClose(GUI& gui, std::function<bool(GUI&)> ready, std::function<void(GUI&)> check) {
    auto* poll = new QTimer(gui.Window);
    QObject::connect(poll, &QTimer::timeout, [&gui, poll, ready, check] {
        if (!ready(gui))
            return;
        poll->stop();
        check(gui);
        gui.mainwindow->close();
    });
    poll->start(20);
}

void waitForWorkers(const GUI& gui) {
    for (int i = 0; i < 500 && gui.workers.running() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(gui.workers.running(), 0);
}

bool statusDisplayBuilt(GUI& gui) {
    return gui.versionLabel != nullptr;
}

TEST(MainWindow, MissingLoginFileShowsTheBoxAndStartsNoBrowser) {
    GuiHarness harness;
    auto* gui = new GUI(harness.context());

    ASSERT_EQ(harness.errorBoxes.size(), 1u);
    EXPECT_EQ(harness.errorBoxes[0], "User Details File not found! Please configure it!");
    EXPECT_TRUE(gui->closing());
    EXPECT_EQ(harness.browser.calls, 0);
    EXPECT_EQ(gui->progressBar, nullptr);
    EXPECT_FALSE(gui->mainwindow->isVisible());
    EXPECT_NE(harness.out.str().find("[DEBUG] - Corvath Version=27.10.24\n"), std::string::npos);
    QCoreApplication::processEvents();
}

TEST(MainWindow, StatusDisplayHasItsTitleGeometryFontsAndPlaces) {
    GuiHarness harness;
    harness.writeLogin("GSTR3B,user,pass,2023-24,");
    auto context = harness.context();
    bool checked = false;
    context.whenWindowReady = [&](GUI& ready) {
        whenThenClose(ready, statusDisplayBuilt, [&](GUI& gui) {
            checked = true;
            QWidget* window = gui.mainwindow;
            EXPECT_EQ(window->windowTitle(), "GST - 3B PDF");
            const QSize screen = QGuiApplication::primaryScreen()->size();
            const auto expected = centredGeometry(screen.width(), screen.height());
            EXPECT_EQ(window->pos(), QPoint(expected.left, expected.top));
            EXPECT_EQ(window->size(), QSize(600, 370));
            EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "must not be resizable";
            EXPECT_EQ(window->palette().color(QPalette::Window), QColor("#ADD8E6"));
            EXPECT_FALSE(gui.Window->isVisible());

            EXPECT_EQ(gui.progressBar->pos(), QPoint(120, 150));
            EXPECT_EQ(gui.progressBar->width(), 375);
            EXPECT_EQ(gui.progressBar->orientation(), Qt::Horizontal);
            EXPECT_EQ(gui.progressBar->minimum(), 0);
            EXPECT_EQ(gui.progressBar->maximum(), 100);
            EXPECT_EQ(gui.progressBar->value(), 10);

            EXPECT_EQ(gui.processingLabel->text(), "Processing your request...");
            EXPECT_EQ(gui.processingLabel->font().family(), "Helvetica");
            EXPECT_EQ(gui.processingLabel->font().pointSize(), 12);
            EXPECT_EQ(gui.processingLabel->parent(), gui.frame1);
            // The frame sits centred in the window, the label centred in the frame.
            const QPoint labelCentre =
                gui.processingLabel->mapTo(window, gui.processingLabel->rect().center());
            EXPECT_NEAR(labelCentre.x(), 300, 2);
            EXPECT_NEAR(gui.frame1->geometry().center().y(), 185, 2);
            auto* spacer = gui.frame1->findChild<QLabel*>("spacer");
            ASSERT_NE(spacer, nullptr);
            EXPECT_EQ(spacer->height(), 5 * spacer->fontMetrics().lineSpacing());
            EXPECT_GE(gui.processingLabel->y(), spacer->height()) << "the spacer comes first";

            EXPECT_EQ(gui.periodLabel->pos(), QPoint(230, 183));
            EXPECT_EQ(gui.periodLabel->text(), "");
            EXPECT_EQ(gui.periodLabel->font().pointSize(), 12);

            EXPECT_EQ(gui.versionLabel->pos(), QPoint(550, 345));
            EXPECT_EQ(gui.versionLabel->text(), "27.10.24");
            EXPECT_EQ(gui.versionLabel->font().family(), "Helvetica");
            EXPECT_EQ(gui.versionLabel->font().pointSize(), 10);
            EXPECT_TRUE(gui.versionLabel->alignment() & Qt::AlignRight);
            for (QLabel* label : {gui.processingLabel, gui.periodLabel, gui.versionLabel})
                EXPECT_EQ(label->palette().color(QPalette::Window), QColor("#ADD8E6"));
        });
    };
    auto* gui = new GUI(std::move(context));
    EXPECT_TRUE(checked);

    // Closing the window while the browser was starting cut the start off.
    waitForWorkers(*gui);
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
    int shownAtEnd = -1;
    Fraction totalAtEnd;
    context.whenWindowReady = [&](GUI& gui) {
        gui.workers.start("progress", [&gui, &done] {
            while (gui.versionLabel == nullptr)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            gui.updateProgressBar(10);
            for (int month = 0; month < 12; ++month)
                gui.updateProgressBar(Fraction(80, 12));
            gui.setPeriodText("2023-24 - March");
            done = true;
        });
        whenThenClose(
            gui, [&done](GUI&) { return done.load(); },
            [&](GUI& ended) {
                shownAtEnd = ended.progressBar->value();
                totalAtEnd = ended.progress();
                EXPECT_EQ(ended.periodLabel->text(), "2023-24 - March");
                EXPECT_EQ(ended.periodLabel->pos(), QPoint(230, 183));
            });
    };
    auto* gui = new GUI(std::move(context));
    EXPECT_EQ(shownAtEnd, 100);
    EXPECT_EQ(totalAtEnd, Fraction(100));
    waitForWorkers(*gui);
}

TEST(MainWindow, WorkerThatTouchesTheWindowAfterShutdownUnwinds) {
    GuiHarness harness;
    harness.writeLogin("drc3,user,pass,2023-24,");
    auto context = harness.context();
    std::atomic<bool> unwound{false};
    context.whenWindowReady = [&](GUI& gui) {
        gui.on_close();
        gui.workers.start("late", [&gui, &unwound] {
            try {
                gui.setProcessingText("too late");
            } catch (const ProgramClosing&) {
                unwound = true;
                throw;
            }
        });
    };
    auto* gui = new GUI(std::move(context));
    waitForWorkers(*gui);
    EXPECT_TRUE(unwound);
    EXPECT_EQ(gui->mainwindow->windowTitle(), "DRC-3 PDF");
}

} // namespace
