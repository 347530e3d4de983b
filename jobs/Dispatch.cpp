#include "jobs/Dispatch.h"

#include "browser/Session.h"
#include "jobs/navigation/Dashboards.h"
#include "jobs/runs/Drc3Run.h"
#include "jobs/runs/Gstr1Run.h"
#include "jobs/runs/Gstr3bRun.h"
#include "os/AsciiText.h"

#include <functional>
#include <string>

namespace corvath::jobs {

namespace {

enum class StartPage { None, ReturnDashboard, AnnualReturnDashboard };

struct Job {
    const char* module_type;
    StartPage startPage;
    // The worker's name and its run; no run: the job type is not supported.
    const char* workerName;
    void (*run)(const RunContext&);
};

// cmp08, gstr9 and gstr4 still open their dashboard before they are refused,
// as the operator has always seen them do.
constexpr Job kJobs[] = {
    {"gstr1", StartPage::ReturnDashboard, "GSTR-1 download", &startGSTR1},
    {"gstr3b", StartPage::ReturnDashboard, "GSTR-3B download", &startGSTR3B},
    {"drc3", StartPage::None, "DRC-03 download", &startDRC3},
    {"cmp08", StartPage::ReturnDashboard, nullptr, nullptr},
    {"gstr9", StartPage::AnnualReturnDashboard, nullptr, nullptr},
    {"gstr4", StartPage::AnnualReturnDashboard, nullptr, nullptr},
};

const Job* jobFor(const std::string& module_type) {
    for (const auto& job : kJobs) {
        if (module_type == job.module_type)
            return &job;
    }
    return nullptr;
}

// A run that may start on its return dashboard (RunPolicy) looks whether the
// browser is there already.
bool onReturnDashboard(const RunContext& context) {
    std::string address = context.driver->currentUrl();
    address = address.substr(0, address.find_first_of("?#"));
    const std::string path = "/returns/auth/dashboard";
    return address.size() >= path.size() &&
           address.compare(address.size() - path.size(), path.size(), path) == 0;
}

void reportInvalidJob(const RunContext& context) {
    context.status->processing("Invalid Import Type, please configure the config file...");
    context.status->errorBox("Invalid Import Type, please configure the config file!");
    context.status->close();
}

} // namespace

void start_task(const RunContext& context) {
    const Job* job = jobFor(os::asciiLower(context.request.module_type));
    const StartPage startPage = job ? job->startPage : StartPage::None;
    if (startPage == StartPage::ReturnDashboard &&
        !(context.policy.get().startsOnOpenReturnDashboard() && onReturnDashboard(context)))
        getReturnDashboard(context);
    else if (startPage == StartPage::AnnualReturnDashboard)
        getAnnualReturnDashboard(context);

    if (!job || !job->run) {
        reportInvalidJob(context);
        return;
    }
    // The run gets its own copy: this worker ends as soon as it has started it.
    context.startWorker(job->workerName, [run = job->run, context] { run(context); });
}

} // namespace corvath::jobs
