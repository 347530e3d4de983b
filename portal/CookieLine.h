#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace corvath::portal {

// The Cookie header value from cookie records as WebDriver's Get All Cookies
// gives them: " name=value;" per record in list order, then trimmed, so two
// cookies give "a=1; b=2;". Only `name` and `value` are read; names and
// values go out as they are.
//
// Throws std::invalid_argument when `cookies` is not an array, a record has
// no text `name` or `value`, or one holds CR, LF or NUL (they would end the
// header line and let a cookie write headers of its own). The message never
// holds a cookie value.
std::string cookieLine(const nlohmann::json& cookies);

} // namespace corvath::portal
