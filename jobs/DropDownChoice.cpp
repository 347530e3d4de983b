#include "jobs/DropDownChoice.h"

#include "browser/Locator.h"

#include <algorithm>
#include <cctype>

namespace corvath::jobs {

namespace {

std::string trimmed(const std::string& text) {
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<browser::SelectOption> readOptions(const browser::Element& select) {
    auto listed = select.listOptions();
    // A find of all options waits (the implicit wait) for a drop-down that the
    // page has yet to fill; the one-call read must not be quicker to give up.
    if (listed.empty() && !select.findElements(browser::Locator::tagName("option")).empty())
        listed = select.listOptions();
    std::vector<browser::SelectOption> read;
    for (auto& option : listed)
        read.push_back({trimmed(option.shown.text), std::move(option.shown.value)});
    return read;
}

std::optional<std::string> valueShowing(const std::vector<browser::SelectOption>& options,
                                        const std::string& wanted) {
    const std::string key = lowerCased(wanted);
    for (const auto& option : options) {
        if (lowerCased(option.text) == key)
            return option.value;
    }
    return std::nullopt;
}

void chooseValue(browser::Element& select, const std::string& value) {
    select.selectByValue(value);
}

} // namespace corvath::jobs
