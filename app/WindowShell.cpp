#include "app/WindowShell.h"

#include "app/HelveticaFont.h"
#include "app/MainWindow.h"
#include "app/Version.h"
#include "app/WindowLayout.h"
#include "app/WindowWidgets.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <iostream>

namespace corvath {

WindowShell::WindowShell(AppContext context, Workers::FailureHandler workerFailed, Closing closing)
    : context_(std::move(context)), log_(context_.out ? *context_.out : std::cout),
      workers_(closing_, std::move(workerFailed)), closingSteps_(std::move(closing)) {
    log_.debug(std::string("Corvath Version=") + VERSION);
    // Asked before any window exists: on Windows it is a registry query.
    chromeVersion_ = context_.fetchVersion ? context_.fetchVersion() : std::string();

    resolveHelvetica();
    root_ = new QWidget();
    root_->setObjectName("Window");
    root_->hide();
    gui_ = std::make_unique<GuiThread>(root_, closing_);

    mainwindow_ = new MainWindow(root_, [this] { close(); });
    mainwindow_->setObjectName("mainwindow");
    // A window destroyed without a close request (its native window taken
    // away) still ends the program.
    QObject::connect(mainwindow_, &QObject::destroyed, root_, [this] {
        mainwindow_ = nullptr;
        if (closingSteps_.windowGone)
            closingSteps_.windowGone();
        close();
    });
    paintBackground(mainwindow_);
}

WindowShell::~WindowShell() = default;

void WindowShell::run(const std::string& workerName, std::function<void()> body,
                      const std::function<void()>& whenShown) {
    mainwindow_->show();
    if (context_.whenShellReady)
        context_.whenShellReady(*this);
    if (whenShown)
        whenShown();
    workers_.start(workerName, std::move(body));
    mainLoop_.exec();
}

void WindowShell::placeCentred(int width, int height) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const WindowGeometry geometry = centredGeometry(screen.width(), screen.height(), width, height);
    mainwindow_->setFixedSize(geometry.width, geometry.height);
    mainwindow_->move(geometry.left, geometry.top);
}

void WindowShell::showErrorBox(const std::string& text) {
    failed_ = true;
    // The box goes when the operator dismisses it; the log keeps what it said.
    log_.debug("Error: " + text);
    gui_->run([this, text] {
        if (context_.showErrorBox)
            context_.showErrorBox(mainwindow_, QString::fromStdString(text));
    });
}

void WindowShell::close() {
    if (closing_.exchange(true))
        return;
    if (closingSteps_.stopSessions)
        closingSteps_.stopSessions();
    QMetaObject::invokeMethod(
        root_,
        [this] {
            // An open error box runs a loop of its own; closing it lets the
            // worker that waits for it unwind.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                    dialog->reject();
            }
            if (mainwindow_)
                mainwindow_->hide();
            quitOnceWorkersEnded(std::chrono::steady_clock::now() + closingSteps_.workersGrace);
        },
        Qt::QueuedConnection);
}

void WindowShell::quitOnceWorkersEnded(std::chrono::steady_clock::time_point giveUpAt) {
    // The process ends without unwinding right after the main loop, so
    // whatever a worker still has to write gets this moment at most.
    if (workers_.running() == 0 || std::chrono::steady_clock::now() >= giveUpAt) {
        mainLoop_.quit();
        return;
    }
    QTimer::singleShot(50, root_, [this, giveUpAt] { quitOnceWorkersEnded(giveUpAt); });
}

} // namespace corvath
