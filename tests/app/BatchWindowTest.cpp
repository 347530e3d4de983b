// The list's window at its end, in this process on Qt's offscreen platform:
// the summary once, and below it each client that needs the operator with
// its next step. No browser: every one the list asks for fails at once.
#include "TempFolder.h"
#include "app/BatchGUI.h"
#include "app/MainWindow.h"
#include "app/WindowShell.h"
#include "browser/LaunchGuard.h"
#include "tests/support/ScopedEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvath;
using namespace corvath::testing;

namespace {

// What the window showed once the list was done.
struct EndScreen {
    // False when the wait ran out; the other fields then still hold their defaults, so a test has
    // to check this one first.
    bool reached = false;
    std::string summary;
    std::string status;
    // Counts the summary label itself too, so 1 means that no other visible label repeats its
    // text.
    int labelsWithTheSummary = 0;
    bool attentionShown = false;
    std::vector<std::string> attention;
    bool reportButtonShown = false;
    // The list sits between the summary and the button.
    int summaryBottom = 0;
    // Like the other positions, taken from geometry(), which is relative to the widget's parent:
    // comparing them means something only while the summary, the list and the button share one
    // parent.
    int attentionTop = 0;
    int attentionBottom = 0;
    int reportButtonTop = 0;
};

// Waits for the summary to show, then copies what the tests need into plain values, so that they
// can be checked after the window has closed.
EndScreen readEndScreen(MainWindow* window) {
    EndScreen screen;
    auto* summary = window->findChild<QLabel*>("summaryLabel");
    // qWaitFor keeps the event loop going, so the list can run on while this waits. The label is
    // looked up once, before the wait: if it did not exist yet, the full 30 seconds would pass and
    // reached would stay false.
    screen.reached = QTest::qWaitFor([&] { return summary && summary->isVisible(); }, 30000);
    if (!screen.reached)
        return screen;
    screen.summary = summary->text().toStdString();
    screen.summaryBottom = summary->geometry().bottom();
    screen.status = window->findChild<QLabel*>("processingLabel")->text().toStdString();
    // Looks for the summary inside longer texts as well, so a status line that merely includes it
    // is counted.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(summary->text()))
            ++screen.labelsWithTheSummary;
    auto* list = window->findChild<QScrollArea*>("attentionList");
    screen.attentionShown = list && list->isVisible();
    if (list) {
        // findChildren searches all levels below the list, so the lines are found inside the
        // scroll area's inner widget.
        for (QLabel* line : list->findChildren<QLabel*>("attentionLine"))
            screen.attention.push_back(line->text().toStdString());
        screen.attentionTop = list->geometry().top();
        screen.attentionBottom = list->geometry().bottom();
    }
    auto* button = window->findChild<QPushButton*>("reportButton");
    screen.reportButtonShown = button && button->isVisible();
    if (button)
        screen.reportButtonTop = button->geometry().top();
    return screen;
}

TEST(BatchWindow, TheEndShowsTheSummaryOnceAndEachClientThatIsNotComplete) {
    TempFolder profile;
    // The header is row 1, which makes Broken row 3, the number its message must give. Its job is
    // unknown, so it is never run, while the first client gets as far as the browser start.
    const auto clients =
        profile.write("clients.csv", "client,username,password,jobs,year,month\r\n"
                                     "Goa Cashew Co,goa_user,pw,gstr3b,2023-24,\r\n"
                                     "Broken,someone,pw,gstr9,2023-24,\r\n");
    std::ostringstream out;
    std::vector<QString> errorBoxes;
    AppContext context(FileLocations(profile.path()), Settings{}, portal::PortalHosts{});
    context.settings.chromeDriverPath = "/nowhere/chromedriver";
    context.settings.batchSessionsText = "1";
    context.out = &out;
    // A fixed version, so the test does not depend on a browser being installed.
    context.fetchVersion = [] { return std::string("120.0.6099.130"); };
    context.startBrowser = [](const std::filesystem::path&, const std::string&,
                              const browser::LaunchOptions&,
                              browser::LaunchGuard&) -> std::shared_ptr<browser::Session> {
        // This text comes back word for word after "failed: " in the client's attention line.
        throw std::runtime_error("no browser in this test");
    };
    // Collected to show that a failing client is reported in the window and not in a box.
    context.showErrorBox = [&](QWidget*, const QString& text) { errorBoxes.push_back(text); };
    EndScreen screen;
    context.whenShellReady = [&screen](WindowShell& shell) {
        // Runs once the event loop turns, not inside the callback itself. With the root widget as
        // its context, the call is dropped if that widget is gone by then.
        QTimer::singleShot(0, shell.root(), [&screen, &shell] {
            screen = readEndScreen(shell.window());
            // Closing ends the main loop, which lets the BatchGUI constructor return; the screen
            // has to be read before this.
            shell.close();
        });
    };
    // Its life is the program's: workers may still be inside it once its
    // main loop has ended, so it is never destroyed, as in the program.
    auto* gui = new BatchGUI(std::move(context), clients);

    ASSERT_TRUE(screen.reached) << out.str();
    EXPECT_TRUE(errorBoxes.empty());
    EXPECT_EQ(screen.summary, "2 clients: 1 not run, 1 failed");
    EXPECT_EQ(screen.labelsWithTheSummary, 1) << "status line: " << screen.status;
    EXPECT_EQ(screen.status, "The list is done.");
    EXPECT_TRUE(screen.attentionShown);
    // The lines follow the rows of the file, row 2 before row 3, although the summary names the
    // client that was not run first.
    EXPECT_EQ(screen.attention,
              (std::vector<std::string>{"Goa Cashew Co: failed: no browser in this test",
                                        "Broken: not run (row 3: unknown job \"gstr9\"); correct "
                                        "row 3 of clients.csv, then run the list again"}));
    EXPECT_TRUE(screen.reportButtonShown);
    // QRect::bottom() is the last row of pixels inside the widget, so the strict comparisons mean
    // that the list shares no row with its neighbours.
    EXPECT_GT(screen.attentionTop, screen.summaryBottom);
    EXPECT_LT(screen.attentionBottom, screen.reportButtonTop);
    EXPECT_EQ(gui->exitStatus(), 1);
}

// Without a store, a client with an empty password cell is asked for it in
// the window; the status line says in plain words why it will not be kept,
// above what the list and the password panel say there.
TEST(BatchWindow, NoPasswordStoreStaysOnTheStatusLineInPlainWords) {
    // Set before BatchGUI is built, so that its search for the password store already meets the
    // dead bus address.
    ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvath-test-bus");
    TempFolder profile;
    // Only the second client has an empty password cell (the two commas after goa_user), so only
    // it leads to the question.
    const auto clients =
        profile.write("clients.csv", "client,username,password,jobs,year,month\r\n"
                                     "Plain,plain_user,pw,gstr3b,2023-24,\r\n"
                                     "Goa Cashew Co,goa_user,,gstr3b,2023-24,\r\n");
    std::ostringstream out;
    AppContext context(FileLocations(profile.path()), Settings{}, portal::PortalHosts{});
    context.settings.chromeDriverPath = "/nowhere/chromedriver";
    context.settings.batchSessionsText = "1";
    context.out = &out;
    context.fetchVersion = [] { return std::string("120.0.6099.130"); };
    context.startBrowser = [](const std::filesystem::path&, const std::string&,
                              const browser::LaunchOptions&,
                              browser::LaunchGuard&) -> std::shared_ptr<browser::Session> {
        throw std::runtime_error("no browser in this test");
    };
    // Boxes are dropped unchecked: this test looks at the status line and the log.
    context.showErrorBox = [](QWidget*, const QString&) {};
    bool asked = false;
    std::string status;
    context.whenShellReady = [&](WindowShell& shell) {
        QTimer::singleShot(0, shell.root(), [&] {
            asked = QTest::qWaitFor(
                [&] {
                    // Looked up afresh at each poll, so an input that is created only when the
                    // question comes is still found.
                    auto* input = shell.window()->findChild<QLineEdit*>("passwordInput");
                    return input && input->isVisible();
                },
                30000);
            // Read while the question is still open, before closing can change the line. After a
            // timeout this runs too, and the window closes all the same, so the test ends with
            // asked false.
            status = shell.window()->findChild<QLabel*>("processingLabel")->text().toStdString();
            shell.close();
        });
    };
    new BatchGUI(std::move(context), clients);

    ASSERT_TRUE(asked) << out.str();
    // Compared whole: the notice must come first, the prompt on the next line, and no technical
    // detail may slip in.
    EXPECT_EQ(status, "The system's password store cannot be reached: passwords typed now are "
                      "used for this sitting only.\nPlease type the client's portal password...");
    EXPECT_NE(out.str().find("no D-Bus session bus"), std::string::npos)
        << "the detail goes to the log: " << out.str();
}

} // namespace
