#pragma once

#include "browser/Locator.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvath::browser {

class SessionCore;

// One option of a select element as the user sees it.
struct SelectOption {
    std::string text;
    std::string value;
};

struct ListedOption;

// A reference to one element of the page, valid as long as the element stays
// in the document (afterwards its commands fail with StaleElementError).
class Element {
  public:
    // The key under which WebDriver carries element references.
    static constexpr const char* referenceKey = "element-6066-11e4-a52e-4f735466cecf";

    Element(std::shared_ptr<SessionCore> session, std::string id);
    // The element a Find Element reply (its value) refers to.
    static Element fromReply(std::shared_ptr<SessionCore> session, const nlohmann::json& value);

    const std::string& id() const { return id_; }
    // The form in which an element travels in command bodies (actions, scripts).
    nlohmann::json reference() const { return {{referenceKey, id_}}; }

    // Element Retrieval
    Element findElement(const Locator& locator) const;
    std::vector<Element> findElements(const Locator& locator) const;

    // Element State
    std::string text() const;
    // No value when the element has no such attribute.
    std::optional<std::string> attribute(const std::string& name) const;
    // The same attribute of every element, in their order, read in one round
    // trip: a scan of a page's buttons or tiles otherwise pays one per
    // element. Each is the attribute's own text, which is what attribute()
    // answers too except for boolean attributes (there it says "true").
    // StaleElementError when any of them has left the document.
    static std::vector<std::optional<std::string>>
    attributeOfEach(const std::vector<Element>& elements, const std::string& name);
    // The first of `elements`, in their order, whose attribute `name` the
    // predicate takes; none when no element's does. Read as a walk over the
    // elements one at a time that stops at the match: an element after the
    // match that has left the document does not count, one before it throws
    // StaleElementError. The attributes are read in one round trip while
    // every element is still there.
    static std::optional<Element>
    firstWhoseAttribute(const std::vector<Element>& elements, const std::string& name,
                        const std::function<bool(const std::optional<std::string>&)>& matches);
    bool isDisplayed() const;
    // A DOM property (such as an option's effective "value"); null when unset.
    nlohmann::json property(const std::string& name) const;

    // Element Interaction
    void click();
    // Types the text; special keys are the code points of browser/Keys.h.
    void sendKeys(const std::string& text);

    // Screen Capture: the element's picture as PNG bytes.
    std::vector<unsigned char> screenshot() const;

    // Select elements: every option's text and value in page order, each
    // with its element, read in one round trip.
    std::vector<ListedOption> listOptions() const;
    // Reads every option's text and value, then chooses the first option
    // whose value is `value` and returns what it read. NoSuchOption when no
    // option has that value.
    std::vector<SelectOption> selectByValue(const std::string& value);

  private:
    std::string path(const std::string& command) const;

    std::shared_ptr<SessionCore> session_;
    std::string id_;
};

std::vector<Element> elementsFromReply(const std::shared_ptr<SessionCore>& session,
                                       const nlohmann::json& value);

// An option of a select element as read, and the element to click to choose it.
struct ListedOption {
    SelectOption shown;
    Element element;
};

} // namespace corvath::browser
