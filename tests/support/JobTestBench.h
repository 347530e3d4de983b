#pragma once

#include "app/FileLocations.h"
#include "app/RunFolders.h"
#include "browser/BrowserLaunch.h"
#include "browser/Keys.h"
#include "browser/LaunchGuard.h"
#include "browser/Locator.h"
#include "browser/Session.h"
#include "jobs/RunContext.h"
#include "portal/API.h"
#include "portal/PortalHosts.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/TestBrowserLaunch.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Tests that include this define CORVATH_CHROMEDRIVER (the chromedriver found
// at configure time).

namespace corvath::testing {

// A local portal, a headless Chromium that trusts it, and a RunContext around
// them, for tests of the job steps. The browser saves into the job's download
// folder inside `dataFolder()`, as the program's does.
class JobTestBench {
  public:
    explicit JobTestBench(const nlohmann::json& scenario = LocalPortalProcess::defaultScenario(),
                          const std::string& downloadType = "GSTR3B")
        : portal(scenario), home(portal.caFile()) {
        session = browser::launchBrowserFrom(
            {chromeDriverExecutable()},
            testLaunchOptions(home, folders().downloadFolderOf(downloadType)), guard);

        context.driver = session;
        context.request.module_type = "gstr3b";
        context.request.financial_year = "2023-24";
        context.folders = folders();
        context.status = &status;
        context.cancel = &cancel;
        context.startWorker = [this](const std::string&, std::function<void()> body) {
            workers.emplace_back([body = std::move(body)] {
                try {
                    body();
                } catch (...) {
                    // A test reads the outcome from the status it recorded.
                }
            });
        };
    }
    ~JobTestBench() {
        cancel.cancel();
        try {
            session->quit();
        } catch (...) {
            // The driver goes with its process anyway.
        }
        for (auto& worker : workers)
            if (worker.joinable())
                worker.join();
    }
    JobTestBench(const JobTestBench&) = delete;
    JobTestBench& operator=(const JobTestBench&) = delete;

    jobs::JobFolders folders() const { return runFolders(FileLocations(home.home())); }

    portal::PortalHosts hosts() const {
        portal::PortalHosts hosts;
        hosts.services = portal.servicesHost();
        hosts.returns = portal.returnsHost();
        hosts.gstr2b = portal.gstr2bHost();
        hosts.caFile = portal.caFile().string();
        return hosts;
    }
    std::string services(const std::string& path) const {
        return "https://" + portal.servicesHost() + path;
    }
    std::string returns(const std::string& path) const {
        return "https://" + portal.returnsHost() + path;
    }

    // Signs in through the portal's own form with the scenario's credentials
    // and the answer the portal prints, waits for the welcome page and builds
    // the API client from the browser's cookies.
    void signIn(const std::string& user = "demo_user",
                const std::string& password = "Secret#2024") {
        const std::string prefix = "captcha answer: ";
        const auto answers = [&] {
            std::vector<std::string> found;
            for (const auto& line : portal.outputLines())
                if (line.rfind(prefix, 0) == 0)
                    found.push_back(line.substr(prefix.size()));
            return found;
        };
        // A second sign-in of the test gets the answer to its own picture.
        const std::size_t earlier = answers().size();
        session->navigate(services("/"));
        session->findElement(browser::Locator::name("user_name")).sendKeys(user);
        session->findElement(browser::Locator::id("user_pass")).sendKeys(password);
        std::string digits;
        if (!pollUntil(std::chrono::seconds(10), std::chrono::milliseconds(50), [&] {
                const auto all = answers();
                if (all.size() > earlier)
                    digits = all.back();
                return !digits.empty();
            }))
            throw std::runtime_error("the portal printed no captcha answer within 10 s");
        session->findElement(browser::Locator::name("captcha"))
            .sendKeys(digits + browser::keys::Return);
        const std::string welcome = services("/services/auth/fowelcome");
        if (!pollUntil(std::chrono::seconds(20), std::chrono::milliseconds(100),
                       [&] { return session->currentUrl() == welcome; }))
            throw std::runtime_error("the welcome page did not come within 20 s; at " +
                                     session->currentUrl());
        context.api = std::make_shared<portal::API>(
            session->getAllCookies(), hosts(), folders().drc03Documents,
            [this](std::string_view line) { status.print(std::string(line)); }, cancel);
    }

    LocalPortalProcess portal;
    ChromeTestHome home;
    // Before the guard and the session, which stop on it.
    jobs::CancelToken cancel;
    browser::LaunchGuard guard{cancel};
    std::shared_ptr<browser::Session> session;
    RecordingStatus status;
    jobs::RunContext context;
    std::vector<std::thread> workers;
};

} // namespace corvath::testing
