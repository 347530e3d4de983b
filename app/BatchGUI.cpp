#include "app/BatchGUI.h"

#include "app/CaptchaPanel.h"
#include "app/DriverFetchSetup.h"
#include "app/HelveticaFont.h"
#include "app/MainWindow.h"
#include "app/PasswordPanel.h"
#include "app/StatusLine.h"
#include "app/Version.h"
#include "app/WindowLayout.h"
#include "browser/BrowserLaunch.h"
#include "jobs/batch/BatchRun.h"
#include "jobs/batch/ClientsFile.h"
#include "os/Utf8Path.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <iostream>

namespace corvath {

namespace {

// The one-client window's width: the captcha panel then sits exactly where
// it sits there.
constexpr int kWidth = kMainWindowWidth;
constexpr int kHeight = 600;
constexpr int kLineHeight = 24;
// The captcha panel keeps the one-client window's proportions in an area of
// that window's size at the top.
constexpr int kCaptchaAreaHeight = kMainWindowHeight;
constexpr int kMargin = 20;
constexpr int kStatusTop = 175;
constexpr auto kLongestCloseWait = std::chrono::seconds(3);

void paintBackground(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(kBackgroundColour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const char* name, int pointSize, int top, int height) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(helveticaFont(pointSize));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(kMargin, top, kWidth - 2 * kMargin, height);
    paintBackground(label);
    label->show();
    return label;
}

} // namespace

// What the list shows, carried to the window's thread.
class BatchGUI::WindowView : public jobs::batch::BatchView {
  public:
    explicit WindowView(BatchGUI& gui) : gui_(gui) {}
    void sessionLine(int slot, const std::string& text) override {
        gui_.setSessionLine(slot, text);
    }
    void status(const std::string& text) override { gui_.setStatus(text); }
    void log(const std::string& text) override { gui_.log_.debug(text); }
    void print(const std::string& text) override { gui_.log_.print(text); }
    void clientsDone(int done, int total) override { gui_.setClientsDone(done, total); }
    void finished(const std::string& summary, const std::filesystem::path& report) override {
        gui_.showFinished(summary, report);
    }

  private:
    BatchGUI& gui_;
};

BatchGUI::BatchGUI(AppContext context, std::filesystem::path clientsFile)
    : context_(std::move(context)), clientsFile_(std::move(clientsFile)),
      log_(context_.out ? *context_.out : std::cout) {
    log_.debug(std::string("Corvath Version=") + VERSION);
    chromeVersion_ = context_.fetchVersion ? context_.fetchVersion() : std::string();
    view_ = std::make_unique<WindowView>(*this);

    resolveHelvetica();
    root_ = new QWidget();
    root_->setObjectName("Window");
    root_->hide();
    gui_ = std::make_unique<GuiThread>(root_, closing_);
    buildWindow();
    window_->show();
    if (context_.whenBatchWindowReady)
        context_.whenBatchWindowReady(*this);
    workers_.start("clients", [this] { runList(); });
    mainLoop_.exec();
}

BatchGUI::~BatchGUI() = default;

void BatchGUI::buildWindow() {
    window_ = new MainWindow(root_, [this] { on_close(); });
    window_->setObjectName("mainwindow");
    window_->setWindowTitle(
        QString::fromStdString("Corvath - " + os::printablePath(clientsFile_.filename())));
    paintBackground(window_);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    window_->setFixedSize(kWidth, kHeight);
    window_->move((screen.width() - kWidth) / 2, (screen.height() - kHeight) / 2);
    QObject::connect(window_, &QObject::destroyed, root_, [this] {
        window_ = nullptr;
        on_close();
    });

    captchaArea_ = new QWidget(window_);
    captchaArea_->setObjectName("captchaArea");
    captchaArea_->setGeometry(0, 0, kWidth, kCaptchaAreaHeight);
    paintBackground(captchaArea_);

    clientLabel_ = makeLabel(window_, "clientLabel", 12, 8, 28);
    statusLabel_ = makeLabel(window_, "processingLabel", 11, kStatusTop, 48);
    statusLabel_->setText("Reading the list of clients...");

    progressBar_ = new QProgressBar(window_);
    progressBar_->setObjectName("progressBar");
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    progressBar_->setFormat("%v of %m clients");
    progressBar_->setGeometry(120, kStatusTop + 56, kWidth - 240, 22);
    progressBar_->show();

    const int linesTop = kStatusTop + 90;
    for (int slot = 0; slot < context_.settings.batchSessions(); ++slot) {
        const std::string name = "sessionLine" + std::to_string(slot);
        auto* line =
            makeLabel(window_, name.c_str(), 10, linesTop + slot * kLineHeight, kLineHeight);
        line->setWordWrap(false);
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        sessionLabels_.push_back(line);
    }

    summaryLabel_ = makeLabel(window_, "summaryLabel", 12, kHeight - 130, 52);
    reportButton_ = new QPushButton("Open the report", window_);
    reportButton_->setObjectName("reportButton");
    reportButton_->setFont(helveticaFont(10));
    reportButton_->adjustSize();
    reportButton_->move((kWidth - reportButton_->width()) / 2, kHeight - 72);
    reportButton_->hide();

    auto* version = makeLabel(window_, "versionLabel", 10, kHeight - 30, 22);
    version->setAlignment(Qt::AlignRight);
    version->setText(VERSION);
    for (QWidget* widget : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (widget != captchaArea_)
            widget->raise();
}

void BatchGUI::runList() {
    jobs::batch::ClientsList list;
    try {
        list = jobs::batch::readClientsFile(clientsFile_);
    } catch (const jobs::batch::ClientsFileError& failure) {
        failed_ = true;
        setStatus(failure.what());
        showErrorBox(failure.what());
        on_close();
        return;
    }
    for (const auto& rejected : list.rejected)
        log_.debug("not run: " + rejected.reason);

    jobs::batch::ClientRunParts parts;
    parts.startBrowser = [this](const browser::LaunchOptions& options,
                                browser::LaunchGuard& guard) {
        return context_.startBrowser(context_.settings.chromeDriverPath, chromeVersion_, options,
                                     guard);
    };
    parts.launch = launchOptionsFrom(context_.settings, context_.locations);
    parts.launch.driverFetch.progress = [this](const browser::DriverFetchProgress& fetch) {
        setStatus(driverFetchStatus(fetch));
    };
    parts.hosts = context_.hosts;
    parts.clientsFolder = context_.locations.dataFolder() / "clients";
    parts.captchas = &captchas_;
    parts.view = view_.get();
    parts.stop = &stop_;
    parts.apiLines = [this](std::string_view line) { log_.print(std::string(line)); };
    parts.checkPicture = [](const jobs::PngBytes& png) { ImgFromUrl(png); };
    const bool anyFromStore =
        std::any_of(list.clients.begin(), list.clients.end(),
                    [](const jobs::batch::ClientRow& client) { return client.password.empty(); });
    if (anyFromStore) {
        passwords_ = jobs::batch::PasswordKeeper::openPlatformStore();
        if (!passwords_->storeReachable()) {
            const std::string text = passwords_->whyNoStore() +
                                     ". Empty password cells are asked for in this window, for "
                                     "this sitting only.";
            setStatus(text);
            log_.debug(text);
        }
        parts.passwords = passwords_.get();
    }

    std::optional<jobs::ReportFiles> report;
    try {
        report.emplace(context_.locations.dataFolder() / "reports",
                       std::chrono::system_clock::now());
    } catch (const std::exception& failure) {
        failed_ = true;
        const std::string text = std::string("The report cannot be written: ") + failure.what();
        setStatus(text);
        showErrorBox(text);
        on_close();
        return;
    }
    jobs::batch::BatchSettings settings;
    settings.sessions = context_.settings.batchSessions();
    settings.startSpacing = context_.settings.batchStartSpacing();
    settings.captchaPatience = context_.settings.batchCaptchaWait();
    jobs::batch::BatchRun batch(std::move(list), std::move(parts), std::move(*report), settings);
    batch.run();
    if (!batch.allComplete())
        failed_ = true;
}

void BatchGUI::onWindow(const std::function<void()>& change) {
    // After the close the list still records its clients; the window it
    // would show them in is gone, and that must not stop the recording.
    try {
        gui_->run(change);
    } catch (const ProgramClosing&) {
    }
}

void BatchGUI::setStatus(const std::string& text) {
    onWindow([this, text] {
        if (statusLabel_)
            statusLabel_->setText(QString::fromStdString(text));
    });
}

void BatchGUI::setSessionLine(int slot, const std::string& text) {
    onWindow([this, slot, text] {
        if (slot >= 0 && slot < static_cast<int>(sessionLabels_.size()) && sessionLabels_[slot]) {
            // One line per session: a long line is shortened, the whole of
            // it in the tooltip and the log.
            QLabel* line = sessionLabels_[slot];
            const QString whole = QString::fromStdString(text);
            line->setText(line->fontMetrics().elidedText(whole, Qt::ElideRight, line->width()));
            line->setToolTip(whole);
        }
    });
}

void BatchGUI::setClientsDone(int done, int total) {
    onWindow([this, done, total] {
        if (!progressBar_)
            return;
        progressBar_->setRange(0, std::max(1, total));
        progressBar_->setValue(done);
    });
}

void BatchGUI::showFinished(const std::string& summary, const std::filesystem::path& report) {
    onWindow([this, summary, report] {
        if (summaryLabel_)
            summaryLabel_->setText(QString::fromStdString(summary));
        if (clientLabel_)
            clientLabel_->clear();
        if (!reportButton_)
            return;
        QObject::connect(reportButton_, &QPushButton::clicked, reportButton_, [report] {
            QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdString(os::utf8Path(report))));
        });
        reportButton_->show();
    });
}

void BatchGUI::showErrorBox(const std::string& text) {
    log_.debug("Error: " + text);
    onWindow([this, text] {
        if (context_.showErrorBox)
            context_.showErrorBox(window_, QString::fromStdString(text));
    });
}

void BatchGUI::showFrontCaptcha() {
    const auto question = captchas_.front();
    QImage picture;
    if (question) {
        try {
            picture = ImgFromUrl(question->picture);
        } catch (const CaptchaPictureError& failure) {
            log_.debug(failure.what());
        }
    }
    onWindow([this, question, picture] {
        if (!question || question->asksPassword)
            captchaPanel_.reset();
        if (!question || !question->asksPassword)
            passwordPanel_.reset();
        if (!question) {
            shownQuestion_.reset();
            if (clientLabel_)
                clientLabel_->clear();
            return;
        }
        if (!captchaArea_)
            return;
        if (clientLabel_)
            clientLabel_->setText(QString::fromStdString(question->clientText));
        if (question->asksPassword) {
            passwordPanel_ = std::make_unique<PasswordPanel>(captchaArea_, question->portalUser,
                                                             question->canRemember,
                                                             [this] { answerPassword(); });
            shownQuestion_ = question->id;
            if (statusLabel_)
                statusLabel_->setText("Please type the client's portal password...");
            return;
        }
        if (!captchaPanel_) {
            CaptchaPanel::Handlers handlers;
            handlers.keyReleased = [this](QKeyEvent*) {
                if (captchaPanel_)
                    captchaPanel_->keepAnswerShort();
            };
            handlers.answerGiven = [this] { answerCaptcha(); };
            captchaPanel_ =
                std::make_unique<CaptchaPanel>(captchaArea_, QPixmap::fromImage(picture), handlers);
        } else {
            captchaPanel_->showPicture(QPixmap::fromImage(picture));
            if (captchaPanel_->captchaInput)
                captchaPanel_->captchaInput->clear();
        }
        shownQuestion_ = question->id;
        if (statusLabel_)
            statusLabel_->setText("Please solve the captcha...");
    });
}

void BatchGUI::answerCaptcha() {
    if (!captchaPanel_ || !captchaPanel_->captchaInput || !shownQuestion_)
        return;
    const std::string answer = captchaPanel_->captchaInput->text().toStdString();
    captchas_.answer(*shownQuestion_, answer);
    statusLabel_->setText("Checking the answer...");
}

void BatchGUI::answerPassword() {
    if (!passwordPanel_ || !shownQuestion_)
        return;
    captchas_.answer(*shownQuestion_, passwordPanel_->password(), passwordPanel_->remember());
    if (passwordPanel_->passwordInput)
        passwordPanel_->passwordInput->clear();
    statusLabel_->setText("Signing in...");
}

void BatchGUI::on_close() {
    if (closing_.exchange(true))
        return;
    captchas_.shut();
    stop_.cancel();
    QMetaObject::invokeMethod(
        root_,
        [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                    dialog->reject();
            }
            if (window_)
                window_->hide();
            quitOnceListEnded(std::chrono::steady_clock::now() + kLongestCloseWait);
        },
        Qt::QueuedConnection);
}

void BatchGUI::quitOnceListEnded(std::chrono::steady_clock::time_point giveUpAt) {
    // The list's worker records the clients the close cut short and writes
    // the report once more; the process ends without unwinding right after
    // the main loop, so it is given a moment for that.
    if (workers_.running() == 0 || std::chrono::steady_clock::now() >= giveUpAt) {
        mainLoop_.quit();
        return;
    }
    QTimer::singleShot(50, root_, [this, giveUpAt] { quitOnceListEnded(giveUpAt); });
}

} // namespace corvath
