/*
 * Carries one client from browser start through sign-in to its jobs. openSignInPage must come
 * first, since the later steps work on the driver it adopts; submitCaptcha then adds the API
 * client and may start the job. Each step takes a fresh RunContext, a snapshot of the session's
 * parts. The mutex guards the closed flag, the driver and the API client, which close() may touch
 * from another thread while a step is running.
 */
#include "jobs/ClientSession.h"

#include "browser/BrowserError.h"
#include "browser/DownloadFolder.h"
#include "browser/Session.h"
#include "jobs/Dispatch.h"
#include "os/AsciiText.h"
#include "portal/API.h"

#include <iostream>

namespace corvath::jobs {

ClientSession::ClientSession(ClientLogin login, SessionParts parts)
    : login_(std::move(login)), parts_(std::move(parts)) {}

ClientSession::~ClientSession() {
    close();
}

void ClientSession::openSignInPage() {
    try {
        adoptDriver(parts_.startBrowser(parts_.launch, launchGuard_));
    } catch (const browser::LaunchCancelled&) {
        // Turned into the jobs' own signal, so a close during the launch looks the same to callers
        // as one during any later wait.
        throw Cancelled();
    }
    driver()->navigate(portal::PortalHosts::origin(parts_.hosts.services) + "/");
    fillSignInForm(runContext(), login_.username, login_.password);
}

// Decides under the mutex who quits the browser. If close() set the flag first, it found no
// driver, so the quit falls to this method; otherwise the driver is stored in time for close() to
// find it.
void ClientSession::adoptDriver(std::shared_ptr<browser::Session> session) {
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            driver_ = std::move(session);
            return;
        }
    }
    // The close came while the browser was starting: nobody else will quit it.
    session->quit();
    throw Cancelled();
}

SignInOutcome ClientSession::submitCaptcha(const std::string& answer, CaptchaView& view) {
    const RunContext context = runContext();
    const CaptchaSubmission submission{answer, login_.password, parts_.hosts.services};
    const SignInOutcome outcome = jobs::submitCaptcha(context, submission, view);
    if (outcome != SignInOutcome::SignedIn)
        return outcome;
    enterPortal(context, view, [this](const nlohmann::json& cookies) {
        // The client gets the session's token, so close() also ends its requests, and it is stored
        // under the lock because api() may be called from other threads.
        auto client = std::make_shared<portal::API>(
            cookies, parts_.hosts, parts_.folders.drc03Documents, parts_.apiLines, cancel_);
        std::lock_guard lock(mutex_);
        api_ = client;
        return client;
    });
    if (parts_.policy.get().startsJobAtSignIn())
        start_task();
    return outcome;
}

void ClientSession::start_task() {
    jobs::start_task(runContext());
}

void ClientSession::runJob(const std::string& module_type,
                           const std::optional<std::string>& period) {
    // The context is a copy: the module type, period and worker set below hold for this job alone
    // and leave login_ and parts_ as they were.
    RunContext context = runContext();
    context.request.module_type = module_type;
    context.request.period = period;
    if (module_type != "drc3")
        browser::switchDownloadFolder(
            *context.driver, context.folders.downloadFolderOf(os::asciiUpper(module_type)));
    // The run goes on here instead of on a worker of its own, so the next job
    // starts only once this one has ended.
    context.startWorker = [](const std::string&, std::function<void()> body) { body(); };
    jobs::start_task(context);
}

// Takes the mutex twice, through driver() and api(), so it must not be called with mutex_ held.
// Both pointers may be null: the driver before openSignInPage, the API client before a good
// sign-in.
RunContext ClientSession::runContext() const {
    RunContext context;
    context.driver = driver();
    context.api = api();
    context.request = login_.request;
    context.folders = parts_.folders;
    context.status = parts_.status;
    context.cancel = &cancel_;
    context.startWorker = parts_.startWorker;
    context.downloadWaitInSeconds = parts_.downloadWaitInSeconds;
    context.record = parts_.record;
    context.policy = parts_.policy;
    return context;
}

// The first caller does the work, and later ones return at once, perhaps before the browser is
// gone. The lock is released before the cancel and the quit, so driver(), api() and closed() do
// not wait for them.
void ClientSession::close() {
    std::shared_ptr<browser::Session> session;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
        session = driver_;
    }
    // Also ends a browser still starting and a portal request under way.
    cancel_.cancel();
    if (!session)
        return;
    // The destructor comes through here too, and an exception leaving it would terminate the
    // program.
    try {
        session->quit();
    } catch (const std::exception& failure) {
        std::cerr << "quitting the browser failed: " << failure.what() << std::endl;
    }
}

bool ClientSession::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::shared_ptr<browser::Session> ClientSession::driver() const {
    std::lock_guard lock(mutex_);
    return driver_;
}

std::shared_ptr<portal::API> ClientSession::api() const {
    std::lock_guard lock(mutex_);
    return api_;
}

} // namespace corvath::jobs
