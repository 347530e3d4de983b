#include "jobs/navigation/DropDownChoice.h"

#include "browser/Locator.h"
#include "os/AsciiText.h"

namespace corvath::jobs {

std::vector<browser::SelectOption> readOptions(const browser::Element& select) {
    auto listed = select.listOptions();
    // A find of all options waits (the implicit wait) for a drop-down that the
    // page has yet to fill; the one-call read must not be quicker to give up.
    if (listed.empty() && !select.findElements(browser::Locator::tagName("option")).empty())
        listed = select.listOptions();
    std::vector<browser::SelectOption> read;
    for (auto& option : listed)
        read.push_back(
            {std::string(os::asciiTrimmed(option.shown.text)), std::move(option.shown.value)});
    return read;
}

std::optional<std::string> valueShowing(const std::vector<browser::SelectOption>& options,
                                        const std::string& wanted) {
    const std::string key = os::asciiLower(wanted);
    for (const auto& option : options) {
        if (os::asciiLower(option.text) == key)
            return option.value;
    }
    return std::nullopt;
}

void chooseValue(browser::Element& select, const std::string& value) {
    select.selectByValue(value);
}

} // namespace corvath::jobs
