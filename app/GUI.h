#pragma once

#include "app/AppContext.h"
#include "app/DebugLog.h"
#include "app/GuiStatusSink.h"
#include "app/GuiThread.h"
#include "app/InputError.h"
#include "app/UserDetails.h"
#include "app/Workers.h"
#include "jobs/CancelToken.h"
#include "jobs/Fraction.h"
#include "jobs/RunContext.h"

#include <QEventLoop>
#include <QImage>

#include <nlohmann/json.hpp>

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

namespace portal {
class API;
}

// The application object. Its constructor is the life of the program: it
// returns once the main loop has ended. It is never destroyed while workers
// may still run; the caller ends the process right after the constructor.
class GUI {
  private:
    // Declared first: the worker pool below refers to it.
    std::atomic<bool> closing_{false};

  public:
    explicit GUI(AppContext context);
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;
    ~GUI();

    void load_user_details();
    void doLogin();
    void setupStatusDisplay();
    void setupProgressbar();
    void setupVersionPlaceholder();
    void updateProgressBar(Fraction value);

    // The captcha panel. showEnterCaptchaWindow and closeCaptchaWindow may be
    // called from any thread; on_entry_focus runs on the GUI thread.
    void showEnterCaptchaWindow(const QImage& image);
    void on_entry_focus(QKeyEvent* event);
    // Tries one answer; runs on a submission worker of its own.
    void submitCaptcha(const std::string& captcha);
    void closeCaptchaWindow();
    void replaceCaptchaPicture(const QImage& image);
    void clearCaptchaAnswer();

    // Opens the job's dashboard and starts its download run; on the worker
    // whose answer completed the sign-in.
    void start_task();

    // What a job step sees of the program.
    jobs::RunContext runContext();

    // The one shutdown: quits the browser (also one still starting) and ends
    // the main loop. Callable from any thread, any number of times.
    void on_close();

    // Status surfaces, callable from any thread.
    void setProcessingText(const std::string& text);
    void setPeriodText(const std::string& text);
    void showErrorBox(const std::string& text);

    std::shared_ptr<browser::Session> currentDriver() const;
    bool closing() const { return closing_; }
    // What the process ends with: 1 once an outcome ended the program early
    // (an error box) or a run stopped on a failure, so scripts can tell;
    // else 0, a close by the operator included.
    int exitStatus() const { return failed_ ? 1 : 0; }
    Fraction progress() const;
    const AppContext& context() const { return context_; }

    DebugLog log;
    std::string chrome_version;
    int downloadWaitInSeconds = 0;
    std::optional<UserDetails> user_details;
    // Built from the browser's cookies once the sign-in succeeds.
    std::shared_ptr<portal::API> api;
    nlohmann::json cookies;
    Workers workers{closing_, [this](const std::string&, std::exception_ptr failure) {
                        reportRunStopped(std::move(failure));
                    }};
    // Cancelled first thing in on_close: every pause and retry of a job ends,
    // and so do a browser launch, the browser's waits and portal requests.
    jobs::CancelToken cancel;

    // Widgets: created, changed and destroyed on the GUI thread only.
    QWidget* Window = nullptr;
    MainWindow* mainwindow = nullptr;
    QFrame* frame1 = nullptr;
    QLabel* processingLabel = nullptr;
    QLabel* periodLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    std::unique_ptr<CaptchaPanel> captchaPanel;

  private:
    // Return or Submit: reads the answer now, on the GUI thread, and hands it
    // to a new submission worker unless one is still at work.
    void answerCaptcha();
    void launchBrowser();
    void adoptDriver(std::shared_ptr<browser::Session> session);
    // A worker ended on a failure: the status line says that the run stopped
    // and why, the log keeps the detail, and a browser session that is gone
    // has what is left of its browser ended now rather than at the close.
    void reportRunStopped(std::exception_ptr failure);
    // An outcome that ends the program: status line, "Error" box, shutdown;
    // then ends the calling worker.
    [[noreturn]] void endWithError(const std::string& text);
    void applyGeometry();

    AppContext context_;
    QEventLoop mainLoop_;
    std::unique_ptr<GuiThread> gui_;

    mutable std::mutex driverMutex_;
    std::shared_ptr<browser::Session> driver_;

    Fraction progressTotal_;
    GuiStatusSink statusSink_{*this};
    // Set on the GUI thread when an answer goes to a worker, cleared when
    // that worker ends: two submissions must never type into one page.
    std::atomic<bool> submissionRunning_{false};
    std::atomic<bool> failed_{false};
};

} // namespace corvath
