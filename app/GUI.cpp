#include "app/GUI.h"

#include "app/CaptchaPanel.h"
#include "app/DriverFetchSetup.h"
#include "app/HelveticaFont.h"
#include "app/MainWindow.h"
#include "app/RunFolders.h"
#include "app/StatusLine.h"
#include "app/Version.h"
#include "app/WindowLayout.h"
#include "browser/BrowserError.h"
#include "browser/BrowserLaunch.h"
#include "browser/LaunchGuard.h"
#include "browser/Session.h"
#include "jobs/Dispatch.h"
#include "jobs/RunStopped.h"
#include "jobs/signin/SignIn.h"
#include "os/Utf8Path.h"
#include "portal/API.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>

#include <filesystem>
#include <iostream>

namespace corvath {

namespace {
constexpr int kProgressBarLength = 375;

void paintBackground(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(kBackgroundColour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& text, int pointSize) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    if (pointSize > 0)
        label->setFont(helveticaFont(pointSize));
    paintBackground(label);
    return label;
}

// Clears the flag that lets the next answer through when the submission
// worker ends, however it ends.
class SubmissionSlot {
  public:
    explicit SubmissionSlot(std::atomic<bool>& running) : running_(running) {}
    ~SubmissionSlot() { running_ = false; }
    SubmissionSlot(const SubmissionSlot&) = delete;
    SubmissionSlot& operator=(const SubmissionSlot&) = delete;

  private:
    std::atomic<bool>& running_;
};
} // namespace

class GUI::WindowCaptchaView : public jobs::CaptchaView {
  public:
    explicit WindowCaptchaView(GUI& gui) : gui_(gui) {}
    void replacePicture(const jobs::PngBytes& png) override {
        gui_.replaceCaptchaPicture(ImgFromUrl(png));
    }
    void clearAnswer() override { gui_.clearCaptchaAnswer(); }
    void closeCaptchaWindow() override { gui_.closeCaptchaWindow(); }

  private:
    GUI& gui_;
};

GUI::GUI(AppContext context)
    : log_(context.out ? *context.out : std::cout), context_(std::move(context)) {
    log_.debug(std::string("Corvath Version=") + VERSION);
    // Asked before any window exists: on Windows it is a registry query.
    chrome_version = context_.fetchVersion ? context_.fetchVersion() : std::string();
    downloadWaitInSeconds = 5;

    resolveHelvetica();
    Window = new QWidget();
    Window->setObjectName("Window");
    Window->hide();
    gui_ = std::make_unique<GuiThread>(Window, closing_);

    mainwindow = new MainWindow(Window, [this] { on_close(); });
    mainwindow->setObjectName("mainwindow");
    // A window destroyed without a close request (its native window taken
    // away) still ends the program, with the window's widgets gone with it.
    QObject::connect(mainwindow, &QObject::destroyed, Window, [this] {
        mainwindow = nullptr;
        frame1 = nullptr;
        processingLabel = nullptr;
        periodLabel = nullptr;
        versionLabel = nullptr;
        progressBar = nullptr;
        on_close();
    });
    paintBackground(mainwindow);

    load_user_details();
    if (closing_)
        return;

    applyGeometry();
    mainwindow->show();

    if (context_.whenWindowReady)
        context_.whenWindowReady(*this);
    workers.start("mainThread", [this] { doLogin(); });
    mainLoop_.exec();
}

GUI::~GUI() = default;

void GUI::load_user_details() {
    try {
        user_details.emplace(context_.locations.loginFile());
    } catch (const LoginFileNotFound&) {
        showErrorBox("User Details File not found! Please configure it!");
        on_close();
        return;
    } catch (const InputError& failure) {
        showErrorBox(failure.what());
        on_close();
        return;
    }
    mainwindow->setWindowTitle(QString::fromStdString(windowTitleFor(user_details->module_type)));
}

void GUI::applyGeometry() {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const WindowGeometry geometry = centredGeometry(screen.width(), screen.height());
    mainwindow->setFixedSize(geometry.width, geometry.height);
    mainwindow->move(geometry.left, geometry.top);
}

// ---- Status display --------------------------------------------------------

void GUI::setupStatusDisplay() {
    gui_->run([this] {
        frame1 = new QFrame(mainwindow);
        frame1->setObjectName("frame1");
        paintBackground(frame1);
        auto* grid = new QGridLayout(mainwindow);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        grid->addWidget(frame1, 4, 0, Qt::AlignCenter);
    });
    setupProgressbar();
    gui_->run([this] {
        auto* frameGrid = new QGridLayout(frame1);
        frameGrid->setContentsMargins(0, 0, 0, 0);
        frameGrid->setSpacing(0);
        auto* spacer = makeLabel(frame1, "spacer", QString(), 0);
        spacer->setFixedHeight(spacer->fontMetrics().lineSpacing() * 5);
        frameGrid->addWidget(spacer, 0, 0);
        frame1->show();
    });
    gui_->run([this] {
        processingLabel = makeLabel(frame1, "processingLabel", "Processing your request...", 12);
        processingLabel->setAlignment(Qt::AlignCenter);
        makeWrappingStatusLine(processingLabel);
    });
    gui_->run([this] {
        auto* grid = static_cast<QGridLayout*>(mainwindow->layout());
        grid->setRowStretch(4, 1);
        grid->setColumnStretch(0, 1);
    });
    gui_->run([this] {
        periodLabel = makeLabel(mainwindow, "periodLabel", QString(), 12);
        periodLabel->setAlignment(Qt::AlignCenter);
        periodLabel->move(230, 183);
        periodLabel->adjustSize();
        periodLabel->show();
    });
    gui_->run([this] {
        auto* frameGrid = static_cast<QGridLayout*>(frame1->layout());
        frameGrid->addWidget(processingLabel, 1, 0, Qt::AlignCenter);
        processingLabel->show();
    });
    gui_->run([this] { static_cast<QGridLayout*>(frame1->layout())->setRowStretch(0, 1); });
    setupVersionPlaceholder();
}

void GUI::setupProgressbar() {
    gui_->run([this] {
        progressBar = new QProgressBar(mainwindow);
        progressBar->setObjectName("progressBar");
        progressBar->setOrientation(Qt::Horizontal);
        progressBar->setRange(0, 100);
        progressBar->setValue(0);
        progressBar->setTextVisible(false);
        progressBar->resize(kProgressBarLength, progressBar->sizeHint().height());
        progressBar->move(120, 150);
        progressBar->show();
        progressBar->raise();
    });
    updateProgressBar(10);
}

void GUI::setupVersionPlaceholder() {
    gui_->run([this] {
        versionLabel = makeLabel(mainwindow, "versionLabel", VERSION, 10);
        versionLabel->setAlignment(Qt::AlignRight);
        versionLabel->adjustSize();
        versionLabel->move(550, 345);
        versionLabel->show();
        versionLabel->raise();
    });
}

void GUI::updateProgressBar(Fraction value) {
    gui_->run([this, value] {
        progressTotal_ = progressTotal_ + value;
        if (progressBar)
            progressBar->setValue(static_cast<int>(progressTotal_.whole()));
    });
}

Fraction GUI::progress() const {
    Fraction total;
    gui_->run([this, &total] { total = progressTotal_; });
    return total;
}

void GUI::setProcessingText(const std::string& text) {
    gui_->run([this, text] {
        if (processingLabel)
            setStatusLineText(processingLabel, QString::fromStdString(text));
    });
}

void GUI::showDriverFetch(const browser::DriverFetchProgress& fetch) {
    setProcessingText(driverFetchStatus(fetch));
    gui_->run([this, fetch] {
        if (!progressBar)
            return;
        // The bar shows the fetch while it runs, then the run's own share again.
        progressBar->setValue(fetch.percent >= 0 && fetch.percent < 100
                                  ? fetch.percent
                                  : static_cast<int>(progressTotal_.whole()));
    });
}

void GUI::setPeriodText(const std::string& text) {
    gui_->run([this, text] {
        if (!periodLabel)
            return;
        periodLabel->setText(QString::fromStdString(text));
        periodLabel->adjustSize();
    });
}

void GUI::showErrorBox(const std::string& text) {
    failed_ = true;
    // The box goes when the operator dismisses it; the log keeps what it said.
    log_.debug("Error: " + text);
    gui_->run([this, text] {
        if (context_.showErrorBox)
            context_.showErrorBox(mainwindow, QString::fromStdString(text));
    });
}

// ---- Browser ---------------------------------------------------------------

void GUI::doLogin() {
    setupStatusDisplay();
    launchBrowser();
    const QImage picture =
        session()->captchaPicture([](const jobs::PngBytes& png) { return ImgFromUrl(png); });
    showEnterCaptchaWindow(picture);
}

void GUI::launchBrowser() {
    const UserDetails& details = *user_details;
    jobs::ClientLogin login{details.username.value_or(""), details.password.value_or(""), {}};
    login.request.module_type = details.module_type.value_or("");
    login.request.financial_year = details.financial_year;
    login.request.period = details.period;

    jobs::SessionParts parts;
    parts.startBrowser = [this](const browser::LaunchOptions& options,
                                browser::LaunchGuard& guard) {
        return context_.startBrowser(context_.settings.chromeDriverPath, chrome_version, options,
                                     guard);
    };
    parts.launch = launchOptionsFrom(context_.settings, context_.locations);
    parts.launch.driverFetch.progress = [this](const browser::DriverFetchProgress& fetch) {
        showDriverFetch(fetch);
    };
    parts.hosts = context_.hosts;
    parts.folders = runFolders(context_.locations);
    parts.status = &statusSink_;
    parts.startWorker = [this](const std::string& name, std::function<void()> body) {
        workers.start(name, std::move(body));
    };
    parts.downloadWaitInSeconds = downloadWaitInSeconds;
    parts.apiLines = [this](std::string_view line) { log_.print(std::string(line)); };
    try {
        report_ = std::make_unique<jobs::ReportRecord>(
            jobs::ReportFiles(context_.locations.dataFolder() / "reports",
                              std::chrono::system_clock::now()),
            login.username, login.request.financial_year.value_or(""),
            [this](const std::string& line) { log_.debug(line); });
        parts.record = report_.get();
    } catch (const std::exception& failure) {
        log_.debug(std::string("no report for this run: ") + failure.what());
    }

    try {
        parts.launch.downloadFolder = context_.locations.downloadFolder(login.request.module_type);
        auto made = std::make_shared<jobs::ClientSession>(std::move(login), std::move(parts));
        bool closedAlready = false;
        {
            std::lock_guard lock(sessionMutex_);
            closedAlready = closing_;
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
    showErrorBox(text);
    on_close();
    throw ProgramClosing();
}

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
    gui_->run([this, &image] {
        CaptchaPanel::Handlers handlers;
        handlers.keyReleased = [this](QKeyEvent* event) { on_entry_focus(event); };
        handlers.answerGiven = [this] { answerCaptcha(); };
        captchaPanel =
            std::make_unique<CaptchaPanel>(mainwindow, QPixmap::fromImage(image), handlers);
        // In the same turn of the GUI thread as the panel, so nobody ever sees
        // the panel under the old "Processing your request...".
        if (processingLabel)
            processingLabel->setText("Please solve the captcha...");
    });
}

void GUI::on_entry_focus(QKeyEvent*) {
    if (captchaPanel)
        captchaPanel->keepAnswerShort();
}

void GUI::answerCaptcha() {
    if (!captchaPanel || !captchaPanel->captchaInput)
        return;
    if (submissionRunning_.exchange(true)) {
        log_.debug("An answer is still being checked; this one is ignored.");
        return;
    }
    const std::string answer = captchaPanel->captchaInput->text().toStdString();
    workers.start("submission", [this, answer] {
        SubmissionSlot slot(submissionRunning_);
        submitCaptcha(answer);
    });
}

void GUI::submitCaptcha(const std::string& captcha) {
    WindowCaptchaView view(*this);
    session()->submitCaptcha(captcha, view);
}

void GUI::replaceCaptchaPicture(const QImage& image) {
    gui_->run([this, &image] {
        if (captchaPanel)
            captchaPanel->showPicture(QPixmap::fromImage(image));
    });
}

void GUI::clearCaptchaAnswer() {
    gui_->run([this] {
        if (captchaPanel && captchaPanel->captchaInput)
            captchaPanel->captchaInput->clear();
    });
}

void GUI::closeCaptchaWindow() {
    gui_->run([this] { captchaPanel.reset(); });
    updateProgressBar(10);
    setProcessingText("Logged in Successfully! Processing your request...");
}

// ---- Jobs ------------------------------------------------------------------

void GUI::start_task() {
    session()->start_task();
}

void GUI::reportRunStopped(std::exception_ptr failure) {
    failed_ = true;
    try {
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
    log_.debug(text + " (" + jobs::detailOf(failure) + ")");
    setProcessingText(text);
}

// ---- Shutdown --------------------------------------------------------------

void GUI::on_close() {
    std::shared_ptr<jobs::ClientSession> current;
    {
        std::lock_guard lock(sessionMutex_);
        if (closing_.exchange(true))
            return;
        current = session_;
    }
    if (current)
        current->close();
    QMetaObject::invokeMethod(
        Window,
        [this] {
            // An open error box runs a loop of its own; closing it lets the
            // worker that waits for it unwind.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                    dialog->reject();
            }
            if (mainwindow)
                mainwindow->hide();
            mainLoop_.quit();
        },
        Qt::QueuedConnection);
}

} // namespace corvath
