#pragma once

#include "jobs/CancelToken.h"
#include "jobs/StatusSink.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

// Where a job reads and writes: the data folder "Torvane" and the download
// folders "<TYPE>_PDF" in it. The application's file locations fill it in.
struct JobFolders {
    std::filesystem::path dataFolder;
    // Where the API client writes the DRC-03 documents: "DRC03_PDF", not the
    // drc3 job's download folder DRC3_PDF.
    std::filesystem::path drc03Documents;
    // "GSTR3B" -> <data folder>/GSTR3B_PDF
    std::filesystem::path downloadFolder(const std::string& returnType) const {
        return dataFolder / (returnType + "_PDF");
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

    // A pause of the steps; wakes and throws Cancelled when the window closes.
    void pause(double seconds) const { cancel->sleepSeconds(seconds); }
};

} // namespace corvath::jobs
