/*
 * Carries out WebDriver commands on single elements and turns the replies into C++ values. An
 * Element is an id plus a shared SessionCore, so it keeps that core alive and its copies use the
 * same one; path() puts the id into the command's address. Replies that carry elements go through
 * fromReply, which passes the core on to the new Element. Reads over many elements or options run
 * one script instead of a request apiece. Replies whose shape is tested and found wrong raise
 * ProtocolError with the offending text.
 */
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

// An empty list is a valid answer and gives an empty vector; a single item without a reference
// fails the whole call.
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
    // Null means the attribute is absent; one that is present but empty comes back as an empty
    // string.
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw ProtocolError("the attribute's value is not text", value.dump());
    return value.get<std::string>();
}

namespace {

// `name` is saved outside the callback because the inner function has an `arguments` of its own.
// Array.from keeps the order, so result i belongs to element i.
const char* const kReadAttributes =
    "var name = arguments[1];"
    " return Array.from(arguments[0], function (e) { return e.getAttribute(name); });";

} // namespace

std::optional<Element> Element::firstWhoseAttribute(
    const std::vector<Element>& elements, const std::string& name,
    const std::function<bool(const std::optional<std::string>&)>& matches) {
    try {
        // A stale element makes this throw before the predicate has seen a value, so the walk
        // below can start over at the first element.
        const auto values = attributeOfEach(elements, name);
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (matches(values[i]))
                return elements[i];
        return std::nullopt;
    } catch (const StaleElementError&) {
        // One element gone fails the whole batch, whichever it was: only the
        // walk knows whether it came before the match.
    }
    // With three elements, the second matching and the third gone, the batch fails, but this walk
    // reads the first two and returns the second. It uses the same script rather than attribute(),
    // so the predicate sees the same form of text either way.
    for (const auto& element : elements)
        if (matches(attributeOfEach({element}, name).front()))
            return element;
    return std::nullopt;
}

std::vector<std::optional<std::string>>
Element::attributeOfEach(const std::vector<Element>& elements, const std::string& name) {
    std::vector<std::optional<std::string>> values;
    if (elements.empty())
        return values;
    nlohmann::json references = nlohmann::json::array();
    for (const auto& element : elements)
        references.push_back(element.reference());
    // The first element's session serves for all of them, so the elements must come from one
    // session.
    const auto reply = elements.front().session_->post(
        "/execute/sync", {{"script", kReadAttributes}, {"args", {references, name}}});
    // Callers match values to elements by position, which holds only while the counts agree.
    if (!reply.is_array() || reply.size() != elements.size())
        throw ProtocolError("the attributes read are not one for each element", reply.dump());
    values.reserve(reply.size());
    for (const auto& value : reply) {
        if (value.is_null())
            values.emplace_back();
        else if (value.is_string())
            values.push_back(value.get<std::string>());
        else
            throw ProtocolError("the attribute's value is not text", value.dump());
    }
    return values;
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
    // WebDriver wants a JSON object as the body of a POST, even for a command without parameters.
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
        // The decoder's std::invalid_argument is turned into ProtocolError, so malformed base64
        // and a reply that is not text reach the caller alike.
        return decodeBase64(value.get_ref<const std::string&>());
    } catch (const std::invalid_argument&) {
        throw ProtocolError("the screenshot is not base64 text", value.get<std::string>());
    }
}

// Select elements

namespace {

// One round trip instead of three per option: a year drop-down read option by
// option cost a quarter of a second each time a month was chosen. An option's
// `text` is its text content with blanks collapsed, as the browser shows it.
const char* const kReadOptions = "return Array.from(arguments[0].querySelectorAll('option'),"
                                 " function (o) { return [o.text, o.value, o]; });";

// An item that is not text reads as empty instead of failing the list. listOptions checks the
// row's length first, so at() finds the index.
std::string textAt(const nlohmann::json& row, size_t index) {
    const auto& item = row.at(index);
    return item.is_string() ? item.get<std::string>() : std::string();
}

} // namespace

std::vector<ListedOption> Element::listOptions() const {
    const auto reply =
        session_->post("/execute/sync", {{"script", kReadOptions}, {"args", {reference()}}});
    if (!reply.is_array())
        throw ProtocolError("the options of a select are not a list", reply.dump());
    std::vector<ListedOption> listed;
    listed.reserve(reply.size());
    for (const auto& row : reply) {
        if (!row.is_array() || row.size() != 3)
            throw ProtocolError("an option of a select is not [text, value, element]", row.dump());
        // The script's third item is a DOM element, which WebDriver sends back as a reference that
        // fromReply can read.
        listed.push_back({{textAt(row, 0), textAt(row, 1)}, fromReply(session_, row.at(2))});
    }
    return listed;
}

std::vector<SelectOption> Element::selectByValue(const std::string& value) {
    auto listed = listOptions();
    std::vector<SelectOption> read;
    read.reserve(listed.size());
    // The copy is finished before the click, so the result shows the options as they were then,
    // whatever the page does to them on the change.
    for (const auto& option : listed)
        read.push_back(option.shown);
    for (auto& option : listed) {
        // Of several options with the same value, the first gets the click.
        if (option.shown.value == value) {
            option.element.click();
            return read;
        }
    }
    throw NoSuchOption("the select has no option of value \"" + value + "\"");
}

} // namespace corvath::browser
