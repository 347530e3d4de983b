#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvath::browser {

// Every failure of the browser layer. Three families of the driver's doing
// are kept apart because callers react to them differently: the driver could
// not be reached (DriverTransportError), the driver answered something that is
// not a WebDriver reply (ProtocolError), or the driver reported a WebDriver
// error (WebDriverError, with its kind). What this client finds out by itself
// has classes of its own (WaitDeadlineExpired, NoSuchOption), so that no
// failure claims a driver reply that never came.
class BrowserError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class DriverTransportError : public BrowserError {
  public:
    using BrowserError::BrowserError;
};

class ProtocolError : public BrowserError {
  public:
    ProtocolError(const std::string& message, std::string rawBody)
        : BrowserError(message), rawBody_(std::move(rawBody)) {}
    const std::string& rawBody() const { return rawBody_; }

  private:
    std::string rawBody_;
};

class WebDriverError : public BrowserError {
  public:
    enum class Kind {
        NoSuchElement,
        ClickIntercepted,
        NotInteractable,
        StaleElement,
        Timeout,
        Other
    };

    WebDriverError(Kind kind, std::string error, const std::string& message, long httpStatus = 0)
        : BrowserError(error + ": " + message), kind_(kind), error_(std::move(error)),
          httpStatus_(httpStatus) {}

    Kind kind() const { return kind_; }
    // The W3C error code as the driver sent it, such as "no such element".
    const std::string& error() const { return error_; }
    long httpStatus() const { return httpStatus_; }

  private:
    Kind kind_;
    std::string error_;
    long httpStatus_;
};

// One class per kind the program handles, so a step can catch exactly the
// failure it retries on.
#define CORVATH_WEBDRIVER_KIND(Name, KindValue)                                                    \
    class Name : public WebDriverError {                                                           \
      public:                                                                                      \
        Name(std::string error, const std::string& message, long httpStatus = 0)                   \
            : WebDriverError(Kind::KindValue, std::move(error), message, httpStatus) {}            \
    };
CORVATH_WEBDRIVER_KIND(NoSuchElementError, NoSuchElement)
CORVATH_WEBDRIVER_KIND(ClickInterceptedError, ClickIntercepted)
CORVATH_WEBDRIVER_KIND(NotInteractableError, NotInteractable)
CORVATH_WEBDRIVER_KIND(StaleElementError, StaleElement)
CORVATH_WEBDRIVER_KIND(TimeoutError, Timeout)
#undef CORVATH_WEBDRIVER_KIND

// Session::waitForXPath's own deadline passed without a match. The driver's
// W3C "timeout" (a script or a page load it gave up on) is TimeoutError.
class WaitDeadlineExpired : public BrowserError {
  public:
    using BrowserError::BrowserError;
};

// Element::selectByValue read every option of the select and none had the
// value asked for. The select itself was found.
class NoSuchOption : public BrowserError {
  public:
    using BrowserError::BrowserError;
};

// The kind a W3C error code stands for; unknown codes are Other.
WebDriverError::Kind errorKindFor(std::string_view w3cError);

// Throws the exception class of the code's kind.
[[noreturn]] void throwWebDriverError(const std::string& w3cError, const std::string& message,
                                      long httpStatus);

// The session was quit (perhaps by another thread); nothing more can be done with it.
class SessionClosedError : public BrowserError {
  public:
    SessionClosedError() : BrowserError("the browser session has been closed") {}
};

// Whether the failure says the browser session cannot come back: the driver
// cannot be reached (it died), the driver no longer knows the session
// ("invalid session id": the browser died), or the session was quit.
// Retrying such a failure only repeats it.
bool isSessionGone(const std::exception& failure);

// ChromeDriver could not be started or did not become ready.
class DriverStartError : public BrowserError {
  public:
    using BrowserError::BrowserError;
};

// No ChromeDriver candidate gave a browser session. The text is meant for the
// operator: every candidate with the reason it failed, the Chrome version
// found and the driver file name looked for.
class NoDriverStarted : public DriverStartError {
  public:
    using DriverStartError::DriverStartError;
};

// The launch was cancelled through its LaunchGuard; nothing it started is left running.
class LaunchCancelled : public BrowserError {
  public:
    LaunchCancelled() : BrowserError("the browser launch was cancelled") {}
};

} // namespace corvath::browser
