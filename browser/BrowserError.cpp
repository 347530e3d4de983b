#include "browser/BrowserError.h"

#include <array>
#include <utility>

namespace corvath::browser {

namespace {
using Kind = WebDriverError::Kind;

// The one table from W3C error codes to the kinds the program tells apart.
// The code alone decides; the HTTP status only says that it failed. Codes
// missing here ("session not created", "invalid selector", "unknown error"…)
// are Other.
constexpr std::array<std::pair<std::string_view, Kind>, 5> kindTable{{
    {"no such element", Kind::NoSuchElement},
    {"element click intercepted", Kind::ClickIntercepted},
    {"element not interactable", Kind::NotInteractable},
    {"stale element reference", Kind::StaleElement},
    {"timeout", Kind::Timeout},
}};
} // namespace

WebDriverError::Kind errorKindFor(std::string_view w3cError) {
    for (const auto& [code, kind] : kindTable)
        if (code == w3cError)
            return kind;
    return Kind::Other;
}

void throwWebDriverError(const std::string& w3cError, const std::string& message, long httpStatus) {
    switch (errorKindFor(w3cError)) {
    case Kind::NoSuchElement:
        throw NoSuchElementError(w3cError, message, httpStatus);
    case Kind::ClickIntercepted:
        throw ClickInterceptedError(w3cError, message, httpStatus);
    case Kind::NotInteractable:
        throw NotInteractableError(w3cError, message, httpStatus);
    case Kind::StaleElement:
        throw StaleElementError(w3cError, message, httpStatus);
    case Kind::Timeout:
        throw TimeoutError(w3cError, message, httpStatus);
    case Kind::Other:
        break;
    }
    throw WebDriverError(Kind::Other, w3cError, message, httpStatus);
}

bool isSessionGone(const std::exception& failure) {
    if (dynamic_cast<const DriverTransportError*>(&failure) ||
        dynamic_cast<const SessionClosedError*>(&failure))
        return true;
    const auto* reported = dynamic_cast<const WebDriverError*>(&failure);
    return reported && reported->error() == "invalid session id";
}

} // namespace corvath::browser
