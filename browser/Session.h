#pragma once

#include "browser/ChromeDriverService.h"
#include "browser/Element.h"
#include "browser/Locator.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvath::os {
class CancelToken;
}

namespace corvath::browser {

class SessionCore;

// One WebDriver session: the browser the program drives.
//
// Meant for one thread at a time, except quit(), which any thread may call at
// any moment: an operation under way on another thread then fails with
// SessionClosedError (or a transport error) instead of hanging.
class Session {
  public:
    // Sessions

    // Opens a session on a driver that is already running elsewhere.
    static std::shared_ptr<Session> create(const std::string& driverUrl,
                                           const nlohmann::json& capabilities);
    // Opens a session on a driver this session then owns: quitting ends it.
    // A driver that has not answered New Session within `newSessionTimeout`
    // fails with DriverTransportError (and is ended).
    static std::shared_ptr<Session>
    create(ChromeDriverService driver, const nlohmann::json& capabilities,
           std::chrono::milliseconds newSessionTimeout = std::chrono::seconds(60));

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // Closes the browser (Delete Session on a fresh short-lived connection, so
    // it never waits behind another thread's command), then lets an owned
    // driver shut down by itself for a bounded time before its remaining
    // processes are ended and its scratch folder removed. Idempotent; later
    // operations fail with SessionClosedError.
    void quit();
    bool isClosed() const;

    // From now on a cancel of `cancel` ends the command under way and every
    // pause of the session within moments, with os::Cancelled, and every
    // later command at once; quit() still works. Before the session is shared;
    // `cancel` must outlive it and its elements.
    void cancelWith(const os::CancelToken& cancel);

    const std::string& id() const;
    // "http://127.0.0.1:PORT" of the driver serving the session.
    const std::string& driverUrl() const;
    // What the driver answered to New Session.
    const nlohmann::json& capabilities() const { return capabilities_; }

    // Timeouts

    // How long a find keeps looking before no-such-element (or an empty list).
    void setImplicitWait(std::chrono::milliseconds wait);
    // The session's timeouts as the driver holds them ("implicit", "pageLoad", "script").
    nlohmann::json timeouts();

    // Navigation

    void navigate(const std::string& url);
    void refresh();
    std::string currentUrl();

    // Element Retrieval

    Element findElement(const Locator& locator);
    std::vector<Element> findElements(const Locator& locator);
    // Polls until an element matches the XPath; WaitDeadlineExpired once
    // `timeout` has passed. Each poll is itself paced by the implicit wait, so the failure
    // may come up to one implicit wait after the deadline. A cancel ends it
    // at once with os::Cancelled.
    Element waitForXPath(const std::string& xpath, std::chrono::milliseconds timeout,
                         std::chrono::milliseconds pollInterval = std::chrono::milliseconds(250));

    // Document Handling

    nlohmann::json executeScript(const std::string& script,
                                 const nlohmann::json& arguments = nlohmann::json::array());

    // Cookies

    // The cookie records as the driver gives them (name, value, domain, path…).
    nlohmann::json getAllCookies();

    // Actions

    void pressEscape();
    void moveTo(const Element& element);
    void moveToAndClick(const Element& element);

    // Chromium's DevTools commands, through ChromeDriver's own endpoint.
    nlohmann::json executeCdp(const std::string& command, const nlohmann::json& parameters);

  private:
    Session(std::shared_ptr<SessionCore> core, nlohmann::json capabilities,
            std::optional<ChromeDriverService> driver);
    static std::shared_ptr<Session> open(const std::string& driverUrl,
                                         const nlohmann::json& capabilities,
                                         std::optional<ChromeDriverService> driver,
                                         std::chrono::milliseconds newSessionTimeout);
    void performActions(const nlohmann::json& actions);

    std::shared_ptr<SessionCore> core_;
    nlohmann::json capabilities_;
    std::mutex quitMutex_;
    std::optional<ChromeDriverService> driver_;
};

} // namespace corvath::browser
