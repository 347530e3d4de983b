#pragma once

#include "app/AppContext.h"
#include "app/UserDetails.h"
#include "app/WindowShell.h"
#include "jobs/ClientSession.h"
#include "jobs/Fraction.h"
#include "jobs/StatusSink.h"
#include "jobs/report/ReportRecord.h"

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

namespace corvath {

class CaptchaPanel;

namespace testing {
class GuiProbe;
}

// The application object. Its constructor is the life of the program: it
// returns once the main loop has ended. It is never destroyed while workers
// may still run; the caller ends the process right after the constructor.
// It owns the status display, the captcha panel and the client session; the
// sign-in, the portal and the job belong to the session
// (jobs/ClientSession.h), and the steps below are the program's names for
// handing the window's side to it. The session reports through the window
// itself, as its status sink.
class GUI : private jobs::StatusSink {
  public:
    explicit GUI(AppContext context);
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;
    ~GUI() override;

    // 1 once an outcome ended the program early (an error box) or a run
    // stopped on a failure, so scripts can tell; else 0, a close by the
    // operator included.
    int exitStatus() const { return shell_.exitStatus(); }

  private:
    // Reaches the status operations and the session for the window's tests.
    friend class testing::GuiProbe;
    // The panel as the sign-in steps see it.
    class WindowCaptchaView;

    // The sign-in worker: the status display, the browser and the portal's
    // sign-in page, then the captcha panel.
    void doLogin();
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
    // Tries one answer; runs on a submission worker of its own.
    void submitCaptcha(const std::string& captcha);
    // Makes the client session for the login file's job and has it open the
    // portal's sign-in page; the outcomes that end the program end it here.
    void launchBrowser();
    std::shared_ptr<jobs::ClientSession> session() const;
    std::shared_ptr<browser::Session> currentDriver() const;
    // The close's part for the session, also one still being made.
    void stopSession();
    // A worker ended on a failure: the status line says that the run stopped
    // and why, the log keeps the detail, and a browser session that is gone
    // has what is left of its browser ended now rather than at the close.
    void reportRunStopped(std::exception_ptr failure);
    // An outcome that ends the program: status line, "Error" box, shutdown;
    // then ends the calling worker.
    [[noreturn]] void endWithError(const std::string& text);

    // Status surfaces, callable from any thread.
    void updateProgressBar(Fraction value);
    Fraction progress() const;
    void setProcessingText(const std::string& text);
    // A ChromeDriver fetch's progress in the status line and the bar.
    void showDriverFetch(const browser::DriverFetchProgress& fetch);
    void setPeriodText(const std::string& text);

    // What a job reports (jobs/StatusSink.h).
    void processing(const std::string& text) override { setProcessingText(text); }
    void period(const std::string& text) override { setPeriodText(text); }
    void addProgress(Fraction share) override { updateProgressBar(share); }
    void debug(const std::string& text) override { shell_.log().debug(text); }
    void print(const std::string& text) override { shell_.log().print(text); }
    void errorBox(const std::string& text) override { shell_.showErrorBox(text); }
    void close() override { shell_.close(); }

    WindowShell shell_;
    int downloadWaitInSeconds = 5;
    std::optional<UserDetails> user_details;

    // Widgets: created, changed and destroyed on the GUI thread only.
    QFrame* frame1 = nullptr;
    QLabel* processingLabel = nullptr;
    QLabel* periodLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    std::unique_ptr<CaptchaPanel> captchaPanel;

    mutable std::mutex sessionMutex_;
    std::shared_ptr<jobs::ClientSession> session_;
    // Set by the close under the mutex: a session made after it is cut off
    // as it is stored.
    bool sessionStopped_ = false;
    // What became of each period, in the data folder's "reports".
    std::unique_ptr<jobs::ReportRecord> report_;

    Fraction progressTotal_;
    // Set on the GUI thread when an answer goes to a worker, cleared when
    // that worker ends: two submissions must never type into one page.
    std::atomic<bool> submissionRunning_{false};
};

} // namespace corvath
