#pragma once

#include "jobs/CancelToken.h"
#include "jobs/RunPolicy.h"
#include "jobs/SingleClientPolicy.h"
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
    // What the run does where the one-client program and a client of a
    // list part ways; a list hands down its own.
    std::reference_wrapper<const RunPolicy> policy = singleClientPolicy();

    void recordPeriod(const PeriodOutcome& outcome) const {
        if (record)
            record->add(outcome);
    }

    // A pause of the steps; wakes and throws Cancelled when the window closes.
    void pause(double seconds) const { cancel->sleepSeconds(seconds); }
};

} // namespace corvath::jobs
