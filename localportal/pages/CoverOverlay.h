#pragma once

#include <string>
#include <string_view>

namespace localportal::pages {

// Script that lays a half-transparent cover over the first element matching
// `cssSelector`, as the portal's loading shades do: a click aimed at the
// element lands on the cover instead. The cover comes once the page has
// loaded, or with `startEvent` the first time that event is dispatched on the
// document. It goes after `milliseconds`, or stays for good when that is
// negative; 0 gives no script at all.
std::string coverScript(std::string_view cssSelector, int milliseconds,
                        std::string_view startEvent = {});

} // namespace localportal::pages
