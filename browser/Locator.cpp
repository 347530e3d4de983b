/*
 * Builds the pairs of strategy and value that WebDriver's find commands take. XPath, CSS and tag
 * names go through as given, while ids, names and class names are escaped byte by byte into CSS
 * selectors. Both escapers share hexEscape for control characters.
 */
#include "browser/Locator.h"

#include <cstdio>

namespace corvath::browser {

namespace {
// The trailing space ends the escape: "1a" becomes "\31 a", whereas without the space the "a"
// would be read as a third hex digit.
std::string hexEscape(unsigned char c) {
    char buffer[8];
    std::snprintf(buffer, sizeof(buffer), "\\%x ", c);
    return buffer;
}
} // namespace

std::string cssEscapeIdentifier(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool digit = c >= '0' && c <= '9';
        if (c == 0) {
            result += "\xEF\xBF\xBD"; // U+FFFD
        } else if ((c >= 0x01 && c <= 0x1f) || c == 0x7f) {
            result += hexEscape(c);
        } else if (digit && (i == 0 || (i == 1 && text[0] == '-'))) {
            // An identifier may not start with a digit, nor with a hyphen and a digit: "-5"
            // becomes "-\35 ".
            result += hexEscape(c);
        } else if (i == 0 && c == '-' && text.size() == 1) {
            result += "\\-";
        } else if (c >= 0x80 || c == '-' || c == '_' || digit || (c >= 'a' && c <= 'z') ||
                   (c >= 'A' && c <= 'Z')) {
            // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
            result += static_cast<char>(c);
        } else {
            result += '\\';
            result += static_cast<char>(c);
        }
    }
    return result;
}

std::string cssQuotedString(const std::string& text) {
    std::string result = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0) {
            result += "\xEF\xBF\xBD";
        } else if ((c >= 0x01 && c <= 0x1f) || c == 0x7f) {
            // A raw newline would end the CSS string early, so it goes in as "\a ".
            result += hexEscape(c);
        } else if (c == '"' || c == '\\') {
            result += '\\';
            result += ch;
        } else {
            result += ch;
        }
    }
    return result + "\"";
}

Locator Locator::xpath(std::string expression) {
    return {"xpath", std::move(expression)};
}
Locator Locator::css(std::string selector) {
    return {"css selector", std::move(selector)};
}
Locator Locator::id(const std::string& id) {
    return {"css selector", "#" + cssEscapeIdentifier(id)};
}
Locator Locator::name(const std::string& name) {
    return {"css selector", "[name=" + cssQuotedString(name) + "]"};
}
Locator Locator::tagName(std::string tag) {
    return {"tag name", std::move(tag)};
}
Locator Locator::className(const std::string& className) {
    // A space is escaped too, so "a b" means one class name and not two.
    return {"css selector", "." + cssEscapeIdentifier(className)};
}

} // namespace corvath::browser
