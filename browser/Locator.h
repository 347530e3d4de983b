#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace corvath::browser {

// How to find an element. WebDriver itself knows only CSS, XPath, tag name
// and link text; id, name and class name are turned into CSS selectors here,
// with the value escaped so that any text selects literally.
class Locator {
  public:
    static Locator xpath(std::string expression);
    static Locator css(std::string selector);
    static Locator id(const std::string& id);
    static Locator name(const std::string& name);
    static Locator tagName(std::string tag);
    static Locator className(const std::string& className);

    const std::string& strategy() const { return strategy_; }
    const std::string& value() const { return value_; }

    // The body of a Find Element(s) command.
    nlohmann::json toJson() const { return {{"using", strategy_}, {"value", value_}}; }

  private:
    Locator(std::string strategy, std::string value)
        : strategy_(std::move(strategy)), value_(std::move(value)) {}
    std::string strategy_;
    std::string value_;
};

// A CSS identifier that stands for exactly `text` (the rules of CSS.escape()).
std::string cssEscapeIdentifier(const std::string& text);

// A double-quoted CSS string that holds exactly `text`.
std::string cssQuotedString(const std::string& text);

} // namespace corvath::browser
