/*
 * Runs the one-client window. A first worker builds the status display, launches the browser,
 * fetches the captcha picture and puts up the panel. Each accepted answer then gets a worker of
 * its own, which hands the text to the client session; the session reports back through the status
 * methods and WindowCaptchaView. Code that runs on a worker reaches the widgets through
 * onGuiThread. The session pointer and the stopped flag are shared with the close and guarded by
 * sessionMutex_.
 */
#include "app/GUI.h"

#include "app/CaptchaPanel.h"
#include "app/InputError.h"
#include "app/MainWindow.h"
#include "app/RunFolders.h"
#include "app/StatusLine.h"
#include "app/Version.h"
#include "app/WindowLayout.h"
#include "app/WindowWidgets.h"
#include "browser/BrowserError.h"
#include "browser/BrowserLaunch.h"
#include "browser/DriverFetchProgress.h"
#include "browser/LaunchGuard.h"
#include "browser/Session.h"
#include "jobs/Dispatch.h"
#include "jobs/RunStopped.h"
#include "jobs/signin/SignIn.h"
#include "os/Utf8Path.h"
#include "portal/API.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <chrono>
#include <filesystem>

namespace corvath {

namespace {
// The bar's width in pixels; its height comes from its own size hint.
constexpr int kProgressBarLength = 375;

// Clears the flag that lets the next answer through when the submission
// worker ends, however it ends.
class SubmissionSlot {
  public:
    // Does not set the flag itself: answerCaptcha has already done so before the worker starts.
    explicit SubmissionSlot(std::atomic<bool>& running) : running_(running) {}
    ~SubmissionSlot() { running_ = false; }
    SubmissionSlot(const SubmissionSlot&) = delete;
    SubmissionSlot& operator=(const SubmissionSlot&) = delete;

  private:
    std::atomic<bool>& running_;
};
} // namespace

// Passes the sign-in steps' calls on to the window. submitCaptcha keeps it on its stack, so
// nothing may hold on to it after that call returns.
class GUI::WindowCaptchaView : public jobs::CaptchaView {
  public:
    explicit WindowCaptchaView(GUI& gui) : gui_(gui) {}
    void replacePicture(const jobs::PngBytes& png) override {
        // Decoded on the calling worker; only the finished image crosses to the GUI thread. If
        // decoding throws, the old picture stays in place.
        gui_.replaceCaptchaPicture(ImgFromUrl(png));
    }
    void clearAnswer() override { gui_.clearCaptchaAnswer(); }
    void closeCaptchaWindow() override { gui_.closeCaptchaWindow(); }

  private:
    GUI& gui_;
};

GUI::GUI(AppContext context)
    : shell_(std::move(context),
             [this](const std::string&, std::exception_ptr failure) {
                 reportRunStopped(std::move(failure));
             },
             {[this] { stopSession(); },
              [this] {
                  // These are plain pointers that do not turn null when their widgets are
                  // destroyed, so they are reset by hand; the status methods test them before use.
                  frame1 = nullptr;
                  processingLabel = nullptr;
                  periodLabel = nullptr;
                  versionLabel = nullptr;
                  progressBar = nullptr;
              },
              std::chrono::milliseconds(0)}) {
    load_user_details();
    // user_details is empty when the login file could not be read, and launchBrowser dereferences
    // it unchecked, so the worker must not start.
    if (shell_.closing())
        return;

    shell_.placeCentred(kMainWindowWidth, kMainWindowHeight);
    shell_.run(
        "mainThread", [this] { doLogin(); },
        [this] {
            if (shell_.context().whenWindowReady)
                shell_.context().whenWindowReady(*this);
        });
}

// Defaulted here because the header only forward-declares CaptchaPanel, and unique_ptr needs the
// complete type to delete it.
GUI::~GUI() = default;

// Runs in the constructor before the first worker starts. The workers only read user_details
// afterwards, so it needs no lock.
void GUI::load_user_details() {
    try {
        user_details.emplace(shell_.context().locations.loginFile());
    } catch (const LoginFileNotFound&) {
        shell_.showErrorBox("User Details File not found! Please configure it!");
        shell_.close();
        return;
    } catch (const InputError& failure) {
        shell_.showErrorBox(failure.what());
        shell_.close();
        return;
    }
    shell_.window()->setWindowTitle(
        QString::fromStdString(windowTitleFor(user_details->module_type)));
}

// ---- Status display --------------------------------------------------------

void GUI::setupStatusDisplay() {
    // The order of these steps matters: the window's grid and the frame's grid must exist before
    // the later steps fetch them with layout() and cast them, and processingLabel must exist
    // before it is added to row 1.
    shell_.onGuiThread([this] {
        frame1 = new QFrame(shell_.window());
        frame1->setObjectName("frame1");
        paintBackground(frame1);
        auto* grid = new QGridLayout(shell_.window());
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        grid->addWidget(frame1, 4, 0, Qt::AlignCenter);
    });
    setupProgressbar();
    shell_.onGuiThread([this] {
        auto* frameGrid = new QGridLayout(frame1);
        frameGrid->setContentsMargins(0, 0, 0, 0);
        frameGrid->setSpacing(0);
        auto* spacer = makeLabel(frame1, "spacer", QString(), 0);
        // Five text lines of empty height in row 0 keep processingLabel, in row 1, lower in the
        // frame.
        spacer->setFixedHeight(spacer->fontMetrics().lineSpacing() * 5);
        frameGrid->addWidget(spacer, 0, 0);
        frame1->show();
    });
    shell_.onGuiThread([this] {
        processingLabel = makeLabel(frame1, "processingLabel", "Processing your request...", 12);
        processingLabel->setAlignment(Qt::AlignCenter);
        makeWrappingStatusLine(processingLabel);
    });
    shell_.onGuiThread([this] {
        auto* grid = static_cast<QGridLayout*>(shell_.window()->layout());
        grid->setRowStretch(4, 1);
        grid->setColumnStretch(0, 1);
    });
    shell_.onGuiThread([this] {
        periodLabel = makeLabel(shell_.window(), "periodLabel", QString(), 12);
        periodLabel->setAlignment(Qt::AlignCenter);
        periodLabel->move(230, 183);
        periodLabel->adjustSize();
        periodLabel->show();
    });
    shell_.onGuiThread([this] {
        auto* frameGrid = static_cast<QGridLayout*>(frame1->layout());
        frameGrid->addWidget(processingLabel, 1, 0, Qt::AlignCenter);
        processingLabel->show();
    });
    shell_.onGuiThread(
        [this] { static_cast<QGridLayout*>(frame1->layout())->setRowStretch(0, 1); });
    setupVersionPlaceholder();
}

void GUI::setupProgressbar() {
    shell_.onGuiThread([this] {
        progressBar = new QProgressBar(shell_.window());
        progressBar->setObjectName("progressBar");
        progressBar->setOrientation(Qt::Horizontal);
        progressBar->setRange(0, 100);
        progressBar->setValue(0);
        progressBar->setTextVisible(false);
        progressBar->resize(kProgressBarLength, progressBar->sizeHint().height());
        progressBar->move(120, 150);
        progressBar->show();
        // The bar sits at a fixed place outside the grid, so it is raised above the sibling
        // widgets it may overlap.
        progressBar->raise();
    });
    updateProgressBar(10);
}

void GUI::setupVersionPlaceholder() {
    shell_.onGuiThread([this] {
        versionLabel = makeLabel(shell_.window(), "versionLabel", VERSION, 10);
        versionLabel->setAlignment(Qt::AlignRight);
        versionLabel->adjustSize();
        versionLabel->move(550, 345);
        versionLabel->show();
        versionLabel->raise();
    });
}

void GUI::updateProgressBar(Fraction value) {
    shell_.onGuiThread([this, value] {
        // Adds a share and does not set a position: 10 from setupProgressbar and 10 from
        // closeCaptchaWindow make 20. The bar gets only the whole number while the total keeps the
        // rest. Only the GUI thread touches the total, so it needs no lock, and it grows even when
        // the bar is gone.
        progressTotal_ = progressTotal_ + value;
        if (progressBar)
            progressBar->setValue(static_cast<int>(progressTotal_.whole()));
    });
}

Fraction GUI::progress() const {
    Fraction total;
    // The lambda writes to a local by reference, so this relies on onGuiThread returning only
    // after the lambda has run.
    shell_.onGuiThread([this, &total] { total = progressTotal_; });
    return total;
}

void GUI::setProcessingText(const std::string& text) {
    shell_.onGuiThread([this, text] {
        if (processingLabel)
            setStatusLineText(processingLabel, QString::fromStdString(text));
    });
}

// With 10 reached so far, a percent of 40 sets the bar to 40, while 100 or a negative value puts
// it back to 10. progressTotal_ itself does not change.
void GUI::showDriverFetch(const browser::DriverFetchProgress& fetch) {
    setProcessingText(browser::statusText(fetch));
    shell_.onGuiThread([this, fetch] {
        if (!progressBar)
            return;
        // The bar shows the fetch while it runs, then the run's own share again.
        progressBar->setValue(fetch.percent >= 0 && fetch.percent < 100
                                  ? fetch.percent
                                  : static_cast<int>(progressTotal_.whole()));
    });
}

void GUI::setPeriodText(const std::string& text) {
    shell_.onGuiThread([this, text] {
        if (!periodLabel)
            return;
        periodLabel->setText(QString::fromStdString(text));
        // No layout manages this label, so it must be resized by hand or a longer text would be
        // cut off.
        periodLabel->adjustSize();
    });
}

// ---- Browser ---------------------------------------------------------------

void GUI::doLogin() {
    // Comes first, so that launchBrowser has a status line and a bar to report to.
    setupStatusDisplay();
    launchBrowser();
    // session() is not null here: launchBrowser either stored a session or left by an exception.
    // The picture is decoded to a QImage because this is a worker, and a QPixmap belongs on the
    // GUI thread.
    const QImage picture =
        session()->captchaPicture([](const jobs::PngBytes& png) { return ImgFromUrl(png); });
    showEnterCaptchaWindow(picture);
}

void GUI::launchBrowser() {
    const AppContext& context = shell_.context();
    const UserDetails& details = *user_details;
    jobs::ClientLogin login{details.username.value_or(""), details.password.value_or(""), {}};
    // A missing module type becomes an empty string, which checkModuleType lets through.
    login.request.module_type = details.module_type.value_or("");
    login.request.financial_year = details.financial_year;
    login.request.period = details.period;

    jobs::SessionParts parts;
    shell_.wireBrowser(
        parts, [this](const browser::DriverFetchProgress& fetch) { showDriverFetch(fetch); });
    parts.folders = runFolders(context.locations);
    parts.status = this;
    parts.startWorker = [this](const std::string& name, std::function<void()> body) {
        shell_.workers().start(name, std::move(body));
    };
    parts.downloadWaitInSeconds = downloadWaitInSeconds;
    try {
        // The report is optional: if it cannot be made, the log says so and the run goes on
        // without it. This must come before login is moved into the session. The session gets only
        // a plain pointer, so report_ has to stay in place while the session may write to it.
        report_ = std::make_unique<jobs::ReportRecord>(
            jobs::ReportFiles(context.locations.dataFolder() / "reports",
                              std::chrono::system_clock::now()),
            login.username, login.request.financial_year.value_or(""),
            [this](const std::string& line) { shell_.log().debug(line); });
        parts.record = report_.get();
    } catch (const std::exception& failure) {
        shell_.log().debug(std::string("no report for this run: ") + failure.what());
    }

    try {
        // Inside the try because a refused module type throws here, before any session is made.
        parts.launch.downloadFolder = context.locations.downloadFolder(login.request.module_type);
        auto made = std::make_shared<jobs::ClientSession>(std::move(login), std::move(parts));
        bool closedAlready = false;
        {
            // stopSession sets its flag and reads session_ under the same mutex. Whichever side
            // comes second therefore sees what the other did, and a session cannot slip past the
            // close.
            std::lock_guard lock(sessionMutex_);
            closedAlready = sessionStopped_;
            session_ = made;
        }
        // A close that came first found no session to stop: the session's
        // start is then cut off at once, as any later close would cut it.
        if (closedAlready)
            made->close();
        made->openSignInPage();
    } catch (const browser::NoDriverStarted& failure) {
        endWithError(failure.what());
    } catch (const os::UnrepresentablePath& failure) {
        endWithError(failure.what());
    } catch (const InputError& failure) {
        endWithError(failure.what());
    }
}

void GUI::endWithError(const std::string& text) {
    setProcessingText(text);
    shell_.showErrorBox(text);
    shell_.close();
    // Unwinds the worker, so that doLogin does not go on to ask for a captcha picture.
    throw ProgramClosing();
}

// Returns a shared copy made under the lock, so the session stays alive while the caller uses it.
// Null until launchBrowser has stored one.
std::shared_ptr<jobs::ClientSession> GUI::session() const {
    std::lock_guard lock(sessionMutex_);
    return session_;
}

std::shared_ptr<browser::Session> GUI::currentDriver() const {
    const auto current = session();
    return current ? current->driver() : nullptr;
}

// ---- Captcha panel ---------------------------------------------------------

void GUI::showEnterCaptchaWindow(const QImage& image) {
    // The image is captured by reference, so the lambda must have run before this method returns.
    // The pixmap is made inside it, on the GUI thread.
    shell_.onGuiThread([this, &image] {
        CaptchaPanel::Handlers handlers;
        handlers.keyReleased = [this](QKeyEvent* event) { on_entry_focus(event); };
        handlers.answerGiven = [this] { answerCaptcha(); };
        captchaPanel =
            std::make_unique<CaptchaPanel>(shell_.window(), QPixmap::fromImage(image), handlers);
        // In the same turn of the GUI thread as the panel, so nobody ever sees
        // the panel under the old "Processing your request...".
        if (processingLabel)
            processingLabel->setText("Please solve the captcha...");
    });
}

void GUI::on_entry_focus(QKeyEvent*) {
    // With seven characters in the entry, the first six stay.
    if (captchaPanel)
        captchaPanel->keepAnswerShort();
}

void GUI::answerCaptcha() {
    if (!captchaPanel || !captchaPanel->captchaInput)
        return;
    // exchange sets the flag and returns its old value in one step. A second Return during a check
    // gets true back and is dropped; the first gets false and goes on.
    if (submissionRunning_.exchange(true)) {
        shell_.log().debug("An answer is still being checked; this one is ignored.");
        return;
    }
    // Copied into a string before the worker starts, because the worker may not read the widget.
    const std::string answer = captchaPanel->captchaInput->text().toStdString();
    shell_.workers().start("submission", [this, answer] {
        SubmissionSlot slot(submissionRunning_);
        submitCaptcha(answer);
    });
}

void GUI::submitCaptcha(const std::string& captcha) {
    WindowCaptchaView view(*this);
    // The panel goes up only after launchBrowser has stored a session, so there is one to call
    // here.
    session()->submitCaptcha(captcha, view);
}

void GUI::replaceCaptchaPicture(const QImage& image) {
    shell_.onGuiThread([this, &image] {
        if (captchaPanel)
            captchaPanel->showPicture(QPixmap::fromImage(image));
    });
}

void GUI::clearCaptchaAnswer() {
    shell_.onGuiThread([this] {
        if (captchaPanel && captchaPanel->captchaInput)
            captchaPanel->captchaInput->clear();
    });
}

void GUI::closeCaptchaWindow() {
    // Destroying the panel removes its widgets, which must happen on the GUI thread. Later calls
    // to replace the picture or clear the answer find no panel and do nothing.
    shell_.onGuiThread([this] { captchaPanel.reset(); });
    updateProgressBar(10);
    setProcessingText("Logged in Successfully! Processing your request...");
}

// ---- Jobs ------------------------------------------------------------------

void GUI::reportRunStopped(std::exception_ptr failure) {
    // Comes before the failure is sorted by type, so a run ended by RunEnded counts as a failure
    // too.
    shell_.recordFailure();
    try {
        // Rethrown only to tell the failure's type. RunEnded returns at once and keeps the present
        // status text; the other types go on to the message below.
        std::rethrow_exception(failure);
    } catch (const jobs::RunEnded&) {
        // The step that ended the run left the screen as the operator should see it.
        return;
    } catch (const jobs::BrowserSessionLost&) {
        // A driver killed from outside leaves its browser running; the
        // session has nothing left to do, so it ends now, browser and all.
        if (const auto current = session())
            current->close();
    } catch (...) {
        // Every other failure leaves the browser as it is until the close.
    }
    const std::string text = "The run stopped: " + jobs::whyTheRunStopped(failure);
    shell_.log().debug(text + " (" + jobs::detailOf(failure) + ")");
    setProcessingText(text);
}

// ---- Shutdown --------------------------------------------------------------

void GUI::stopSession() {
    std::shared_ptr<jobs::ClientSession> current;
    {
        // The flag is set even when there is no session yet, which is how launchBrowser learns of
        // the close. The session is closed after the lock is released, so callers of session() do
        // not wait for it.
        std::lock_guard lock(sessionMutex_);
        sessionStopped_ = true;
        current = session_;
    }
    if (current)
        current->close();
}

} // namespace corvath
