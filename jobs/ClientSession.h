#pragma once

#include "browser/BrowserLaunch.h"
#include "browser/LaunchGuard.h"
#include "jobs/CancelToken.h"
#include "jobs/RunContext.h"
#include "jobs/signin/SignIn.h"
#include "portal/PortalHosts.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace corvath::jobs {

// One client's sign-in details and job, as a login record gives them.
struct ClientLogin {
    std::string username;
    std::string password;
    JobRequest request;
};

// Starts Chrome through ChromeDriver with the options, registering what it
// starts with the guard (browser::launchBrowser with the configured driver
// path and the Chrome version already bound).
using BrowserStarter = std::function<std::shared_ptr<browser::Session>(
    const browser::LaunchOptions& options, browser::LaunchGuard& guard)>;

// What a session takes from the program around it. `launch` already holds
// the download folder of the session's job.
struct SessionParts {
    BrowserStarter startBrowser;
    browser::LaunchOptions launch;
    portal::PortalHosts hosts;
    JobFolders folders;
    // Lives as long as the session.
    StatusSink* status = nullptr;
    WorkerStarter startWorker;
    int downloadWaitInSeconds = 5;
    // Where the API client prints the request bodies it sends.
    std::function<void(std::string_view)> apiLines;
    // Where the runs record what became of each period; may be null.
    PeriodRecord* record = nullptr;
    // The one-client program's unless a list hands down its own, which lives
    // as long as the session.
    std::reference_wrapper<const RunPolicy> policy = singleClientPolicy();
};

// One client's whole road through the portal: its browser (launch, adoption,
// quit), the sign-in with the operator's captcha answers, the API client built
// from the browser's cookies, and the job started from there, with a stop
// signal and a status of its own. Several can live in one process side by
// side, each with its own browser and folders. Thread-safe where it says so;
// the steps themselves run one after another on the workers of the program,
// as the sign-in hands each on to the next.
class ClientSession {
  public:
    ClientSession(ClientLogin login, SessionParts parts);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Starts the browser with the job's download folder, opens the portal
    // and types the user name and the password. A close meanwhile ends the
    // browser start and throws Cancelled; a browser that cannot be started
    // throws browser::NoDriverStarted.
    void openSignInPage();

    // The captcha picture, as `decode` makes it ready to show; a screenshot
    // that does not decode is taken again a second later.
    template <class Decode> auto captchaPicture(Decode decode) {
        return fetchCaptchaPicture(runContext(), decode);
    }

    // Tries one answer. After a good sign-in it builds the API client from
    // the browser's cookies, clears the portal's pop-ups and starts the job.
    SignInOutcome submitCaptcha(const std::string& answer, CaptchaView& view);

    // Opens the job's dashboard and starts its download run on a new worker.
    void start_task();

    // Runs one job of the signed-in client on the calling thread, to its
    // end: the browser's downloads go to the job's folder, the job's
    // dashboard is opened and its run works through every period. What the
    // run throws comes out here.
    // `period`: the month to work, or none for the whole year.
    void runJob(const std::string& module_type, const std::optional<std::string>& period);

    // What a job step sees of this session.
    RunContext runContext() const;

    // Stops every wait of the session and quits its browser, also one still
    // starting. Any thread, any number of times.
    void close();
    bool closed() const;

    std::shared_ptr<browser::Session> driver() const;
    std::shared_ptr<portal::API> api() const;
    const JobRequest& request() const { return login_.request; }

  private:
    void adoptDriver(std::shared_ptr<browser::Session> session);

    const ClientLogin login_;
    const SessionParts parts_;
    // Declared before everything that stops on it.
    CancelToken cancel_;
    browser::LaunchGuard launchGuard_{cancel_};

    mutable std::mutex mutex_;
    bool closed_ = false;
    std::shared_ptr<browser::Session> driver_;
    std::shared_ptr<portal::API> api_;
};

} // namespace corvath::jobs
