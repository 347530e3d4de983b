#pragma once

// Which step catches which failure. Each page step keeps its rows as a table
// for retryUntilDone or tryOnce (jobs/RetryLoop.h), and every handler first
// calls stopIfCannotGoOn (jobs/RunStopped.h): Cancelled once the window is
// closed (a closing browser fails everything), BrowserSessionLost when the
// driver is gone or no longer knows the session, which no retry can mend; the
// table is about the failures of a browser and a portal that are still there.
//
// Browser failures (browser/BrowserError.h). The driver's own: NoSuchElement,
// ClickIntercepted, NotInteractable, StaleElement, Timeout (W3C "timeout"),
// other WebDriverError, DriverTransportError, ProtocolError. The client's own:
// WaitDeadlineExpired (waitForXPath), NoSuchOption (selectByValue).
//
//   step                      catches                     and then
//   fillSignInForm            any, user-name field        refresh, 1 s, again
//   fetchCaptchaPicture       any                         print, 1 s, again
//   submitCaptcha checks      any, on each probe          that outcome is not it
//   dismissCoreTablePopup     NoSuchElement               no pop-up: done
//                             any other                   1 s, print, again
//   dismissAadhaar/Contact    NoSuchElement               no pop-up: done
//                             any other                   print, 1 s, again
//   getReturnDashboard        any                         print, 1 s, again
//   getAnnualReturnDashboard  any (span walk)             print, 1 s, again
//                             ClickIntercepted (search)   1 s, again
//                             any other (search)          print, again
//   selectFileReturn wait     WaitDeadlineExpired,        print "Page not loaded
//                             Timeout                     yet", go on
//   selectFinancialYear       NoSuchElement, NoSuchOption look in the form next
//                             ClickIntercepted            1 s, again
//                             any other                   print, 1 s, again
//   selectQuarter             NoSuchElement, NoSuchOption no quarter: go on
//                             ClickIntercepted            1 s, again
//                             any other                   ends the run
//   selectPeriod              NoSuchElement, NoSuchOption go on
//                             ClickIntercepted            1 s, go on
//                             any other                   print, go on
//   selectFileReturn search   any                         print, 1 s, again
//   openGstr1Tile             ClickIntercepted            1 s, again
//                             any other                   print, again
//   generateSummary,          any                         print, 1 s, again
//   downloadGstr1Pdf
//   clickIgnoringFailure      any                         go on
//   openGstr3bTile            NoSuchElement,              "element not found",
//                             NotInteractable             ends the run
//                             ClickIntercepted            1 s, again
//   downloadGstr3b clicks     any                         print, summary pop-up,
//                                                         next click
//   downloadGstr3b            StaleElement                1 s, summary pop-up,
//                                                         again
//                             any other                   print, 1 s, again
//   checkForSummaryPopup      any, finding the pop-up     print, done
//
// Portal failures (portal/PortalError.h): PortalTransportError, ReplyError,
// DocumentRefused. The DRC-03 run turns a case search's ReplyError into "not a
// list" and counts a DocumentRefused as a document not downloaded; anything
// else ends it after its counts are logged. In the GSTR runs nothing catches
// a portal failure: the month's API calls end the run.
//
// What no step catches ends the worker thread; its trace goes to standard
// error, and the status line says in words that the run stopped and why
// (whyTheRunStopped).

#include "jobs/CancelToken.h"
#include "jobs/RunBounds.h"
#include "jobs/StatusSink.h"
#include "jobs/report/PeriodRecord.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvath::browser {
class Session;
}
namespace corvath::portal {
class API;
}

namespace corvath::jobs {

// What the login file asks for, without the credentials.
struct JobRequest {
    std::string module_type; // lower-cased, such as "gstr3b"
    std::optional<std::string> financial_year;
    std::optional<std::string> period; // a month name in lower case, or none
};

// The folders a run reads and writes, ready made: the application fills them
// in from its file locations, which alone know how the folders are named.
struct JobFolders {
    // Where the browser saves the GSTR-1 and the GSTR-3B run's files.
    std::filesystem::path gstr1;
    std::filesystem::path gstr3b;
    // Where the API client writes the DRC-03 documents: "DRC03_PDF", not the
    // drc3 job's download folder DRC3_PDF.
    std::filesystem::path drc03Documents;

    // The download folder of the return type "GSTR1" or "GSTR3B";
    // std::invalid_argument for another.
    const std::filesystem::path& downloadFolderOf(const std::string& returnType) const {
        if (returnType == "GSTR1")
            return gstr1;
        if (returnType == "GSTR3B")
            return gstr3b;
        throw std::invalid_argument("no download folder for the return type " + returnType);
    }
};

// Starts a named worker thread; its body's Cancelled and RunEnded end it
// quietly, anything else is reported on standard error.
using WorkerStarter = std::function<void(const std::string& name, std::function<void()> body)>;

// The narrow view a job step has of the program. Everything in it outlives the
// job: the application object owns it for the life of the process.
struct RunContext {
    std::shared_ptr<browser::Session> driver;
    // Set once the sign-in has read the browser's cookies.
    std::shared_ptr<portal::API> api;
    JobRequest request;
    JobFolders folders;
    StatusSink* status = nullptr;
    const CancelToken* cancel = nullptr;
    WorkerStarter startWorker;
    int downloadWaitInSeconds = 5;
    // Where each period's outcome goes; none keeps no record.
    PeriodRecord* record = nullptr;
    // Set for a client of a list: bounded retries and resume (RunBounds).
    // None: the one-client program's endless retries.
    const RunBounds* bounds = nullptr;

    void recordPeriod(const PeriodOutcome& outcome) const {
        if (record)
            record->add(outcome);
    }

    // A pause of the steps; wakes and throws Cancelled when the window closes.
    void pause(double seconds) const { cancel->sleepSeconds(seconds); }
};

} // namespace corvath::jobs
