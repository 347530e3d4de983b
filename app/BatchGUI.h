#pragma once

#include "app/AppContext.h"
#include "app/WindowShell.h"
#include "jobs/CancelToken.h"
#include "jobs/batch/BatchView.h"
#include "jobs/batch/CaptchaQueue.h"
#include "jobs/batch/PasswordKeeper.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;

namespace corvath {

class CaptchaDesk;

// The program started with a list of clients: one window in which the
// operator answers each client's captcha as it comes ("Client 3 of 12:
// <label>" above the picture), a line for each session at work, the clients
// done out of all on the progress bar, and at the end the summary with a
// button that opens the report. Its constructor is the life of the program,
// as the one-client GUI's is; the window stays open at the end until closed.
class BatchGUI {
  public:
    BatchGUI(AppContext context, std::filesystem::path clientsFile);
    BatchGUI(const BatchGUI&) = delete;
    BatchGUI& operator=(const BatchGUI&) = delete;
    ~BatchGUI();

    // 0 when every client came through complete; 1 when any did not, or the
    // list could not be read, so scripts can tell.
    int exitStatus() const { return shell_.exitStatus(); }

  private:
    class WindowView;

    void buildWindow();
    void runList();
    // Shows the queue's front question, or takes the panel away.
    void showFrontCaptcha();
    void setStatus(const std::string& text);
    // No store to keep passwords in, from the start or since a call found it
    // gone: its line on the status line for the rest of the run, its detail
    // in the log.
    void noteNoStore(const std::string& line, const std::string& detail);
    void showStatus();
    void setSessionLine(int slot, const std::string& text);
    void setClientsDone(int done, int total);
    void showFinished(const std::string& summary,
                      const std::vector<jobs::batch::ClientEnd>& clients,
                      const std::filesystem::path& report);
    // The clients that need the operator, each with its next step.
    void showAttention(const std::vector<jobs::batch::ClientEnd>& clients);
    // The list cannot go on: status line, "Error" box, shutdown.
    void endWithError(const std::string& text);
    // Runs the change on the GUI thread, and nothing once the program is closing.
    void onWindow(const std::function<void()>& change);

    WindowShell shell_;
    const std::filesystem::path clientsFile_;
    jobs::CancelToken stop_;
    jobs::batch::CaptchaQueue captchas_{[this] { showFrontCaptcha(); }};
    std::unique_ptr<WindowView> view_;
    std::unique_ptr<jobs::batch::PasswordKeeper> passwords_;

    // Widgets: created, changed and destroyed on the GUI thread only.
    QWidget* captchaArea_ = nullptr;
    QLabel* clientLabel_ = nullptr;
    QLabel* processingLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    std::vector<QLabel*> sessionLabels_;
    QLabel* summaryLabel_ = nullptr;
    // At the end, a line for each client that is not complete.
    QScrollArea* attentionList_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    std::unique_ptr<CaptchaDesk> captchaDesk_;
    // What the status line says, with the note on a missing store above it.
    std::string status_;
    std::string storeNote_;
};

} // namespace corvath
