/*
 * Runs one client list against a local portal and measures its time, memory, CPU use and PDFs. The
 * portal and a browser home are set up first, then an operator thread that answers captchas, and
 * only then do the sampler and the clock start around the batch. The batch works through pointers
 * to the captcha queue, view and cancel token, which are locals of the sitting and must outlive
 * it.
 */
#include "bench/batch/BatchSitting.h"

#include "bench/batch/BatchScenario.h"
#include "tests/support/ChromeTestHome.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/TestBrowserLaunch.h"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace corvath::bench {

namespace {

namespace fs = std::filesystem;
using namespace jobs::batch;

// The list's lines and log are not what is measured.
class QuietView : public BatchView {
  public:
    void sessionLine(int, const std::string&) override {}
    void status(const std::string&) override {}
    void log(const std::string&) override {}
    void print(const std::string&) override {}
    void clientsDone(int, int) override {}
    void finished(const std::string&, const std::vector<ClientEnd>&, const fs::path&) override {}
};

// Answers every captcha as soon as it is at the front of the queue.
class PromptOperator {
  public:
    // The queue's change callback only raises a flag under the mutex and wakes the worker, which
    // does the answering on its own thread. That thread starts in the body, once every member it
    // uses has been constructed.
    PromptOperator()
        : queue_([this] {
              std::lock_guard lock(mutex_);
              changed_ = true;
              wake_.notify_all();
          }) {
        worker_ = std::thread([this] { answerWhileOpen(); });
    }
    // The worker must be joined before the members go, as it uses the queue, the mutex and the
    // condition until its loop ends.
    ~PromptOperator() {
        {
            std::lock_guard lock(mutex_);
            open_ = false;
        }
        wake_.notify_all();
        worker_.join();
    }
    CaptchaQueue& queue() { return queue_; }

  private:
    void answerWhileOpen() {
        // The last id answered, so a captcha still at the front on the next look is not answered
        // twice.
        std::uint64_t answered = 0;
        std::unique_lock lock(mutex_);
        while (open_) {
            // The front is also looked at now and then: a change noticed
            // between two looks is never lost.
            wake_.wait_for(lock, std::chrono::milliseconds(100),
                           [this] { return changed_ || !open_; });
            // Cleared before the queue is looked at, so a change that comes during the look raises
            // it again and the next wait returns at once.
            changed_ = false;
            // Released because the queue's callback takes this same mutex, which a thread cannot
            // lock twice.
            lock.unlock();
            const auto front = queue_.front();
            if (front && front->id != answered) {
                answered = front->id;
                queue_.answer(front->id, kScriptedCaptcha);
            }
            lock.lock();
        }
    }

    CaptchaQueue queue_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool changed_ = false;
    bool open_ = true;
    std::thread worker_;
};

// A clients folder that does not exist counts as no PDFs instead of throwing.
int pdfsUnder(const fs::path& clients) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(clients, error))
        count += entry.path().extension() == ".pdf" ? 1 : 0;
    return count;
}

} // namespace

void adoptOrphans() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

SittingResult runSitting(const nlohmann::json& scenario, const std::string& clientsText,
                         const BatchSettings& settings) {
    // The portal comes first because the browser home is made with its CA file.
    testing::LocalPortalProcess portal(scenario);
    testing::ChromeTestHome home(portal.caFile());
    const fs::path dataFolder = home.home() / "Torvane";

    // Declared before the batch, which is therefore destroyed ahead of the objects its parts point
    // to.
    PromptOperator desk;
    QuietView view;
    jobs::CancelToken stop;
    ClientRunParts parts;
    parts.startBrowser = [](const browser::LaunchOptions& options, browser::LaunchGuard& guard) {
        return browser::launchBrowserFrom({testing::chromeDriverExecutable()}, options, guard);
    };
    parts.launch = testing::testLaunchOptions(home, {});
    parts.hosts.services = portal.servicesHost();
    parts.hosts.returns = portal.returnsHost();
    parts.hosts.gstr2b = portal.gstr2bHost();
    parts.hosts.caFile = portal.caFile().string();
    parts.clientsFolder = dataFolder / "clients";
    parts.captchas = &desk.queue();
    parts.view = &view;
    parts.stop = &stop;
    parts.apiLines = [](std::string_view) {};

    BatchRun batch(parseClientsText(clientsText), std::move(parts),
                   jobs::ReportFiles(dataFolder / "reports", std::chrono::system_clock::now()),
                   settings);
    SittingResult result;
    // Started after the portal and home are ready, so their setup is left out of the machine's
    // busy share. The portal, a child of this process, is excluded by name.
    ProcessTreeSampler sampler({"localportal"});
    const auto start = std::chrono::steady_clock::now();
    result.summary = batch.run();
    // The clock is read before the sampler stops, as stopping joins a thread and takes one more
    // sample.
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.usage = sampler.stop();
    result.pdfs = pdfsUnder(dataFolder / "clients");
    // What the browsers left behind, adopted by this process, is reaped.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return result;
}

} // namespace corvath::bench
