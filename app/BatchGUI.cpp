/*
 * Runs a whole list of clients behind one window. The constructor builds every widget and then
 * hands runList to the shell; runList reads the list, gathers what the batch needs and runs it to
 * its end. The batch reports through WindowView, whose calls reach the widgets by way of onWindow,
 * so labels, status_ and storeNote_ change on the GUI thread alone. Captcha questions take a
 * separate path: the queue calls showFrontCaptcha, which lets the desk redraw and then restores
 * the note on the password store.
 */
#include "app/BatchGUI.h"

#include "app/CaptchaDesk.h"
#include "app/CaptchaPanel.h"
#include "app/MainWindow.h"
#include "app/StatusLine.h"
#include "app/Version.h"
#include "app/WindowLayout.h"
#include "app/WindowWidgets.h"
#include "browser/DriverFetchProgress.h"
#include "jobs/batch/BatchRun.h"
#include "jobs/batch/ClientsFile.h"
#include "os/Utf8Path.h"

#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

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
// 265: the status text takes 175 to 223 and the progress bar 231 to 253, which leaves 12 pixels
// above the first session line.
constexpr int kLinesTop = kStatusTop + 90;
// At the end the session lines give their place to the summary and, below
// it down to the report button, the clients that need the operator.
constexpr int kSummaryHeight = 44;
constexpr int kAttentionTop = kLinesTop + kSummaryHeight + 6;
// 516, which is 12 pixels above the report button at kHeight - 72 = 528. With its top at 315 the
// list is first laid out 201 pixels high.
constexpr int kAttentionBottom = kHeight - 84;
// The list's worker records the clients the close cut short and writes the
// report once more before the program ends.
constexpr auto kLongestCloseWait = std::chrono::seconds(3);

// A line of text across the window, wrapped and centred.
QLabel* makeLine(QWidget* parent, const char* name, int pointSize, int top, int height) {
    auto* label = makeLabel(parent, name, QString(), pointSize);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(kMargin, top, kWidth - 2 * kMargin, height);
    // Qt keeps a child added to an already visible window hidden until it is shown. Lines meant
    // for the end are hidden again by buildWindow.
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
    // The two log calls go straight to the shell's log on the calling thread; the calls that touch
    // widgets pass through onWindow.
    void log(const std::string& text) override { gui_.shell_.log().debug(text); }
    void print(const std::string& text) override { gui_.shell_.log().print(text); }
    void clientsDone(int done, int total) override { gui_.setClientsDone(done, total); }
    void finished(const std::string& summary, const std::vector<jobs::batch::ClientEnd>& clients,
                  const std::filesystem::path& report) override {
        gui_.showFinished(summary, clients, report);
    }

  private:
    BatchGUI& gui_;
};

BatchGUI::BatchGUI(AppContext context, std::filesystem::path clientsFile)
    : shell_(std::move(context),
             [this](const std::string&, std::exception_ptr) { shell_.recordFailure(); },
             {[this] {
                  // These are the same queue and token that runList lends to the batch, so closing
                  // the window reaches a running list through both. shell_ is the first member, so
                  // neither exists yet while it is being built: this handler may run only after
                  // construction has passed them.
                  captchas_.shut();
                  stop_.cancel();
              },
              {},
              kLongestCloseWait}),
      clientsFile_(std::move(clientsFile)) {
    // The view and the widgets have to exist before the work starts, since runList passes
    // view_.get() on and the reports land on these widgets.
    view_ = std::make_unique<WindowView>(*this);
    buildWindow();
    shell_.run("clients", [this] { runList(); });
}

// Defaulted here, where WindowView and CaptchaDesk are complete types; the unique_ptr members
// could not delete them from the header.
BatchGUI::~BatchGUI() = default;

// Creates the widgets of both phases at once. The summary and the attention list share the space
// of the session lines and stay hidden, like the report button, until showFinished swaps them in.
void BatchGUI::buildWindow() {
    MainWindow* window = shell_.window();
    window->setWindowTitle(
        QString::fromStdString("Corvath - " + os::printablePath(clientsFile_.filename())));
    shell_.placeCentred(kWidth, kHeight);

    captchaArea_ = new QWidget(window);
    captchaArea_->setObjectName("captchaArea");
    captchaArea_->setGeometry(0, 0, kWidth, kCaptchaAreaHeight);
    paintBackground(captchaArea_);

    clientLabel_ = makeLine(window, "clientLabel", 12, 8, 28);
    processingLabel_ = makeLine(window, "processingLabel", 11, kStatusTop, 48);
    processingLabel_->setText("Reading the list of clients...");

    progressBar_ = new QProgressBar(window);
    progressBar_->setObjectName("progressBar");
    // Qt draws a bar whose range is 0 to 0 as a busy indicator, so the maximum is 1 until the
    // number of clients is known.
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    progressBar_->setFormat("%v of %m clients");
    progressBar_->setGeometry(120, kStatusTop + 56, kWidth - 240, 22);
    progressBar_->show();

    // Slot n starts at 265 + 24n, so slot 2 is at 313. The position in sessionLabels_ is the slot
    // number that setSessionLine receives.
    for (int slot = 0; slot < shell_.context().settings.batchSessions(); ++slot) {
        const std::string name = "sessionLine" + std::to_string(slot);
        auto* line =
            makeLine(window, name.c_str(), 10, kLinesTop + slot * kLineHeight, kLineHeight);
        // Undoes makeLine's wrapping and centring: setSessionLine shortens the text to one line's
        // width, and a wrapped line would not fit the 24 pixels.
        line->setWordWrap(false);
        line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        sessionLabels_.push_back(line);
    }

    summaryLabel_ = makeLine(window, "summaryLabel", 12, kLinesTop, kSummaryHeight);
    summaryLabel_->hide();
    attentionList_ = new QScrollArea(window);
    attentionList_->setObjectName("attentionList");
    attentionList_->setGeometry(kMargin, kAttentionTop, kWidth - 2 * kMargin,
                                kAttentionBottom - kAttentionTop);
    // The inner widget follows the width of the viewport, so long lines wrap and the list scrolls
    // only downwards.
    attentionList_->setWidgetResizable(true);
    attentionList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    attentionList_->hide();
    reportButton_ = makeButton(window, "reportButton", "Open the report", 10);
    reportButton_->move((kWidth - reportButton_->width()) / 2, kHeight - 72);
    reportButton_->hide();

    // The desk receives the pointers by value, so the area and both labels must have been created
    // by now.
    captchaDesk_ = std::make_unique<CaptchaDesk>(
        captchas_, CaptchaDesk::Surfaces{captchaArea_, clientLabel_, processingLabel_},
        [this](const std::string& text) { shell_.log().debug(text); });

    auto* version = makeLine(window, "versionLabel", 10, kHeight - 30, 22);
    version->setAlignment(Qt::AlignRight);
    version->setText(VERSION);
    // The captcha area spans the full width at the top and paints its own background; raising its
    // siblings keeps them from being covered by it.
    for (QWidget* widget : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (widget != captchaArea_)
            widget->raise();
}

// Does the list's work from reading the file to the final status. A clients file that cannot be
// read or a report that cannot be set up ends in endWithError before any client is run.
void BatchGUI::runList() {
    jobs::batch::ClientsList list;
    try {
        list = jobs::batch::readClientsFile(clientsFile_);
    } catch (const jobs::batch::ClientsFileError& failure) {
        endWithError(failure.what());
        return;
    }
    // Rejected rows do not stop the others: each reason is logged, and the rows stay in the list
    // that goes to the batch.
    for (const auto& rejected : list.rejected)
        shell_.log().debug("not run: " + rejected.reason);

    const AppContext& context = shell_.context();
    jobs::batch::ClientRunParts parts;
    shell_.wireBrowser(parts, [this](const browser::DriverFetchProgress& fetch) {
        setStatus(browser::statusText(fetch));
    });
    parts.clientsFolder = context.locations.dataFolder() / "clients";
    // The batch borrows these through raw pointers. They point to members of this window, which
    // outlive the batch, a local of this function.
    parts.captchas = &captchas_;
    parts.view = view_.get();
    parts.stop = &stop_;
    // Called for its exception alone: a picture that cannot be decoded throws CaptchaPictureError,
    // and the decoded image is dropped.
    parts.checkPicture = [](const jobs::PngBytes& png) { ImgFromUrl(png); };
    parts.listName = os::printablePath(clientsFile_.filename());
    const bool anyFromStore =
        std::any_of(list.clients.begin(), list.clients.end(),
                    [](const jobs::batch::ClientRow& client) { return client.password.empty(); });
    // One row with an empty password is enough to open the store; when every row brings its own,
    // no keeper is created.
    if (anyFromStore) {
        passwords_ = jobs::batch::PasswordKeeper::openPlatformStore();
        // An unreachable store is noted but does not end the run, and the keeper is still passed
        // on. The callback below covers a store that is lost later.
        if (!passwords_->storeReachable())
            noteNoStore(passwords_->whyNoStore(), passwords_->whyNoStoreInDetail());
        passwords_->whenStoreLost([this](const std::string& line, const std::string& detail) {
            noteNoStore(line, line + " (" + detail + ")");
        });
        parts.passwords = passwords_.get();
    }

    // The optional lets the construction sit inside the try while the object lives on to be moved
    // into the batch.
    std::optional<jobs::ReportFiles> report;
    try {
        report.emplace(context.locations.dataFolder() / "reports",
                       std::chrono::system_clock::now());
    } catch (const std::exception& failure) {
        endWithError(std::string("The report cannot be written: ") + failure.what());
        return;
    }
    jobs::batch::BatchSettings settings;
    settings.sessions = context.settings.batchSessions();
    settings.startSpacing = context.settings.batchStartSpacing();
    settings.captchaPatience = context.settings.batchCaptchaWait();
    jobs::batch::BatchRun batch(std::move(list), std::move(parts), std::move(*report), settings);
    batch.run();
    // Both conditions count: a run with all clients complete but no written report is still
    // recorded as a failure.
    if (!batch.allComplete() || !batch.reportWritten())
        shell_.recordFailure();
}

void BatchGUI::onWindow(const std::function<void()>& change) {
    // After the close the list still records its clients; the window it
    // would show them in is gone, and that must not stop the recording.
    try {
        // Only ProgramClosing is swallowed; any other exception goes on to the caller.
        shell_.onGuiThread(change);
    } catch (const ProgramClosing&) {
    }
}

void BatchGUI::setStatus(const std::string& text) {
    // status_ is set inside the change, not before it, so that it is touched on the same thread as
    // the label. The text is captured by copy and does not depend on the caller's string.
    onWindow([this, text] {
        status_ = text;
        showStatus();
    });
}

void BatchGUI::noteNoStore(const std::string& line, const std::string& detail) {
    shell_.log().debug(detail);
    // Nothing clears storeNote_ again; a later note replaces it.
    onWindow([this, line] {
        storeNote_ = line;
        showStatus();
    });
}

// Runs on the GUI thread, from inside an onWindow change. With the note "No store" and the status
// "Signing in..." the label shows both, one above the other; when the two are equal the text
// appears once.
void BatchGUI::showStatus() {
    if (!processingLabel_)
        return;
    // The missing store matters for every password asked until the end, so
    // it stays above whatever the list says next.
    const std::string text =
        storeNote_.empty() || status_ == storeNote_ ? status_ : storeNote_ + "\n" + status_;
    processingLabel_->setText(QString::fromStdString(text));
}

void BatchGUI::setSessionLine(int slot, const std::string& text) {
    onWindow([this, slot, text] {
        // A slot without a label is ignored rather than used as an index.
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
        // A total of 0 still gives the range 0 to 1, which keeps the busy indicator away.
        progressBar_->setRange(0, std::max(1, total));
        progressBar_->setValue(done);
    });
}

void BatchGUI::showFinished(const std::string& summary,
                            const std::vector<jobs::batch::ClientEnd>& clients,
                            const std::filesystem::path& report) {
    onWindow([this, summary, clients, report] {
        for (QLabel* line : sessionLabels_)
            if (line)
                line->hide();
        if (summaryLabel_) {
            summaryLabel_->setText(QString::fromStdString(summary));
            // A report that could not be written adds its sentence: the
            // summary then takes the lines it needs, the list below the rest.
            const int height =
                std::max(kSummaryHeight, summaryLabel_->heightForWidth(summaryLabel_->width()));
            // A summary 70 pixels high moves the list to 265 + 70 + 6 = 341 and leaves it 516 -
            // 341 = 175 pixels. Beyond 245 pixels nothing is left, and the height stops at 0
            // instead of turning negative.
            summaryLabel_->resize(summaryLabel_->width(), height);
            if (attentionList_)
                attentionList_->setGeometry(kMargin, kLinesTop + height + 6, kWidth - 2 * kMargin,
                                            std::max(0, kAttentionBottom - kLinesTop - height - 6));
            summaryLabel_->show();
        }
        if (clientLabel_)
            clientLabel_->clear();
        // Comes before the check on the report, so the clients are listed even when there is no
        // report to open.
        showAttention(clients);
        // No report to open when it could not be written.
        if (!reportButton_ || report.empty())
            return;
        // The path is captured by copy because the press comes long after this change has
        // returned. Each call adds a connection, so finished is expected once per run.
        QObject::connect(reportButton_, &QPushButton::clicked, reportButton_, [report] {
            QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdString(os::utf8Path(report))));
        });
        reportButton_->show();
    });
}

void BatchGUI::showAttention(const std::vector<jobs::batch::ClientEnd>& clients) {
    if (!attentionList_)
        return;
    auto* lines = new QWidget;
    paintBackground(lines);
    auto* layout = new QVBoxLayout(lines);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    for (const auto& client : clients) {
        if (client.attention.empty())
            continue;
        auto* line = makeLabel(lines, "attentionLine",
                               QString::fromStdString(client.label + ": " + client.attention), 10);
        line->setWordWrap(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->setToolTip(QString::fromStdString(client.reason));
        layout->addWidget(line);
    }
    // With no client to list, the area stays hidden and the widget, which has no parent yet, must
    // be deleted here.
    if (layout->isEmpty()) {
        delete lines;
        return;
    }
    // The stretch keeps a few lines at the top. It counts as a layout item, so it may be added
    // only after the isEmpty test. setWidget then takes ownership of the filled widget.
    layout->addStretch();
    attentionList_->setWidget(lines);
    attentionList_->show();
    attentionList_->raise();
}

void BatchGUI::endWithError(const std::string& text) {
    setStatus(text);
    try {
        shell_.showErrorBox(text);
    } catch (const ProgramClosing&) {
        // Closed meanwhile: no window is left to show the box over.
    }
    // Reached after the box is dismissed and also when the program was already closing.
    shell_.close();
}

void BatchGUI::showFrontCaptcha() {
    onWindow([this] {
        if (!captchaDesk_)
            return;
        captchaDesk_->refresh();
        // The desk writes its own words on the status line; the note on the
        // store goes back above them.
        if (!storeNote_.empty() && processingLabel_ &&
            !processingLabel_->text().startsWith(QString::fromStdString(storeNote_))) {
            // After the desk writes "Please solve the captcha...", those words become status_ and
            // are shown under the note. A label that still starts with the note was left alone by
            // the desk; taking its text would show the note twice.
            status_ = processingLabel_->text().toStdString();
            showStatus();
        }
    });
}

} // namespace corvath
