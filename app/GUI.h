#pragma once

#include "app/AppContext.h"
#include "app/DebugLog.h"
#include "app/GuiStatusSink.h"
#include "app/GuiThread.h"
#include "app/InputError.h"
#include "app/UserDetails.h"
#include "app/Workers.h"
#include "jobs/ClientSession.h"
#include "jobs/Fraction.h"
#include "jobs/report/ReportRecord.h"

#include <QEventLoop>
#include <QImage>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QFrame;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QWidget;

namespace corvath {

class CaptchaPanel;
class MainWindow;

// The application object. Its constructor is the life of the program: it
// returns once the main loop has ended. It is never destroyed while workers
// may still run; the caller ends the process right after the constructor.
// It owns the window and the client session; the sign-in, the portal and the
// job belong to the session (jobs/ClientSession.h), and the steps below are
// the program's names for handing the window's side to it.
class GUI {
  private:
    // Declared first: the worker pool below refers to it.
    std::atomic<bool> closing_{false};

  public:
    explicit GUI(AppContext context);
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;
    ~GUI();

    // The sign-in worker: the status display, the browser and the portal's
    // sign-in page, then the captcha panel.
    void doLogin();
    void updateProgressBar(Fraction value);

    // Tries one answer; runs on a submission worker of its own.
    void submitCaptcha(const std::string& captcha);
    // Opens the job's dashboard and starts its download run; on the worker
    // whose answer completed the sign-in.
    void start_task();

    // The one shutdown: quits the browser (also one still starting) and ends
    // the main loop. Callable from any thread, any number of times.
    void on_close();

    // Status surfaces, callable from any thread.
    void setProcessingText(const std::string& text);
    // A ChromeDriver fetch's progress in the status line and the bar.
    void showDriverFetch(const browser::DriverFetchProgress& fetch);
    void setPeriodText(const std::string& text);
    void showErrorBox(const std::string& text);
    DebugLog& debugLog() { return log_; }

    std::shared_ptr<browser::Session> currentDriver() const;
    bool closing() const { return closing_; }
    // What the process ends with: 1 once an outcome ended the program early
    // (an error box) or a run stopped on a failure, so scripts can tell;
    // else 0, a close by the operator included.
    int exitStatus() const { return failed_ ? 1 : 0; }
    Fraction progress() const;
    const AppContext& context() const { return context_; }

    // For the tests that drive the real window. Widgets are touched on the
    // GUI thread only.
    QWidget* rootWindow() const { return Window; }
    MainWindow* mainWindow() const { return mainwindow; }
    CaptchaPanel* captchaPanelShown() const { return captchaPanel.get(); }
    Workers& workerPool() { return workers; }
    const Workers& workerPool() const { return workers; }

  private:
    void load_user_details();
    void setupStatusDisplay();
    void setupProgressbar();
    void setupVersionPlaceholder();
    // The captcha panel. showEnterCaptchaWindow and closeCaptchaWindow may be
    // called from any thread; on_entry_focus runs on the GUI thread.
    void showEnterCaptchaWindow(const QImage& image);
    void on_entry_focus(QKeyEvent* event);
    void closeCaptchaWindow();
    void replaceCaptchaPicture(const QImage& image);
    void clearCaptchaAnswer();
    // Return or Submit: reads the answer now, on the GUI thread, and hands it
    // to a new submission worker unless one is still at work.
    void answerCaptcha();
    // Makes the client session for the login file's job and has it open the
    // portal's sign-in page; the outcomes that end the program end it here.
    void launchBrowser();
    std::shared_ptr<jobs::ClientSession> session() const;
    // A worker ended on a failure: the status line says that the run stopped
    // and why, the log keeps the detail, and a browser session that is gone
    // has what is left of its browser ended now rather than at the close.
    void reportRunStopped(std::exception_ptr failure);
    // An outcome that ends the program: status line, "Error" box, shutdown;
    // then ends the calling worker.
    [[noreturn]] void endWithError(const std::string& text);
    void applyGeometry();

    // The panel as the sign-in steps see it.
    class WindowCaptchaView;

    DebugLog log_;
    std::string chrome_version;
    int downloadWaitInSeconds = 0;
    std::optional<UserDetails> user_details;
    Workers workers{closing_, [this](const std::string&, std::exception_ptr failure) {
                        reportRunStopped(std::move(failure));
                    }};

    // Widgets: created, changed and destroyed on the GUI thread only.
    QWidget* Window = nullptr;
    MainWindow* mainwindow = nullptr;
    QFrame* frame1 = nullptr;
    QLabel* processingLabel = nullptr;
    QLabel* periodLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    std::unique_ptr<CaptchaPanel> captchaPanel;

    AppContext context_;
    QEventLoop mainLoop_;
    std::unique_ptr<GuiThread> gui_;

    mutable std::mutex sessionMutex_;
    std::shared_ptr<jobs::ClientSession> session_;
    // What became of each period, in the data folder's "reports".
    std::unique_ptr<jobs::ReportRecord> report_;

    Fraction progressTotal_;
    GuiStatusSink statusSink_{*this};
    // Set on the GUI thread when an answer goes to a worker, cleared when
    // that worker ends: two submissions must never type into one page.
    std::atomic<bool> submissionRunning_{false};
    std::atomic<bool> failed_{false};
};

} // namespace corvath
