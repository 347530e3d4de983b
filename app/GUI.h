#pragma once

#include "app/AppContext.h"
#include "app/DebugLog.h"
#include "app/GuiThread.h"
#include "app/InputError.h"
#include "app/UserDetails.h"
#include "app/Workers.h"
#include "jobs/CancelToken.h"
#include "jobs/Fraction.h"

#include <QEventLoop>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QFrame;
class QLabel;
class QProgressBar;
class QWidget;

namespace corvath {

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

    // The one shutdown: quits the browser (also one still starting) and ends
    // the main loop. Callable from any thread, any number of times.
    void on_close();

    // Status surfaces, callable from any thread.
    void setProcessingText(const std::string& text);
    void setPeriodText(const std::string& text);
    void showErrorBox(const std::string& text);

    std::shared_ptr<browser::Session> currentDriver() const;
    bool closing() const { return closing_; }
    Fraction progress() const;
    const AppContext& context() const { return context_; }

    DebugLog log;
    std::string chrome_version;
    int downloadWaitInSeconds = 0;
    std::optional<UserDetails> user_details;
    // Built from the browser's cookies once the sign-in succeeds.
    std::shared_ptr<portal::API> api;
    Workers workers{closing_};
    // Cancelled first thing in on_close: every pause and retry of a job ends.
    jobs::CancelToken cancel;

    // Widgets: created, changed and destroyed on the GUI thread only.
    QWidget* Window = nullptr;
    MainWindow* mainwindow = nullptr;
    QFrame* frame1 = nullptr;
    QLabel* processingLabel = nullptr;
    QLabel* periodLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QProgressBar* progressBar = nullptr;

  private:
    void launchBrowser();
    void adoptDriver(std::shared_ptr<browser::Session> session);
    // An outcome that ends the program: status line, "Error" box, shutdown;
    // then ends the calling worker.
    [[noreturn]] void endWithError(const std::string& text);
    void applyGeometry();

    AppContext context_;
    QEventLoop mainLoop_;
    std::unique_ptr<GuiThread> gui_;
    std::unique_ptr<browser::LaunchGuard> launchGuard_;

    mutable std::mutex driverMutex_;
    std::shared_ptr<browser::Session> driver_;

    Fraction progressTotal_;
};

} // namespace corvath
