#include "jobs/DropDownChoice.h"

#include "browser/Locator.h"
#include "os/AsciiText.h"

namespace corvath::jobs {

std::vector<browser::SelectOption> readOptions(const browser::Element& select) {
    std::vector<browser::SelectOption> read;
    for (const auto& option : select.findElements(browser::Locator::tagName("option"))) {
        // The property, as the choice compares it: an option without a value
        // attribute takes its text as value.
        const auto value = option.property("value");
        read.push_back({std::string(os::asciiTrimmed(option.text())),
                        value.is_string() ? value.get<std::string>() : std::string()});
    }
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
