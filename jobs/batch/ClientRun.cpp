/*
 * Takes one client of the list from its password to its last job and turns whatever happens on the
 * way into report rows and one ClientResult. ClientRoad picks the password, opens a session, signs
 * in through the shared captcha queue and runs the jobs in the row's order. The session writes its
 * texts to ClientStatus and its period outcomes to ClientRecord; the road reads both back to judge
 * whether a job went through, because a run can fail without throwing. Failures become words in
 * the result, and a Cancelled from the window's close becomes the outcome "stopped".
 */
#include "jobs/batch/ClientRun.h"

#include "jobs/report/ReportRecord.h"

#include "browser/BrowserError.h"
#include "jobs/RunStopped.h"
#include "jobs/StepStalled.h"
#include "jobs/files/FolderCannotTakeFiles.h"
#include "os/Utf8Path.h"
#include "portal/API.h"
#include "portal/PortalError.h"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace corvath::jobs::batch {

namespace {

std::string placeText(const ClientRow& client, ClientPlace place) {
    return "Client " + std::to_string(place.number) + " of " + std::to_string(place.total) + ": " +
           client.label;
}

// A job's status surfaces for one client of the list: its texts go to the
// client's session line and the log, an error box becomes the job's reason
// instead of a modal box that would stall the list, and the run's closing
// means only that the job is done.
class ClientStatus : public StatusSink {
  public:
    ClientStatus(BatchView& view, int slot, std::string place)
        : view_(view), slot_(slot), place_(std::move(place)) {}

    // The lock covers only the stored text, so the view is called without it and the getters are
    // not held up by a slow window.
    void processing(const std::string& text) override {
        {
            std::lock_guard lock(mutex_);
            lastStatus_ = text;
        }
        view_.sessionLine(slot_, place_ + " - " + text);
    }
    void period(const std::string& text) override {
        {
            std::lock_guard lock(mutex_);
            lastPeriod_ = text;
        }
        view_.sessionLine(slot_, place_ + " - " + job_ + " " + text);
    }
    // The batch's progress bar counts clients, so a job's own fraction is dropped.
    void addProgress(Fraction) override {}
    void debug(const std::string& text) override { view_.log("[" + place_ + "] " + text); }
    void print(const std::string& text) override { view_.print(text); }
    void errorBox(const std::string& text) override {
        {
            std::lock_guard lock(mutex_);
            errorText_ = text;
        }
        view_.log("[" + place_ + "] Error: " + text);
    }
    void close() override {
        std::lock_guard lock(mutex_);
        jobEnded_ = true;
    }

    // Before each job.
    void startJob(const std::string& job) {
        std::lock_guard lock(mutex_);
        job_ = job;
        errorText_.clear();
        lastStatus_.clear();
        lastPeriod_.clear();
        jobEnded_ = false;
    }
    bool jobEnded() const {
        std::lock_guard lock(mutex_);
        return jobEnded_;
    }
    std::string errorText() const {
        std::lock_guard lock(mutex_);
        return errorText_;
    }
    std::string lastStatus() const {
        std::lock_guard lock(mutex_);
        return lastStatus_;
    }
    std::string lastPeriod() const {
        std::lock_guard lock(mutex_);
        return lastPeriod_;
    }

  private:
    BatchView& view_;
    const int slot_;
    const std::string place_;
    mutable std::mutex mutex_;
    std::string job_;
    std::string lastStatus_;
    std::string lastPeriod_;
    std::string errorText_;
    bool jobEnded_ = false;
};

// The runs' period outcomes as report rows of this client.
class ClientRecord : public PeriodRecord {
  public:
    ClientRecord(const ClientRow& client, const ClientRunParts& parts)
        : client_(client), parts_(parts) {}

    void setGstin(std::string gstin) { gstin_ = std::move(gstin); }
    const std::string& gstin() const { return gstin_; }

    void add(const PeriodOutcome& outcome) override {
        // Until signIn has read the taxpayer's profile the GSTIN is empty, so rows for a client
        // that never got in carry none.
        const ReportRow row = reportRowOf(outcome, client_.label, gstin_, client_.financialYear);
        {
            std::lock_guard lock(mutex_);
            // A row about the client's sign-in rather than a job's period
            // (a stored password refused and then replaced) leaves no gap.
            if (!outcome.job.empty() && outcome.status != PeriodStatus::Downloaded &&
                outcome.status != PeriodStatus::AlreadyThere &&
                outcome.status != PeriodStatus::NotFiled &&
                outcome.status != PeriodStatus::NotBegun &&
                outcome.status != PeriodStatus::NoReturn)
                ++gaps_;
        }
        parts_.addRow(row);
    }

    // A row for a whole job, or every job, that did not run through.
    void jobRow(const std::string& job, PeriodStatus status, const std::string& period,
                const std::string& reason) {
        PeriodOutcome outcome;
        outcome.job = job;
        outcome.period = period;
        outcome.status = status;
        outcome.reason = reason;
        add(outcome);
    }
    // One row for each job, so a client that did not get in still shows in the report what was not
    // fetched.
    void everyJob(PeriodStatus status, const std::string& reason) {
        for (const auto& job : client_.jobs)
            jobRow(job, status, "", reason);
    }

    int gaps() const {
        std::lock_guard lock(mutex_);
        return gaps_;
    }

  private:
    const ClientRow& client_;
    const ClientRunParts& parts_;
    std::string gstin_;
    mutable std::mutex mutex_;
    int gaps_ = 0;
};

// Keeps the newest picture a refused answer brought, for the next question.
class QueuedCaptchaView : public CaptchaView {
  public:
    void replacePicture(const PngBytes& png) override { picture_ = png; }
    void clearAnswer() override {}
    void closeCaptchaWindow() override {}
    // Empties the view, so a picture is used once. Without a picture from the refusal it returns
    // nothing, and signIn fetches one from the session instead.
    std::optional<PngBytes> takePicture() { return std::exchange(picture_, std::nullopt); }

  private:
    std::optional<PngBytes> picture_;
};

// With several months the request starts from the first of them, the same month runJob begins a
// GSTR job with; otherwise `month` is passed on as it stands.
JobRequest firstRequest(const ClientRow& client) {
    JobRequest request;
    request.module_type = client.jobs.empty() ? std::string() : client.jobs.front();
    request.financial_year = client.financialYear;
    request.period = client.month;
    if (client.months.size() > 1)
        request.period = client.months.front();
    return request;
}

// The first GSTR job in the row's order decides: for the jobs drc3, gstr3b, gstr1 the browser
// starts with the GSTR-3B folder.
std::filesystem::path launchFolder(const ClientRow& client, const JobFolders& folders,
                                   const std::filesystem::path& clientFolder) {
    for (const auto& job : client.jobs) {
        if (job == "gstr1")
            return folders.gstr1;
        if (job == "gstr3b")
            return folders.gstr3b;
    }
    // A DRC-03 client downloads nothing through the browser.
    return clientFolder;
}

enum class SignedIn { Yes, No };

// The state of one client's run, used for a single call of run(). It keeps references to the
// client's row and the parts, so both must outlive it. passwordSource_ has to be set before
// runWith, because ended() and the refusal texts read it.
class ClientRoad {
  public:
    ClientRoad(const ClientRow& client, ClientPlace place, const ClientRunParts& parts)
        : client_(client), place_(place), parts_(parts),
          status_(*parts.view, place.slot, placeText(client, place)), record_(client, parts) {}

    ClientResult run();

  private:
    ClientResult runWith(const std::string& password);
    ClientResult signInAndRun(ClientSession& session, const std::string& password);
    // No value means signed in; a value is the client's final result, or, with
    // storedPasswordRefused_ set, the sign for run() to ask the operator.
    std::optional<ClientResult> signIn(ClientSession& session);
    // One job; when the client cannot go on to its next job, why not, for
    // the rows of the jobs left.
    std::optional<std::string> runJob(ClientSession& session, const std::string& job,
                                      ClientResult& result);
    std::optional<std::string> runJobFor(ClientSession& session, const std::string& job,
                                         const std::optional<std::string>& period,
                                         ClientResult& result);
    ClientResult ended(std::string outcome, std::string reason) {
        return {record_.gstin(), std::move(outcome), std::move(reason), passwordSource_};
    }
    ListPlace listPlace() const { return {client_.row, parts_.listName}; }
    // What the failure being handled means, in words; its own text goes to
    // the log.
    std::string handledFailureInWords() {
        // current_exception is null outside a catch block, so this may be called only from within
        // one.
        const auto failure = std::current_exception();
        status_.debug("the failure's detail: " + detailOf(failure));
        return whyTheRunStopped(failure);
    }

    const ClientRow& client_;
    const ClientPlace place_;
    const ClientRunParts& parts_;
    ClientStatus status_;
    ClientRecord record_;
    PasswordSource passwordSource_ = PasswordSource::ListRow;
    bool rememberAsked_ = false;
    bool storedPasswordRefused_ = false;
};

// Tries the password sources in order: the row's cell, the store, the operator. Only a refused
// stored password leads on to the next source; a refused password from the row or the operator
// ends the client, as does an expired one from anywhere.
ClientResult ClientRoad::run() {
    try {
        if (!client_.password.empty())
            return runWith(client_.password);
        // An empty cell: the store's password, else the operator's.
        std::string problem;
        if (parts_.passwords) {
            if (auto stored = parts_.passwords->stored(client_.username, problem)) {
                passwordSource_ = PasswordSource::Store;
                // This is a whole session, closed again when runWith returns. If the stored
                // password is refused, the typed one below gets a new session with its own browser
                // start.
                ClientResult result = runWith(*stored);
                if (!storedPasswordRefused_)
                    return result;
                // The store's password is out of date: it goes, and the
                // operator is asked for the one the portal takes now.
                std::string forgetProblem;
                if (!parts_.passwords->forget(client_.username, forgetProblem))
                    status_.debug(forgetProblem);
                const std::string refused =
                    refusedPasswordReason(client_.username, PasswordSource::Store, listPlace());
                status_.debug(refused);
                // The empty job name keeps this row out of the gap count, so the client can still
                // end as complete with the typed password.
                record_.jobRow("", PeriodStatus::RefusedByPortal, "", refused);
                storedPasswordRefused_ = false;
            } else if (!problem.empty()) {
                status_.debug(problem);
            }
        }
        const bool canRemember = parts_.passwords && parts_.passwords->storeReachable();
        status_.processing("waiting for the password to be typed");
        const auto asked =
            parts_.captchas->askPassword(placeText(client_, place_), client_.username, canRemember,
                                         *parts_.stop, parts_.captchaPatience);
        // No answer within the patience and an empty answer are treated alike: the portal is not
        // tried at all.
        if (!asked || asked->password.empty()) {
            record_.everyJob(PeriodStatus::NotRun, "not run: password not given");
            return ended("not run", "password not given");
        }
        passwordSource_ = PasswordSource::Typed;
        rememberAsked_ = asked->remember;
        return runWith(asked->password);
    } catch (const Cancelled&) {
        // Reached when the window closes during the password question; a stop during the session
        // is already turned into a result in signInAndRun.
        record_.everyJob(PeriodStatus::NotRun, "stopped: the window was closed");
        return ended("stopped", "the window was closed");
    }
}

ClientResult ClientRoad::runWith(const std::string& password) {
    const auto clientFolder = parts_.clientsFolder / os::pathFromUtf8(client_.label);
    SessionParts sessionParts;
    sessionParts.startBrowser = parts_.startBrowser;
    sessionParts.launch = parts_.launch;
    sessionParts.hosts = parts_.hosts;
    sessionParts.folders = clientFolders(parts_.clientsFolder, client_.label);
    // Replaces the folder in this session's own copy of the launch settings. The folders must be
    // set first, since the choice is made among them.
    sessionParts.launch.downloadFolder = launchFolder(client_, sessionParts.folders, clientFolder);
    // The session gets pointers to this object's members, which outlive it because the session is
    // local to this call.
    sessionParts.status = &status_;
    // The body runs on the calling thread, and the call returns only when the work is over, so no
    // extra thread is left behind by a client.
    sessionParts.startWorker = [](const std::string&, std::function<void()> body) { body(); };
    sessionParts.apiLines = parts_.apiLines;
    sessionParts.record = &record_;
    sessionParts.policy = parts_.policy;

    ClientLogin login{client_.username, password, firstRequest(client_)};
    ClientSession session(std::move(login), std::move(sessionParts));
    // The window's close ends this client's browser and waits at once.
    const auto closeWithWindow = parts_.stop->whenCancelled([&session] { session.close(); });
    ClientResult result = signInAndRun(session, password);
    session.close();
    return result;
}

ClientResult ClientRoad::signInAndRun(ClientSession& session, const std::string& password) {
    try {
        if (auto refused = signIn(session))
            return *refused;
        if (passwordSource_ == PasswordSource::Typed && rememberAsked_) {
            // Only a password the portal has just taken goes into the store.
            std::string problem;
            if (parts_.passwords && parts_.passwords->remember(client_.username, password, problem))
                status_.debug("the password is kept in the system's credential store");
            else
                status_.debug(problem);
        }
        // Starts as complete and is made worse by runJob. It is built after signIn so that it
        // carries the GSTIN read there.
        ClientResult result = ended("complete", "");
        for (std::size_t i = 0; i < client_.jobs.size(); ++i) {
            const auto clientEnded = runJob(session, client_.jobs[i], result);
            if (!clientEnded)
                continue;
            // A job that ends the client leaves its reason on the jobs behind it: if the browser
            // is lost in the first of three jobs, the other two get a row as not run.
            for (std::size_t rest = i + 1; rest < client_.jobs.size(); ++rest)
                record_.jobRow(client_.jobs[rest], PeriodStatus::NotRun, "", *clientEnded);
            break;
        }
        // Catches periods that were recorded as missing without any job failing. A result that
        // already names a failure is kept, as it says more.
        if (result.outcome == "complete" && record_.gaps() > 0)
            result = ended("incomplete", "some periods did not come; see the periods sheet");
        return result;
    } catch (const Cancelled&) {
        record_.everyJob(PeriodStatus::NotRun, "stopped: the window was closed");
        return ended("stopped", "the window was closed");
    }
}

std::optional<ClientResult> ClientRoad::signIn(ClientSession& session) {
    const std::string place = placeText(client_, place_);
    // Ends the sign-in the same way on each path: a row for every job, the session line, and the
    // result.
    const auto notSignedIn = [&](std::string outcome, const std::string& reason) {
        record_.everyJob(PeriodStatus::NotRun, outcome + ": " + reason);
        status_.processing(outcome + ": " + reason);
        return ended(std::move(outcome), reason);
    };
    try {
        status_.processing("starting the browser");
        session.openSignInPage();
    } catch (const Cancelled&) {
        throw;
    } catch (const StepStalled& stalled) {
        return notSignedIn("portal error", "the sign-in page did not come: " + stalled.words());
    } catch (const BrowserSessionLost& lost) {
        return notSignedIn("failed", "the browser has closed or stopped answering");
    } catch (const std::exception&) {
        return notSignedIn("failed", handledFailureInWords());
    }

    QueuedCaptchaView view;
    // Keeps an answer in the panel until the portal has judged it; whatever
    // way the sign-in ends, the panel then goes on to the next client.
    CaptchaQueue::Asker asker(*parts_.captchas, place);
    std::optional<PngBytes> picture;
    // One round per picture. A rejected captcha goes round again, with no limit on the number of
    // tries; every other way out returns or leaves the loop.
    for (;;) {
        try {
            // After a rejection the new picture is already here, and the session is asked for one
            // only when the refusal brought none.
            if (!picture)
                picture = session.captchaPicture([this](const PngBytes& png) {
                    if (parts_.checkPicture)
                        parts_.checkPicture(png);
                    return png;
                });
            status_.processing("waiting for the captcha to be answered");
            const auto answer =
                asker.ask(std::move(*picture), *parts_.stop, parts_.captchaPatience);
            picture.reset();
            if (!answer)
                return notSignedIn("not run", "captcha not answered");
            status_.processing("signing in");
            switch (session.submitCaptcha(*answer, view)) {
            case SignInOutcome::SignedIn:
                break;
            case SignInOutcome::CaptchaRejected:
                picture = view.takePicture();
                continue;
            case SignInOutcome::CredentialsRejected: {
                // The portal's own words send the operator to the login
                // file; a list's client is fixed in its row or the store.
                const std::string refused =
                    refusedPasswordReason(client_.username, passwordSource_, listPlace());
                // No job rows are written here, since run() goes on to ask the operator for a
                // password. Rows saying "not run" would otherwise stand beside those of the second
                // attempt.
                if (passwordSource_ == PasswordSource::Store) {
                    storedPasswordRefused_ = true;
                    return ended("credentials refused", refused);
                }
                return notSignedIn("credentials refused", refused);
            }
            case SignInOutcome::PasswordExpired:
                return notSignedIn(
                    "password expired",
                    expiredPasswordReason(client_.username, passwordSource_, listPlace()));
            }
            // The break inside the switch leaves only the switch; this one ends the loop once the
            // client is signed in.
            break;
        } catch (const Cancelled&) {
            throw;
        } catch (const StepStalled& stalled) {
            return notSignedIn("portal error", "the sign-in did not go on: " + stalled.words());
        } catch (const BrowserSessionLost&) {
            return notSignedIn("failed", "the browser has closed or stopped answering");
        } catch (const std::exception&) {
            return notSignedIn("failed", "the sign-in failed: " + handledFailureInWords());
        }
    }
    // Called before the profile is read, so the next client's captcha does not wait behind that
    // request. The asker's destructor would free the panel only on return.
    asker.verdictKnown();
    try {
        const auto profile = session.api()->getUserDetails();
        if (profile.is_object() && profile.contains("gstin") && profile["gstin"].is_string())
            record_.setGstin(profile["gstin"].get<std::string>());
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& failure) {
        // The profile is needed only for the GSTIN in the report, so a failure to read it is
        // logged and the client goes on without it.
        status_.debug("the taxpayer's profile could not be read: " + std::string(failure.what()));
    }
    return std::nullopt;
}

std::optional<std::string> ClientRoad::runJob(ClientSession& session, const std::string& job,
                                              ClientResult& result) {
    // Several months of a GSTR job run one after another, each from the
    // job's dashboard; the DRC-03 run always works the whole year.
    std::vector<std::optional<std::string>> periods;
    if (client_.months.size() > 1 && job != "drc3")
        periods.assign(client_.months.begin(), client_.months.end());
    else
        periods.push_back(client_.month);
    // A month that merely failed gives no value and the next one is tried. A value means the
    // client cannot go on, and the months left are skipped too.
    for (const auto& period : periods)
        if (auto clientEnded = runJobFor(session, job, period, result))
            return clientEnded;
    return std::nullopt;
}

std::optional<std::string> ClientRoad::runJobFor(ClientSession& session, const std::string& job,
                                                 const std::optional<std::string>& period,
                                                 ClientResult& result) {
    status_.startJob(job);
    // Every failure gets its own row, with the last period the run named, but only the first sets
    // the client's outcome. If gstr1 ends in "portal error" and gstr3b then in "failed", the
    // result stays "portal error" with gstr1's reason.
    const auto failed = [&](std::string outcome, const std::string& reason) {
        record_.jobRow(job, PeriodStatus::Failed, status_.lastPeriod(), reason);
        status_.debug(job + " failed: " + reason);
        if (result.outcome == "complete" || result.outcome == "incomplete")
            result = ended(std::move(outcome), job + ": " + reason);
    };
    try {
        session.runJob(job, period);
    } catch (const Cancelled&) {
        throw;
    } catch (const RunEnded&) {
        failed("failed", "the run ended early: " + status_.lastStatus());
        return std::nullopt;
    } catch (const FolderCannotTakeFiles& full) {
        // The client's other folders are on the same disk, or as unwritable.
        failed("failed", full.words());
        // Set after failed(), which may replace the whole result and would wipe the flag. The
        // batch looks at it to tell when the disk itself is the trouble.
        result.folderCouldNotTakeFiles = true;
        return "an earlier job ended the client: " + full.words();
    } catch (const StepStalled& stalled) {
        failed("failed", stalled.words());
        return std::nullopt;
    } catch (const BrowserSessionLost&) {
        failed("failed", "the browser has closed or stopped answering");
        return "the browser was lost in an earlier job";
    } catch (const portal::PortalError&) {
        // Handled apart from other exceptions so that the client is counted under "portal error"
        // and not "failed".
        failed("portal error", whyTheRunStopped(std::current_exception()));
        return std::nullopt;
    } catch (const std::exception&) {
        failed("failed", handledFailureInWords());
        return std::nullopt;
    }
    // Returning without an exception is not yet success. An error box leaves its text here, and a
    // run that never called close() stopped before its end; both count as failures.
    if (const auto error = status_.errorText(); !error.empty())
        failed("failed", error);
    else if (!status_.jobEnded())
        failed("failed", "the run ended early: " + status_.lastStatus());
    return std::nullopt;
}

} // namespace

// Only builds the paths and creates nothing. A client labelled "A" gets A/GSTR1_PDF, A/GSTR3B_PDF
// and A/DRC03_PDF under the clients' folder, so two clients with the same label would share them.
JobFolders clientFolders(const std::filesystem::path& clientsFolder, const std::string& label) {
    const auto folder = clientsFolder / os::pathFromUtf8(label);
    JobFolders folders;
    folders.gstr1 = folder / "GSTR1_PDF";
    folders.gstr3b = folder / "GSTR3B_PDF";
    folders.drc03Documents = folder / "DRC03_PDF";
    return folders;
}

// Blocks until the client has ended. The view, the captcha queue and the stop token in `parts` are
// dereferenced unchecked and must be set; the password store may be null, and then nothing is
// looked up or remembered.
ClientResult runClient(const ClientRow& client, ClientPlace place, const ClientRunParts& parts) {
    ClientRoad road(client, place, parts);
    return road.run();
}

} // namespace corvath::jobs::batch
