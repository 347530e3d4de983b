#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvath::portal {

// One query parameter; a parameter without value is left out of the query.
using QueryParameter = std::pair<std::string, std::optional<std::string>>;

// application/x-www-form-urlencoded: letters, digits and "-._~" stay, a
// blank becomes "+", every other byte becomes %XX (upper-case hex).
std::string formEncode(std::string_view text);

// The parameters that have a value, in the given order, joined by "&";
// empty text when none has one.
std::string queryString(const std::vector<QueryParameter>& parameters);

// The address with "?" and the query appended, or unchanged when the query
// is empty.
std::string withQuery(const std::string& address, const std::vector<QueryParameter>& parameters);

} // namespace corvath::portal
