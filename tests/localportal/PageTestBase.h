#pragma once

#include "browser/BrowserError.h"
#include "browser/BrowserLaunch.h"
#include "browser/Keys.h"
#include "browser/Locator.h"
#include "browser/Session.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/TestBrowserLaunch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvath::testing {

// The credentials and captcha answers every page test signs in with.
inline constexpr const char* kUser = "demo_user";
inline constexpr const char* kPassword = "Secret#2024";
inline constexpr const char* kFirstCaptcha = "246810";
inline constexpr const char* kSecondCaptcha = "135791";
inline constexpr const char* kGstin = "27AAPFU0939F1ZV";

// A small scenario for the pages: one filed month (January 2024) and one
// whose GSTR-1 went in as IFF (May 2023).
inline nlohmann::json pageScenario() {
    return nlohmann::json::parse(R"({
      "gstin": "27AAPFU0939F1ZV",
      "credentials": {"username": "demo_user", "password": "Secret#2024"},
      "financial_years": ["2024-25", "2023-24"],
      "signin": {"captchas": ["246810", "135791", "864209"]},
      "returns": {
        "012024": {"users": [{"returns": [{"return_ty": "GSTR1", "status": "FIL"},
                                          {"return_ty": "GSTR3B", "status": "FIL"}]}]},
        "052023": {"users": [{"returns": [{"return_ty": "GSTR1", "status": "FIL",
                                           "rtn_subtype": "IFF"},
                                          {"return_ty": "GSTR3B", "status": "FIL"}]}]}
      }
    })");
}

// The page scenario with the given members merged into its "signin".
inline nlohmann::json pageScenarioWithSignIn(const nlohmann::json& signin) {
    auto scenario = pageScenario();
    scenario["signin"].update(signin);
    return scenario;
}

// Waits for a condition, looking every 100 ms, at most `limit` long.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return pollUntil(limit, std::chrono::milliseconds(100), condition);
}

// A local portal and one headless Chromium that trusts its CA, for one test.
class PageTest : public ::testing::Test {
  protected:
    explicit PageTest(const nlohmann::json& scenario = pageScenario())
        : portal(scenario), home(portal.caFile()) {
        session =
            browser::launchBrowserFrom({chromeDriverExecutable()}, testLaunchOptions(home), guard);
    }
    ~PageTest() override {
        try {
            session->quit();
        } catch (...) {
            // The driver goes with its process anyway.
        }
    }

    std::string services(const std::string& path) const {
        return "https://" + portal.servicesHost() + path;
    }
    std::string returns(const std::string& path) const {
        return "https://" + portal.returnsHost() + path;
    }

    bool present(const browser::Locator& locator) {
        return !session->findElements(locator).empty();
    }

    // Fills in the sign-in form and presses Return in the answer field.
    void submitSignIn(const std::string& user, const std::string& password,
                      const std::string& answer) {
        session->findElement(browser::Locator::name("user_name")).sendKeys(user);
        session->findElement(browser::Locator::id("user_pass")).sendKeys(password);
        session->findElement(browser::Locator::name("captcha"))
            .sendKeys(answer + browser::keys::Return);
    }

    bool landsOn(const std::string& address) {
        return eventually([&] { return session->currentUrl() == address; });
    }

    // Signs in through the page with the first scripted answer.
    void signIn() {
        session->navigate(services("/"));
        submitSignIn(kUser, kPassword, kFirstCaptcha);
        ASSERT_TRUE(landsOn(services("/services/auth/fowelcome"))) << session->currentUrl();
    }

    // Chooses the option standing for the portal's `value`, whether the page
    // carries it bare or behind the "string:" binding prefix, by a click on
    // it as a user makes (so the page fills in the next drop-down).
    static void choosePortalValue(browser::Element select, const std::string& value) {
        try {
            select.selectByValue("string:" + value);
        } catch (const browser::NoSuchOption&) {
            select.selectByValue(value);
        }
    }

    // The return dashboard searched for a month of 2023-24 in the quarter
    // layout, by the same option clicks a user makes.
    void searchMonth(const std::string& quarterValue, const std::string& monthValue) {
        session->navigate(returns("/returns/auth/dashboard"));
        const std::string form = "/html/body/div[2]/div[2]/div/div[2]/div[2]/form/div[1]";
        choosePortalValue(session->findElement(browser::Locator::xpath(form + "/div[1]/select")),
                          "2023-24");
        choosePortalValue(session->findElement(browser::Locator::xpath(form + "/div[2]/select")),
                          quarterValue);
        choosePortalValue(session->findElement(browser::Locator::xpath(form + "/div[3]/select")),
                          monthValue);
        session->findElement(browser::Locator::xpath(form + "/div[4]/button")).click();
    }

    std::vector<std::filesystem::path> downloads() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(home.downloadFolder())) {
            files.push_back(entry.path().filename());
        }
        return files;
    }

    LocalPortalProcess portal;
    ChromeTestHome home;
    corvath::os::CancelToken cancel;
    browser::LaunchGuard guard{cancel};
    std::shared_ptr<browser::Session> session;
};

} // namespace corvath::testing
