#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace corvath::portal {

// A state code that the table does not hold.
class UnknownStateCode : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

// The GST state codes ("01" .. "37", "96", "97") and their state names.
class States {
  public:
    // The state's name; empty text for no value or empty text. Throws
    // UnknownStateCode for any other code ("28", "38", "1", ...).
    static std::string getState(const std::optional<std::string>& num);
    // Every code with its name, in code order: the list the portal serves.
    static std::span<const std::pair<std::string_view, std::string_view>> all();
};

} // namespace corvath::portal
