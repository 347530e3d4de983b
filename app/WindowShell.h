#pragma once

#include "app/AppContext.h"
#include "app/DebugLog.h"
#include "app/DriverFetchSetup.h"
#include "app/GuiThread.h"
#include "app/Workers.h"
#include "browser/DriverFetch.h"

#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace corvath {

class MainWindow;

// The frame both windows are built on: the hidden root window with the main
// window over it, the debug log, the worker pool, the error box, the one
// close, and the browser start as the settings have it. The window built on
// it adds its own widgets and flow, then calls run(), the life of the
// program.
class WindowShell {
  private:
    // Declared first: the worker pool and the GUI thread refer to it.
    std::atomic<bool> closing_{false};

  public:
    // What the window built on the frame adds to the close.
    struct Closing {
        // Ends the window's sessions and every wait of theirs; any thread.
        std::function<void()> stopSessions;
        // The main window was destroyed without a close request, and the
        // window's own widgets with it; on the GUI thread, before the close.
        std::function<void()> windowGone;
        // How long the main loop may go on after the close for the workers
        // to end: a list's worker records the clients the close cut short.
        std::chrono::milliseconds workersGrace{0};
    };

    // Writes the version line, asks for Chrome's version and makes the
    // windows (the main window hidden until run()).
    WindowShell(AppContext context, Workers::FailureHandler workerFailed, Closing closing);
    WindowShell(const WindowShell&) = delete;
    WindowShell& operator=(const WindowShell&) = delete;
    ~WindowShell();

    // Shows the main window, runs `whenShown`, starts the first worker and
    // runs the main loop until the close.
    void run(const std::string& workerName, std::function<void()> body,
             const std::function<void()>& whenShown = {});

    // on_close, the one shutdown: stops the sessions, dismisses open error
    // boxes, hides the window and ends the main loop. Callable from any
    // thread, any number of times.
    void close();
    bool closing() const { return closing_; }

    // What the process ends with: 1 once an error box was shown or a run
    // failed, so scripts can tell; else 0, a close by the operator included.
    int exitStatus() const { return failed_ ? 1 : 0; }
    void recordFailure() { failed_ = true; }

    // Null once the window is gone. Touched on the GUI thread only.
    MainWindow* window() const { return mainwindow_; }
    // The hidden window the main window sits on; it outlives it.
    QWidget* root() const { return root_; }
    // A fixed size, centred on the screen.
    void placeCentred(int width, int height);
    // Runs `change` on the GUI thread and waits for it; throws
    // ProgramClosing into a worker once the close has begun.
    void onGuiThread(const std::function<void()>& change) const { gui_->run(change); }
    // The modal "Error" box over the window; returns once it is dismissed.
    // Counts as a failure for the exit status.
    void showErrorBox(const std::string& text);

    DebugLog& log() { return log_; }
    Workers& workers() { return workers_; }
    const Workers& workers() const { return workers_; }
    const AppContext& context() const { return context_; }

    // Fills in how a session starts its browser: the configured ChromeDriver
    // with the Chrome version found at start, the launch as the settings have
    // it, the portal hosts and the API client's lines to the log. `Parts` is
    // jobs::SessionParts or a list's jobs::batch::ClientRunParts.
    template <class Parts>
    void wireBrowser(Parts& parts,
                     std::function<void(const browser::DriverFetchProgress&)> showFetch) {
        parts.startBrowser = [this](const browser::LaunchOptions& options,
                                    browser::LaunchGuard& guard) {
            return context_.startBrowser(context_.settings.chromeDriverPath, chromeVersion_,
                                         options, guard);
        };
        parts.launch = launchOptionsFrom(context_.settings, context_.locations);
        parts.launch.driverFetch.progress = std::move(showFetch);
        parts.hosts = context_.hosts;
        parts.apiLines = [this](std::string_view line) { log_.print(std::string(line)); };
    }

  private:
    void quitOnceWorkersEnded(std::chrono::steady_clock::time_point giveUpAt);

    AppContext context_;
    DebugLog log_;
    std::string chromeVersion_;
    Workers workers_;
    Closing closingSteps_;

    // Created, changed and destroyed on the GUI thread only.
    QWidget* root_ = nullptr;
    MainWindow* mainwindow_ = nullptr;

    QEventLoop mainLoop_;
    std::unique_ptr<GuiThread> gui_;
    std::atomic<bool> failed_{false};
};

} // namespace corvath
