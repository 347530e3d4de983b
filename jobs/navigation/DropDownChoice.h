#pragma once

#include "browser/Element.h"

#include <optional>
#include <string>
#include <vector>

namespace corvath::jobs {

// The portal's drop-downs carry values that need not equal what they show
// ("string:2023-24" behind "2023-24"), so a choice is always made by reading
// what the operator would see and then picking that option's value.

// Every option's visible text (without surrounding blanks) and value, in page order.
std::vector<browser::SelectOption> readOptions(const browser::Element& select);

// The value of the first option whose lower-cased text equals the lower-cased
// `wanted`; none when no option shows it.
std::optional<std::string> valueShowing(const std::vector<browser::SelectOption>& options,
                                        const std::string& wanted);

// Picks the option as a click on it does, so the page's change handlers run
// (they fill in the next drop-down).
void chooseValue(browser::Element& select, const std::string& value);

} // namespace corvath::jobs
