#include "browser/Element.h"

#include "browser/Base64.h"
#include "browser/BrowserError.h"
#include "browser/SessionCore.h"

namespace corvath::browser {

Element::Element(std::shared_ptr<SessionCore> session, std::string id)
    : session_(std::move(session)), id_(std::move(id)) {}

Element Element::fromReply(std::shared_ptr<SessionCore> session, const nlohmann::json& value) {
    if (!value.is_object())
        throw ProtocolError("the driver returned no element reference", value.dump());
    auto it = value.find(referenceKey);
    if (it == value.end() || !it->is_string())
        throw ProtocolError("the driver returned no element reference", value.dump());
    return Element(std::move(session), it->get<std::string>());
}

std::vector<Element> elementsFromReply(const std::shared_ptr<SessionCore>& session,
                                       const nlohmann::json& value) {
    if (!value.is_array())
        throw ProtocolError("the driver returned no list of elements", value.dump());
    std::vector<Element> elements;
    elements.reserve(value.size());
    for (const auto& item : value)
        elements.push_back(Element::fromReply(session, item));
    return elements;
}

std::string Element::path(const std::string& command) const {
    return "/element/" + id_ + command;
}

// Element Retrieval

Element Element::findElement(const Locator& locator) const {
    return fromReply(session_, session_->post(path("/element"), locator.toJson()));
}

std::vector<Element> Element::findElements(const Locator& locator) const {
    return elementsFromReply(session_, session_->post(path("/elements"), locator.toJson()));
}

// Element State

std::string Element::text() const {
    const auto value = session_->get(path("/text"));
    if (!value.is_string())
        throw ProtocolError("the element's text is not text", value.dump());
    return value.get<std::string>();
}

std::optional<std::string> Element::attribute(const std::string& name) const {
    const auto value = session_->get(path("/attribute/" + name));
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw ProtocolError("the attribute's value is not text", value.dump());
    return value.get<std::string>();
}

bool Element::isDisplayed() const {
    // ChromeDriver still serves this endpoint natively; the W3C text leaves it
    // to a script, which ChromeDriver runs behind it anyway.
    const auto value = session_->get(path("/displayed"));
    if (!value.is_boolean())
        throw ProtocolError("the element's display state is not a boolean", value.dump());
    return value.get<bool>();
}

nlohmann::json Element::property(const std::string& name) const {
    return session_->get(path("/property/" + name));
}

// Element Interaction

void Element::click() {
    session_->post(path("/click"), nlohmann::json::object());
}

void Element::sendKeys(const std::string& text) {
    session_->post(path("/value"), {{"text", text}});
}

// Screen Capture

std::vector<unsigned char> Element::screenshot() const {
    const auto value = session_->get(path("/screenshot"));
    if (!value.is_string())
        throw ProtocolError("the screenshot is not base64 text", value.dump());
    try {
        return decodeBase64(value.get_ref<const std::string&>());
    } catch (const std::invalid_argument&) {
        throw ProtocolError("the screenshot is not base64 text", value.get<std::string>());
    }
}

// Select elements

std::vector<SelectOption> Element::selectByValue(const std::string& value) {
    auto options = findElements(Locator::tagName("option"));
    std::vector<SelectOption> read;
    read.reserve(options.size());
    std::optional<size_t> chosen;
    for (size_t i = 0; i < options.size(); ++i) {
        // The property, not the attribute: an option without a value attribute
        // takes its text as value.
        const auto optionValue = options[i].property("value");
        read.push_back({options[i].text(),
                        optionValue.is_string() ? optionValue.get<std::string>() : std::string()});
        if (!chosen && read.back().value == value)
            chosen = i;
    }
    if (!chosen)
        throw NoSuchOption("the select has no option of value \"" + value + "\"");
    options[*chosen].click();
    return read;
}

} // namespace corvath::browser
