/*
 * Opens a WebDriver session, sends its commands and ends it. open() posts New Session over a
 * connection of its own, then builds the SessionCore that later commands go through and that the
 * Elements found here share. A Session may also own the ChromeDriver service it was created with;
 * quit() then deletes the session first and stops the driver after it. Once the core is marked
 * closed, a further quit(), the destructor's included, does nothing. Mouse and key input is built
 * as WebDriver action lists and sent through performActions.
 */
#include "browser/Session.h"

#include "browser/BrowserError.h"
#include "browser/DriverConnection.h"
#include "browser/Keys.h"
#include "browser/SessionCore.h"

namespace corvath::browser {

using namespace std::chrono_literals;

// Sessions

std::shared_ptr<Session> Session::create(const std::string& driverUrl,
                                         const nlohmann::json& capabilities) {
    // No driver service is handed over, so quit() will delete the session but has no process to
    // stop.
    return open(driverUrl, capabilities, std::nullopt, std::chrono::milliseconds(0));
}

std::shared_ptr<Session> Session::create(ChromeDriverService driver,
                                         const nlohmann::json& capabilities,
                                         std::chrono::milliseconds newSessionTimeout) {
    // The address is copied out first: function arguments are evaluated in no fixed order, so
    // `driver` could already be moved from when url() ran.
    const std::string url = driver.url();
    return open(url, capabilities, std::move(driver), newSessionTimeout);
}

std::shared_ptr<Session> Session::open(const std::string& driverUrl,
                                       const nlohmann::json& capabilities,
                                       std::optional<ChromeDriverService> driver,
                                       std::chrono::milliseconds newSessionTimeout) {
    // The block ends this connection as soon as the reply is in; later commands go through the
    // SessionCore.
    nlohmann::json value;
    {
        DriverConnection connection(driverUrl, {5000ms, newSessionTimeout});
        value = connection.post("/session", {{"capabilities", capabilities}});
    }
    if (!value.is_object() || !value.contains("sessionId") || !value["sessionId"].is_string())
        throw ProtocolError("New Session gave no session id", value.dump());
    auto core = std::make_shared<SessionCore>(driverUrl, value["sessionId"].get<std::string>());
    return std::shared_ptr<Session>(new Session(
        std::move(core), value.value("capabilities", nlohmann::json::object()), std::move(driver)));
}

Session::Session(std::shared_ptr<SessionCore> core, nlohmann::json capabilities,
                 std::optional<ChromeDriverService> driver)
    : core_(std::move(core)), capabilities_(std::move(capabilities)), driver_(std::move(driver)) {}

Session::~Session() {
    try {
        quit();
    } catch (...) {
        // A destructor cannot report; the driver process ends with its owner anyway.
    }
}

void Session::quit() {
    // A second caller waits here until the first has finished, and then finds the session closed.
    std::lock_guard lock(quitMutex_);
    if (core_->closed())
        return;
    // Marking comes before the request, so a Delete Session that fails is not tried again by a
    // later quit().
    core_->markClosed();
    try {
        DriverConnection shortLived(core_->driverUrl(), {1000ms, 10000ms});
        shortLived.remove(core_->prefix());
    } catch (const BrowserError&) {
        // The driver may be gone or stuck; ending its tree below takes the
        // browser down either way.
    }
    if (driver_)
        driver_->stop();
}

void Session::cancelWith(const os::CancelToken& cancel) {
    core_->cancelWith(cancel);
}

bool Session::isClosed() const {
    return core_->closed();
}

const std::string& Session::id() const {
    return core_->sessionId();
}

const std::string& Session::driverUrl() const {
    return core_->driverUrl();
}

// Timeouts

void Session::setImplicitWait(std::chrono::milliseconds wait) {
    // WebDriver counts timeouts in milliseconds, which is what count() gives here.
    core_->post("/timeouts", {{"implicit", wait.count()}});
}

nlohmann::json Session::timeouts() {
    return core_->get("/timeouts");
}

// Navigation

void Session::navigate(const std::string& url) {
    core_->post("/url", {{"url", url}});
}

void Session::refresh() {
    core_->post("/refresh", nlohmann::json::object());
}

std::string Session::currentUrl() {
    const auto value = core_->get("/url");
    if (!value.is_string())
        throw ProtocolError("the current URL is not text", value.dump());
    return value.get<std::string>();
}

// Element Retrieval

Element Session::findElement(const Locator& locator) {
    return Element::fromReply(core_, core_->post("/element", locator.toJson()));
}

std::vector<Element> Session::findElements(const Locator& locator) {
    return elementsFromReply(core_, core_->post("/elements", locator.toJson()));
}

Element Session::waitForXPath(const std::string& xpath, std::chrono::milliseconds timeout,
                              std::chrono::milliseconds pollInterval) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const Locator locator = Locator::xpath(xpath);
    for (;;) {
        // findElements answers an empty list when nothing matches, where findElement would fail.
        // The look comes before the deadline test, so a timeout of zero still looks once, and an
        // element found late is still returned.
        auto found = findElements(locator);
        if (!found.empty())
            return found.front();
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw WaitDeadlineExpired("no element at " + xpath + " after " +
                                      std::to_string(timeout.count()) + " ms");
        // The pause is cut to the time left: with a timeout of 1000 ms and an interval of 300 ms,
        // quick looks come at about 0, 300, 600, 900 and 1000 ms. Rounding up keeps a rest of
        // under a millisecond from becoming a sleep of zero and a busy loop. Sleeping on the
        // cancel token lets a cancel end the wait early.
        core_->cancelToken().sleep(
            std::min(pollInterval, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
    }
}

// Document Handling

nlohmann::json Session::executeScript(const std::string& script, const nlohmann::json& arguments) {
    // WebDriver takes `arguments` as a JSON array; an element goes into it as its reference().
    return core_->post("/execute/sync", {{"script", script}, {"args", arguments}});
}

// Cookies

nlohmann::json Session::getAllCookies() {
    auto value = core_->get("/cookie");
    if (!value.is_array())
        throw ProtocolError("the cookies are not a list", value.dump());
    return value;
}

// Actions

void Session::performActions(const nlohmann::json& actions) {
    core_->post("/actions", {{"actions", actions}});
    // Nothing may stay pressed for the next command.
    core_->remove("/actions");
}

void Session::pressEscape() {
    // Both key steps belong to one keyboard source, so they run in this order.
    performActions(nlohmann::json::array({{{"type", "key"},
                                           {"id", "keyboard"},
                                           {"actions",
                                            {{{"type", "keyDown"}, {"value", keys::Escape}},
                                             {{"type", "keyUp"}, {"value", keys::Escape}}}}}}));
}

namespace {
nlohmann::json pointerSequence(nlohmann::json steps) {
    return nlohmann::json::array({{{"type", "pointer"},
                                   {"id", "mouse"},
                                   {"parameters", {{"pointerType", "mouse"}}},
                                   {"actions", std::move(steps)}}});
}

// With an element as origin, x and y count from the centre of its visible part, so 0, 0 aims at
// the middle.
nlohmann::json moveOnto(const Element& element) {
    return {{"type", "pointerMove"},
            {"duration", 0},
            {"origin", element.reference()},
            {"x", 0},
            {"y", 0}};
}
} // namespace

void Session::moveTo(const Element& element) {
    performActions(pointerSequence(nlohmann::json::array({moveOnto(element)})));
}

// Unlike Element::click, which fails when something covers the element, this presses at the point
// itself, so whatever lies on top there gets the click.
void Session::moveToAndClick(const Element& element) {
    performActions(
        pointerSequence(nlohmann::json::array({moveOnto(element),
                                               {{"type", "pointerDown"}, {"button", 0}},
                                               {{"type", "pointerUp"}, {"button", 0}}})));
}

// This endpoint is ChromeDriver's own addition to the W3C commands; the reply is handed back
// unchecked.
nlohmann::json Session::executeCdp(const std::string& command, const nlohmann::json& parameters) {
    return core_->post("/goog/cdp/execute", {{"cmd", command}, {"params", parameters}});
}

} // namespace corvath::browser
